// Ops on the objects of one page: add, update, delete, reorder, transform,
// clear and restore, and the two page-level view ops (text lock, class view).

import { clone, toBinary } from '@bufbuild/protobuf';
import {
  BoardObjectSchema,
  ClearScope,
  OpSchema,
  PageViewSchema,
  RejectReason,
  type AddObject,
  type ClearPage,
  type Delete,
  type ObjectProps,
  type Reorder,
  type Restore,
  type SetProps,
  type SetView,
  type TextLock,
  type TransformObjects,
} from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import type { ServerObject, ServerPage } from './board-state';
import { changesPinOrTrace, contentProblem, emptyProps, freeZKey, mergeProps } from './fold-props';
import { accept, OP_MAX_BYTES, refuse, RESTORE_WINDOW_MS, type Ctx, type Step } from './fold-types';
import { transformWireProps, XF_MAX_IDS, xfOf, xfValid } from './int-transform';

export function livePage(ctx: Ctx, id: string): ServerPage | undefined {
  const p = ctx.board.pages.get(id);
  return p && !p.deleted ? p : undefined;
}

export function ownWorkspace(ctx: Ctx): boolean {
  return ctx.board.kind === 'WORKSPACE' && ctx.board.ownerUid === ctx.actor.uid;
}

/** The op's page for an object op, or why it cannot be touched. */
function objectPage(ctx: Ctx): ServerPage | RejectReason {
  const page = livePage(ctx, ctx.op.pageId);
  if (!page) return RejectReason.UNKNOWN_PAGE;
  const cur = ctx.board.currentPageId;
  // Students draw on the class board only where the teacher is.
  if (ctx.student && ctx.board.kind === 'CLASS' && cur !== '' && page.id !== cur) return RejectReason.WRONG_PAGE;
  return page;
}

/**
 * Made before the page's last whole clear. Server-made ops are made against
 * the current state and are never late.
 */
function pageChanged(ctx: Ctx, page: ServerPage): boolean {
  return !ctx.actor.system && Number(ctx.op.baseSeq) < page.clearedSeq;
}

/**
 * Students change only their own objects, and on their own work board any
 * object; never a pinned one. Staff change anything.
 */
function mayChange(ctx: Ctx, so: ServerObject): boolean {
  if (!ctx.student) return true;
  if (so.obj.props?.locked) return false;
  return ownWorkspace(ctx) || so.owner === ctx.actor.uid;
}

const missing = (page: ServerPage, id: string): Step =>
  refuse(page.gone.has(id) ? RejectReason.OBJECT_DELETED : RejectReason.UNKNOWN_OBJECT);

function replaceProps(page: ServerPage, id: string, so: ServerObject, props: ObjectProps): void {
  const obj = clone(BoardObjectSchema, so.obj);
  obj.props = props;
  page.objects.set(id, { obj, owner: so.owner });
}

export function addObject(ctx: Ctx, k: AddObject): Step {
  const page = objectPage(ctx);
  if (typeof page === 'number') return refuse(page);
  if (pageChanged(ctx, page)) return refuse(RejectReason.PAGE_CHANGED);
  const o = k.object;
  if (!o || o.id === '') return refuse(RejectReason.UNSPECIFIED);
  // Ids are never reused: undo re-adds under a new id.
  if (page.gone.has(o.id)) return refuse(RejectReason.OBJECT_DELETED);
  if (page.objects.has(o.id)) return refuse(RejectReason.UNSPECIFIED);
  // uid names the student a teacher writes for; a student writes only as themself.
  const owner = o.uid !== '' ? o.uid : ctx.actor.uid;
  const props = o.props ?? emptyProps();
  if (ctx.student && (owner !== ctx.actor.uid || changesPinOrTrace(emptyProps(), props))) {
    return refuse(RejectReason.NO_PERMISSION);
  }
  const bad = contentProblem(o.type, props);
  if (bad !== null) return refuse(bad);
  o.zKey = freeZKey(page, o.zKey, o.id);
  return accept(() => {
    const obj = clone(BoardObjectSchema, o);
    obj.uid = '';
    page.objects.set(obj.id, { obj, owner });
  });
}

export function setProps(ctx: Ctx, k: SetProps): Step {
  const page = objectPage(ctx);
  if (typeof page === 'number') return refuse(page);
  if (pageChanged(ctx, page)) return refuse(RejectReason.PAGE_CHANGED);
  const so = page.objects.get(k.id);
  if (!so) return missing(page, k.id);
  if (!mayChange(ctx, so)) return refuse(RejectReason.NO_PERMISSION);
  const stored = so.obj.props ?? emptyProps();
  const patch = k.props ?? emptyProps();
  if (ctx.student && changesPinOrTrace(stored, patch)) return refuse(RejectReason.NO_PERMISSION);
  const merged = mergeProps(stored, patch);
  const bad = contentProblem(so.obj.type, merged);
  if (bad !== null) return refuse(bad);
  return accept(() => {
    replaceProps(page, k.id, so, merged);
    // Receivers leave a SetProps without props alone, its lock included.
    if (k.props) page.locks.delete(k.id);
  });
}

export function deleteObject(ctx: Ctx, k: Delete): Step {
  const page = objectPage(ctx);
  if (typeof page === 'number') return refuse(page);
  const so = page.objects.get(k.id);
  if (!so) {
    // Someone else got there first (or a clear did): the sender's wish holds.
    return page.gone.has(k.id) ? accept() : refuse(RejectReason.UNKNOWN_OBJECT);
  }
  if (pageChanged(ctx, page)) return refuse(RejectReason.PAGE_CHANGED);
  if (!mayChange(ctx, so)) return refuse(RejectReason.NO_PERMISSION);
  return accept(() => {
    page.objects.delete(k.id);
    page.gone.add(k.id);
    page.locks.delete(k.id);
  });
}

