// Loading one page: its snapshot, then its ops after the snapshot in
// rounds, then (for the viewed page) its images. What arrived meanwhile is
// the engine's to apply afterwards.

import type { GetOpsResponse, PageSnapshot } from '../../generated/moravine/collab/v1/collab_pb';
import type { Op } from '../../generated/moravine/collab/v1/op_pb';
import { applyToPage } from '../model/apply';
import type { Background } from '../model/background';
import { fromProtoObject } from '../model/convert';
import { DEFAULT_BACKGROUND } from '../model/background';
import { pageObjects, type PageChange, type PageState } from '../model/types';
import { fromU64 } from '../model/units';
import { PAGE_OPS_ROUND, PAGE_OPS_ROUNDS } from './types';
import { settleWithin, type Timers } from '../../logic/reconnect';

export interface LoaderDeps {
  loadSnapshot(pageId: string): Promise<PageSnapshot>;
  loadOps(since: number, limit: number, pageId: string): Promise<GetOpsResponse>;
  now(): number;
  /** Each object's owner as the snapshot or an op tells it. */
  noteOwner(pageId: string, objectId: string, uid: string): void;
  /** A caught-up op, after it was applied (clears, restores and owners of others' ops). */
  noteApplied?(pageId: string, op: Op, uid: string, seq: number): void;
  /** What a caught-up op changed on the page being loaded (clears are kept, restores put back). */
  noteChange?(pageId: string, page: PageState, change: PageChange, seq: number): void;
}

export class CatchUpIncomplete extends Error {
  constructor(readonly pageId: string) {
    super(`page ${pageId} still had ops after its last catch-up round`);
    this.name = 'CatchUpIncomplete';
  }
}

/**
 * The page's state from the server: snapshot, then every op of the page
 * above the snapshot's seq. A server that still says "more" after the last
 * round (or answers a round without a newer op and says "more") leaves ops
 * missing: the load fails rather than showing a page without them.
 * `rounds` bounds the catch-up (a live board's wait); without a bound the
 * page is read to its end, as long as every round brings newer ops.
 */
export async function fetchPage(
  deps: LoaderDeps,
  pageId: string,
  slot: { bgKey: string | null; background?: Background },
  rounds: number = PAGE_OPS_ROUNDS,
): Promise<PageState> {
  const snap = await deps.loadSnapshot(pageId);
  const page: PageState = {
    objects: pageObjects(),
    locks: new Map(),
    lockAt: new Map(),
    seq: fromU64(snap.seq),
  };
  if (slot.bgKey) page.bg = slot.bgKey;
  if (slot.background && slot.background !== DEFAULT_BACKGROUND) page.background = slot.background;
  if (snap.view && snap.view.zoom !== 0) page.view = { x: snap.view.x, y: snap.view.y, zoom: snap.view.zoom };
  for (const o of snap.objects) {
    page.objects.set(o.id, fromProtoObject(o));
    if (o.uid) deps.noteOwner(pageId, o.id, o.uid);
  }
  for (let round = 0; ; round++) {
    if (round >= rounds) throw new CatchUpIncomplete(pageId);
    const before = page.seq;
    const r = await deps.loadOps(page.seq, PAGE_OPS_ROUND, pageId);
    for (const b of r.ops) {
      const seq = fromU64(b.seq);
      if (seq <= page.seq) continue;
      if (!b.op) {
        // Nothing to draw, but the round got past it.
        page.seq = seq;
        continue;
      }
      const change = applyToPage(page, b.op, b.uid, seq, deps.now());
      deps.noteApplied?.(pageId, b.op, b.uid, seq);
      deps.noteChange?.(pageId, page, change, seq);
    }
    if (!r.more) break;
    // Asking again from the same seq would get the same answer.
    if (page.seq <= before) throw new CatchUpIncomplete(pageId);
  }
  return page;
}

/** Resolves after the images or after `ms`, whichever is first; never fails. */
export function boundedWait(images: Promise<unknown>, ms: number, timers: Timers): Promise<void> {
  return settleWithin(images, ms, undefined, timers).then(() => undefined);
}
