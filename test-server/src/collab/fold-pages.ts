// Ops on the page strip and on single pages' settings: adding, reviving and
// deleting pages, the current page, backgrounds and assignment state.

import { clone } from '@bufbuild/protobuf';
import {
  PageBackground,
  PageLinkSchema,
  RejectReason,
  type AddPage,
  type DeletePage,
  type SetAssignmentState,
  type SetCurrentPage,
  type SetPageBackground,
  type SetWorkDone,
} from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { livePages, newPage, type ServerPage } from './board-state';
import { livePage } from './fold-objects';
import { accept, refuse, type Ctx, type Step } from './fold-types';

/**
 * Fields only the server sets (assignment backgrounds and due times, screen
 * share and material file pages, slide numbers) are cleared from a client's
 * AddPage rather than refused, so that an older or sloppy client still gets
 * its page; the canonical op shows what was kept. A student's page is never
 * an assignment either.
 */
function dropServerFields(ctx: Ctx, k: AddPage): void {
  if (ctx.actor.system) return;
  k.backgroundAssetId = '';
  k.dueAtMs = 0n;
  k.shareId = '';
  k.sourceIdx = 0;
  if (k.link) k.link.sourceIdx = 0;
  if (ctx.student) {
    k.assigned = false;
    k.broadcastId = '';
  }
}

/** The slide number of a linked page, from the material tab that holds it. */
function fillLink(ctx: Ctx, k: AddPage): void {
  const link = k.link;
  if (!link || link.sourceIdx !== 0) return;
  const src = ctx.env.lookupBoard?.(link.boardId)?.pages.get(link.pageId);
  link.sourceIdx = src?.sourceIdx ?? 0;
}

/** Pages of a material file do not count against the limit. */
function pageCount(pages: ServerPage[]): number {
  return pages.filter((p) => p.sourceIdx === 0).length;
}

/**
 * A new page goes in at idx (clamped to the end of the strip) and every live
 * page at or after it moves up by one, which is the rule every client
 * applies to the broadcast. A known page (deleted or not) is revived in
 * place: it keeps its idx, which the canonical op carries, and nobody
 * moves, so that clients that already know the page agree without
 * shifting.
 */
export function addPage(ctx: Ctx, k: AddPage): Step {
  const id = k.pageId || ctx.op.pageId;
  if (id === '') return refuse(RejectReason.UNSPECIFIED);
  dropServerFields(ctx, k);
  fillLink(ctx, k);
  const b = ctx.board;
  const live = livePages(b);
  const known = b.pages.get(id);
  const fresh = !known || known.deleted;
  if (fresh && k.sourceIdx === 0 && pageCount(live) >= b.pageMax) return refuse(RejectReason.PAGE_LIMIT);
  if (known) {
    k.idx = known.idx;
  } else {
    const end = live.reduce((m, p) => Math.max(m, p.idx + 1), 0);
    k.idx = Math.min(k.idx, end);
  }
  return accept(() => {
    let page = known;
    if (!page) {
      for (const p of live) if (p.idx >= k.idx) p.idx += 1;
      page = newPage(id, k.idx);
      b.pages.set(id, page);
    }
    page.deleted = false;
    if (k.background !== PageBackground.UNSPECIFIED || !known) page.background = k.background;
    if (k.backgroundAssetId !== '') page.backgroundAssetId = k.backgroundAssetId;
    if (k.assigned) page.assigned = true;
    if (k.title !== '') page.title = k.title;
    if (k.shareId !== '') page.shareId = k.shareId;
    if (k.sourceIdx !== 0) page.sourceIdx = k.sourceIdx;
    if (k.link && k.link.pageId !== '') {
      const keep = page.link && page.link.pageId === k.link.pageId ? page.link.sourceIdx : 0;
      page.link = clone(PageLinkSchema, k.link);
      if (page.link.sourceIdx === 0) page.link.sourceIdx = keep;
    }
    if (k.broadcastId !== '' && k.broadcastId !== page.broadcastId) {
      // A new assignment on this page: its due time, nothing handed in yet.
      page.broadcastId = k.broadcastId;
      page.dueAtMs = Number(k.dueAtMs);
      page.doneAtMs = 0;
      page.doneLate = false;
      page.withdrawn = false;
    }
  });
}

/**
 * The last live page and material file pages stay; students keep the pages
 * their teacher assigned. A deleted current page gives way to its
 * neighbour: the live page before it in strip order, else the one after.
 * The page keeps its objects, so a later AddPage revives it whole.
 */
export function deletePage(ctx: Ctx, k: DeletePage): Step {
  const page = livePage(ctx, k.pageId || ctx.op.pageId);
  if (!page) return refuse(RejectReason.UNKNOWN_PAGE);
  if (!ctx.actor.system && page.sourceIdx !== 0) return refuse(RejectReason.NO_PERMISSION);
  if (ctx.student && page.assigned) return refuse(RejectReason.NO_PERMISSION);
  const live = livePages(ctx.board);
  if (live.length <= 1) return refuse(RejectReason.PAGE_LIMIT);
  const at = live.indexOf(page);
  const neighbour = (live[at - 1] ?? live[at + 1])!;
  return accept(() => {
    page.deleted = true;
    if (ctx.board.currentPageId === page.id) ctx.board.currentPageId = neighbour.id;
  });
}

export function setCurrentPage(ctx: Ctx, k: SetCurrentPage): Step {
  const page = livePage(ctx, k.pageId);
  if (!page) return refuse(RejectReason.UNKNOWN_PAGE);
  return accept(() => {
    ctx.board.currentPageId = page.id;
  });
}

export function setPageBackground(ctx: Ctx, k: SetPageBackground): Step {
  const page = livePage(ctx, ctx.op.pageId);
  if (!page) return refuse(RejectReason.UNKNOWN_PAGE);
  if (!ctx.actor.system && page.sourceIdx !== 0) return refuse(RejectReason.NO_PERMISSION);
  return accept(() => {
    page.background = k.background;
  });
}

/** An assignment op acts on a page with no assignment yet or with the same one; otherwise it is a no-op. */
const sameAssignment = (page: ServerPage, broadcastId: string): boolean =>
  page.broadcastId === '' || page.broadcastId === broadcastId;

/**
 * Hand-in state of an assigned page. The server stamps the time (a
 * server-made op may bring its own) and whether it came after the due time.
 */
export function setWorkDone(ctx: Ctx, k: SetWorkDone): Step {
  const page = livePage(ctx, ctx.op.pageId);
  if (!page) return refuse(RejectReason.UNKNOWN_PAGE);
  const at = !k.done ? 0 : ctx.actor.system && k.atMs !== 0n ? Number(k.atMs) : ctx.env.now;
  k.atMs = BigInt(at);
  k.late = k.done && page.dueAtMs > 0 && at > page.dueAtMs;
  return accept(() => {
    if (!sameAssignment(page, k.broadcastId)) return;
    page.doneAtMs = at;
    page.doneLate = k.late;
  });
}

export function setAssignmentState(ctx: Ctx, k: SetAssignmentState): Step {
  const page = livePage(ctx, ctx.op.pageId);
  if (!page) return refuse(RejectReason.UNKNOWN_PAGE);
  return accept(() => {
    if (!sameAssignment(page, k.broadcastId)) return;
    page.broadcastId = k.broadcastId;
    page.dueAtMs = Number(k.dueAtMs);
    page.withdrawn = k.withdrawn;
    page.doneAtMs = Number(k.doneAtMs);
    page.doneLate = k.doneAtMs !== 0n && k.doneLate;
  });
}
