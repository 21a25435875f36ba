// The page strip as slots: each page's strip entry, its loaded state (or
// none), deliveries held while it loads and its locked background image.
// Pure functions over the slot map; the engine publishes the result.

import type { AddPage } from '../../generated/moravine/collab/v1/op_pb';
import { backgroundFromProto, DEFAULT_BACKGROUND, type Background } from '../model/background';
import { newPage, type PageState } from '../model/types';
import { fromU64 } from '../model/units';
import type { OpDelivery } from '../sync/board-sync';
import { linkOf, mergeLink, type SeenPage } from '../sync/flags';
import type { BoardInit, InitPage } from './init';
import type { PageInfo } from './types';

export interface PageSlot {
  info: PageInfo;
  page: PageState | null;
  /** Deliveries that arrived while the page was loading. */
  buffer: OpDelivery[];
  /** Key of the locked background image ("bg:" + page id), or null. */
  bgKey: string | null;
  /** URL or asset id the background image comes from. */
  bgSource: string | null;
  /** The background's asset id when known: a signed URL is used once, then asked for again. */
  bgAsset?: string;
  pdf: boolean;
}

export type Slots = Map<string, PageSlot>;

const PDF_PAGE = /#pdf-page=\d+$/;

export function bgKeyOf(pageId: string): string {
  return `bg:${pageId}`;
}

function slotOfInit(p: InitPage): PageSlot {
  const info: PageInfo = { id: p.id, idx: p.idx, deleted: p.deleted, thumb: p.thumbnailUrl, load: 'idle' };
  if (p.assigned) info.assigned = true;
  if (p.title) info.title = p.title;
  if (p.background !== DEFAULT_BACKGROUND) info.background = p.background;
  if (p.broadcastId) info.broadcastId = p.broadcastId;
  if (p.dueAtMs !== null) info.dueAtMs = p.dueAtMs;
  if (p.doneAtMs !== null) {
    info.doneAtMs = p.doneAtMs;
    info.doneLate = p.doneLate;
  }
  if (p.withdrawn) info.withdrawn = true;
  if (p.sourceIdx) info.sourceIdx = p.sourceIdx;
  if (p.shareId) info.shareId = p.shareId;
  if (p.link) info.link = { boardId: p.link.boardId, pageId: p.link.pageId, sourceIdx: p.link.sourceIdx, thumb: p.link.thumb };
  const url = p.backgroundUrl;
  if (url) info.thumbWait = true;
  const slot: PageSlot = { info, page: null, buffer: [], bgKey: url ? bgKeyOf(p.id) : null, bgSource: url, pdf: !!url && PDF_PAGE.test(url) };
  if (url && p.backgroundAssetId) slot.bgAsset = p.backgroundAssetId;
  return slot;
}

/** Takes what the sync saw of a page since it was made into its slot. */
function mergeSeen(slot: PageSlot, s: SeenPage, bgUrl: (pageId: string, assetId: string) => string | null): void {
  const info = slot.info;
  info.deleted = s.deleted;
  if (s.background) info.background = s.background;
  if (s.assigned) info.assigned = true;
  if (s.title) info.title = s.title;
  if (s.broadcastId) info.broadcastId = s.broadcastId;
  if (s.dueAtMs !== undefined) info.dueAtMs = s.dueAtMs;
  if (s.workDoneAtMs !== undefined) {
    if (s.workDoneAtMs === null) {
      delete info.doneAtMs;
      delete info.doneLate;
    } else {
      info.doneAtMs = s.workDoneAtMs;
      info.doneLate = s.workDoneLate ?? false;
    }
  }
  if (s.withdrawn !== undefined) info.withdrawn = s.withdrawn;
  if (s.sourceIdx) info.sourceIdx = s.sourceIdx;
  if (s.shareId) info.shareId = s.shareId;
  if (s.link) info.link = { ...info.link, ...s.link };
  if (s.backgroundAssetId) {
    slot.bgKey = bgKeyOf(info.id);
    slot.bgSource = bgUrl(info.id, s.backgroundAssetId);
    slot.bgAsset = s.backgroundAssetId;
  }
}

export function slotsOf(
  init: BoardInit,
  seen: ReadonlyMap<string, SeenPage>,
  bgUrl: (pageId: string, assetId: string) => string | null,
): Slots {
  const slots: Slots = new Map();
  for (const p of init.pages) slots.set(p.id, slotOfInit(p));
  for (const [id, s] of seen) {
    const known = slots.get(id);
    if (known) {
      mergeSeen(known, s, bgUrl);
    } else if (!s.deleted) {
      const slot: PageSlot = {
        info: { id, idx: s.idx, deleted: false, thumb: null, load: 'idle' },
        page: null,
        buffer: [],
        bgKey: null,
        bgSource: null,
        pdf: false,
      };
      mergeSeen(slot, s, bgUrl);
      slots.set(id, slot);
    }
  }
  return slots;
}