export function reorder(ctx: Ctx, k: Reorder): Step {
  const page = objectPage(ctx);
  if (typeof page === 'number') return refuse(page);
  if (pageChanged(ctx, page)) return refuse(RejectReason.PAGE_CHANGED);
  const so = page.objects.get(k.id);
  if (!so) return missing(page, k.id);
  if (!mayChange(ctx, so)) return refuse(RejectReason.NO_PERMISSION);
  k.zKey = freeZKey(page, k.zKey, k.id);
  return accept(() => {
    const obj = clone(BoardObjectSchema, so.obj);
    obj.zKey = k.zKey;
    page.objects.set(k.id, { obj, owner: so.owner });
  });
}

/**
 * The first XF_MAX_IDS ids, each once; ids not on the page are skipped. A
 * transform that is not valid changes nothing and is still acknowledged:
 * the sender's own copy did not move either (its model refuses the same
 * transform), so there is nothing to take back.
 */
export function transformObjects(ctx: Ctx, k: TransformObjects): Step {
  const page = objectPage(ctx);
  if (typeof page === 'number') return refuse(page);
  if (pageChanged(ctx, page)) return refuse(RejectReason.PAGE_CHANGED);
  const targets = new Map<string, ServerObject>();
  for (const id of k.ids.slice(0, XF_MAX_IDS)) {
    const so = page.objects.get(id);
    if (so) targets.set(id, so);
  }
  for (const so of targets.values()) if (!mayChange(ctx, so)) return refuse(RejectReason.NO_PERMISSION);
  const t = xfOf(k);
  if (!xfValid(t)) return accept();
  return accept(() => {
    for (const [id, so] of targets) replaceProps(page, id, so, transformWireProps(so.obj.type, so.obj.props ?? emptyProps(), t));
  });
}

function inScope(ctx: Ctx, k: ClearPage, so: ServerObject, id: string): boolean {
  switch (k.scope) {
    case ClearScope.ALL:
    case ClearScope.UNSPECIFIED:
      return true;
    case ClearScope.STUDENTS:
      return !ctx.env.staffUids.has(so.owner);
    case ClearScope.AUTHORS:
      return k.authors.includes(so.owner);
    default:
      // A scope this server does not know never empties the page: it acts
      // on the objects the sender named, as receivers do.
      return k.objectIds.includes(id);
  }
}

const clearsAll = (scope: ClearScope): boolean => scope === ClearScope.ALL || scope === ClearScope.UNSPECIFIED;

/**
 * Removes what is in scope at commit and names it in object_ids (left
 * empty when the list would push the op over the size limit; receivers
 * then reload the page). Every clear keeps its objects for Restore.
 */
export function clearPage(ctx: Ctx, k: ClearPage): Step {
  const page = livePage(ctx, k.pageId || ctx.op.pageId);
  if (!page) return refuse(RejectReason.UNKNOWN_PAGE);
  const removed: [string, ServerObject][] = [...page.objects].filter(([id, so]) => inScope(ctx, k, so, id));
  k.objectIds = removed.map(([id]) => id);
  if (toBinary(OpSchema, ctx.op).length > OP_MAX_BYTES) k.objectIds = [];
  const { now, seq } = ctx.env;
  return accept(() => {
    for (const [id] of removed) {
      page.objects.delete(id);
      page.gone.add(id);
      page.locks.delete(id);
    }
    for (const [s, rec] of page.clears) if (now - rec.at > RESTORE_WINDOW_MS) page.clears.delete(s);
    page.clears.set(seq, { at: now, removed: removed.map(([, so]) => so) });
    if (clearsAll(k.scope)) {
      page.clearedSeq = seq;
      // Receivers drop every lock of the page, also of ids it does not hold.
      page.locks.clear();
    }
  });
}

/**
 * Puts back what a clear of this page removed, except ids on the page
 * again. Once only: the saved copy goes with it. The page's cleared seq
 * stays, so ops made before the clear still arrive too late.
 */
export function restore(ctx: Ctx, k: Restore): Step {
  const page = livePage(ctx, ctx.op.pageId);
  if (!page) return refuse(RejectReason.UNKNOWN_PAGE);
  const seq = Number(k.clearSeq);
  const rec = page.clears.get(seq);
  if (!rec || ctx.env.now - rec.at > RESTORE_WINDOW_MS) return refuse(RejectReason.UNDO_EXPIRED);
  return accept(() => {
    for (const so of rec.removed) {
      if (page.objects.has(so.obj.id)) continue;
      page.objects.set(so.obj.id, so);
      page.gone.delete(so.obj.id);
    }
    page.clears.delete(seq);
  });
}

/** Obsolete soft lock: unlocking only by whoever holds it. */
export function textLock(ctx: Ctx, k: TextLock): Step {
  const page = livePage(ctx, ctx.op.pageId);
  if (!page) return refuse(RejectReason.UNKNOWN_PAGE);
  const uid = ctx.actor.uid;
  return accept(() => {
    if (k.lock) page.locks.set(k.id, uid);
    else if (page.locks.get(k.id) === uid) page.locks.delete(k.id);
  });
}

/** The committed class view of the page; no view or zoom 0 = the whole page. */
export function setView(ctx: Ctx, k: SetView): Step {
  const page = livePage(ctx, ctx.op.pageId);
  if (!page) return refuse(RejectReason.UNKNOWN_PAGE);
  const v = k.view;
  return accept(() => {
    page.view = v && v.zoom !== 0 ? clone(PageViewSchema, v) : null;
  });
}