export function byStrip(a: PageInfo, b: PageInfo): number {
  if (a.idx !== b.idx) return a.idx - b.idx;
  return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

/** Live pages in strip order. */
export function strip(slots: Slots): PageInfo[] {
  const out: PageInfo[] = [];
  for (const s of slots.values()) if (!s.info.deleted) out.push(s.info);
  return out.sort(byStrip);
}

/** A frozen copy of the strip for the state record. */
export function publishStrip(slots: Slots): readonly PageInfo[] {
  return Object.freeze(strip(slots).map((p) => Object.freeze({ ...p })));
}

export function isLive(slots: Slots, id: string): boolean {
  const s = slots.get(id);
  return !!s && !s.info.deleted;
}

/**
 * The page that takes a deleted page's place: the live page before it in
 * strip order, else the first after it, else the first live page.
 */
export function neighbourOf(slots: Slots, id: string): string | null {
  const gone = slots.get(id)?.info;
  const live = strip(slots).filter((p) => p.id !== id);
  if (!gone) return live[0]?.id ?? null;
  let before: PageInfo | null = null;
  for (const p of live) {
    if (byStrip(p, gone) < 0) before = p;
    else return (before ?? p).id;
  }
  return before?.id ?? null;
}

/** 1-based position in the strip; 1 when unknown. */
export function positionOf(slots: Slots, id: string): number {
  const i = strip(slots).findIndex((p) => p.id === id);
  return i < 0 ? 1 : i + 1;
}

/** Every other live page at or after idx moves up by one: the server's insertion rule. */
function shiftFrom(slots: Slots, idx: number, except: string): void {
  for (const s of slots.values()) if (!s.info.deleted && s.info.id !== except && s.info.idx >= idx) s.info.idx += 1;
}

/** The inverse of shiftFrom: pages after a page taken out move down by one. */
function unshiftAfter(slots: Slots, idx: number, except: string): void {
  for (const s of slots.values()) if (!s.info.deleted && s.info.id !== except && s.info.idx > idx) s.info.idx -= 1;
}

/** An own page added before the server has it: a loaded empty page at idx. */
export function insertLocal(slots: Slots, id: string, idx: number, background?: Background): PageSlot {
  shiftFrom(slots, idx, id);
  const page = newPage(0);
  if (background && background !== DEFAULT_BACKGROUND) page.background = background;
  const slot: PageSlot = {
    info: { id, idx, deleted: false, thumb: null, load: 'ready', ...(background && background !== DEFAULT_BACKGROUND ? { background } : {}) },
    page,
    buffer: [],
    bgKey: null,
    bgSource: null,
    pdf: false,
  };
  slots.set(id, slot);
  return slot;
}

/** Takes back an own page added locally and refused: the pages after it close up. */
export function removeLocal(slots: Slots, id: string): void {
  const slot = slots.get(id);
  if (!slot) return;
  if (!slot.info.deleted) unshiftAfter(slots, slot.info.idx, id);
  slots.delete(id);
}

export interface AddPageResult {
  slot: PageSlot;
  fresh: boolean;
  /** The page's background changed. */
  background: boolean;
}

/**
 * An AddPage in seq order. `localOwn`: the echo of an own AddPage whose
 * page this machine inserted itself; that insert already shifted the
 * pages after it, so the page is taken out and put in again at the
 * server's idx rather than shifting the others a second time.
 */
export function applyAddPage(
  slots: Slots,
  pageId: string,
  v: AddPage,
  seq: number,
  localOwn: boolean,
  bgUrl: (pageId: string, assetId: string) => string | null,
): AddPageResult {
  const id = v.pageId || pageId;
  const known = slots.get(id);
  const hasBg = v.background !== 0;
  const bg = backgroundFromProto(v.background);
  if (!known) {
    shiftFrom(slots, v.idx, id);
    const page = newPage(seq);
    if (bg !== DEFAULT_BACKGROUND) page.background = bg;
    const slot: PageSlot = {
      info: { id, idx: v.idx, deleted: false, thumb: null, load: 'ready' },
      page,
      buffer: [],
      bgKey: null,
      bgSource: null,
      pdf: false,
    };
    slots.set(id, slot);
    revive(slot, v, id, bgUrl);
    if (bg !== DEFAULT_BACKGROUND) slot.info.background = bg;
    return { slot, fresh: true, background: true };
  }
  if (localOwn && !known.info.deleted) {
    unshiftAfter(slots, known.info.idx, id);
    shiftFrom(slots, v.idx, id);
  }
  known.info.idx = v.idx;
  known.info.deleted = false;
  const before = known.info.background;
  if (hasBg) {
    if (bg === DEFAULT_BACKGROUND) delete known.info.background;
    else known.info.background = bg;
    if (known.page) {
      if (bg === DEFAULT_BACKGROUND) delete known.page.background;
      else known.page.background = bg;
    }
  }
  revive(known, v, id, bgUrl);
  return { slot: known, fresh: false, background: known.info.background !== before || v.backgroundAssetId !== '' };
}

function revive(slot: PageSlot, v: AddPage, id: string, bgUrl: (pageId: string, assetId: string) => string | null): void {
  const info = slot.info;
  if (v.backgroundAssetId) {
    slot.bgKey = bgKeyOf(id);
    slot.bgSource = bgUrl(id, v.backgroundAssetId);
    slot.bgAsset = v.backgroundAssetId;
    if (slot.page) slot.page.bg = slot.bgKey;
  }
  if (v.assigned) info.assigned = true;
  if (v.title) info.title = v.title;
  const link = mergeLink(info.link, linkOf(v.link));
  if (link) info.link = { ...info.link, ...link };
  if (v.sourceIdx) info.sourceIdx = v.sourceIdx;
  if (v.shareId) info.shareId = v.shareId;
  if (v.broadcastId && v.broadcastId !== info.broadcastId) {
    info.broadcastId = v.broadcastId;
    delete info.doneAtMs;
    delete info.doneLate;
    delete info.withdrawn;
    const due = fromU64(v.dueAtMs);
    if (due) info.dueAtMs = due;
    else delete info.dueAtMs;
  }
}

/** Whether an assignment op names this page's assignment (or the page has none). */
export function sameAssignment(info: PageInfo, broadcastId: string): boolean {
  return !info.broadcastId || info.broadcastId === broadcastId;
}
