// Received ops that act on the board rather than on one page's objects:
// the page strip, the current page, the permission, and a page's
// background and assignment state.

import { backgroundFromProto, DEFAULT_BACKGROUND } from '../model/background';
import type { Perm } from '../model/types';
import { fromU64 } from '../model/units';
import type { OpDelivery } from '../sync/board-sync';
import { applyAddPage, neighbourOf, sameAssignment, type PageSlot, type Slots } from './pages';
import type { BoardKind, EngineState, Viewer } from './types';

export interface BoardLevelCtx {
  viewer: Viewer;
  kind: BoardKind;
  slots(): Slots;
  state(): EngineState;
  publishStrip(): void;
  /** The page an own AddPage inserted here, by op id. */
  localPageOf(opId: string): string | undefined;
  forgetLocalPage(opId: string): void;
  /** A page change of another machine, by seq. */
  pageFlip(seq: number, pageId: string): void;
  bgUrl(pageId: string, assetId: string): string | null;
  serverNow(): number;
  pageDeleted(id: string, neighbour: string | null): void;
  pageAdded(id: string, byOther: boolean): void;
  /** The op goes on as a page op (held while the page loads). */
  continuePage(slot: PageSlot, d: OpDelivery): void;
  permFromOp(perm: Perm, actor: string): void;
  doneRearmed(pageId: string): void;
}

/** The permission a SetPermission makes of the previous one. */
export function permAfter(prev: Perm, writers: readonly string[], auto: boolean): Perm {
  const next: Perm = { ...prev, writers: [...writers], auto, version: prev.version + 1 };
  if (prev.stage && !writers.includes(prev.stage)) next.stage = '';
  return next;
}

export class BoardLevel {
  constructor(private readonly c: BoardLevelCtx) {}

  /** True when the op was a board-level one and has been dealt with. */
  handle(d: OpDelivery): boolean {
    const op = d.op;
    const k = op.kind;
    const c = this.c;
    switch (k.case) {
      case 'addPage': {
        const local = d.own ? c.localPageOf(op.opId) : undefined;
        if (local !== undefined) c.forgetLocalPage(op.opId);
        const r = applyAddPage(c.slots(), op.pageId, k.value, d.seq, local !== undefined, c.bgUrl);
        c.publishStrip();
        c.pageAdded(r.slot.info.id, !d.own);
        return true;
      }
      case 'deletePage': {
        const id = k.value.pageId || op.pageId;
        const slot = c.slots().get(id);
        if (!slot || slot.info.deleted) return true;
        const neighbour = neighbourOf(c.slots(), id);
        slot.info.deleted = true;
        c.pageDeleted(id, neighbour);
        return true;
      }
      case 'setCurrentPage':
        // The sync took the page into its state before this delivery, and the
        // engine's pass over that state has followed it already (or chose not to).
        if (!d.own && k.value.pageId) c.pageFlip(d.seq, k.value.pageId);
        return true;
      case 'setPermission': {
        const v = k.value;
        c.permFromOp(permAfter(c.state().perm, v.writers, v.writersAuto), d.uid);
        return true;
      }
      case 'setBoardOptions':
      case 'setBoardVisible':
      case 'setViewLock':
      case 'setShowcase':
        return true;
      case 'setPageBackground': {
        const slot = c.slots().get(op.pageId);
        if (!slot) return true;
        const bg = backgroundFromProto(k.value.background);
        if (bg === DEFAULT_BACKGROUND) delete slot.info.background;
        else slot.info.background = bg;
        if (slot.info.load === 'ready' || slot.info.load === 'loading') c.continuePage(slot, d);
        else c.publishStrip();
        return true;
      }
      case 'setWorkDone': {
        const slot = c.slots().get(op.pageId);
        const v = k.value;
        if (!slot || !sameAssignment(slot.info, v.broadcastId)) return true;
        if (v.done) {
          const at = fromU64(v.atMs);
          slot.info.doneAtMs = at || c.serverNow();
          slot.info.doneLate = v.late;
        } else {
          delete slot.info.doneAtMs;
          delete slot.info.doneLate;
          c.doneRearmed(slot.info.id);
        }
        c.publishStrip();
        return true;
      }
      case 'setAssignmentState': {
        const slot = c.slots().get(op.pageId);
        const v = k.value;
        if (!slot || !sameAssignment(slot.info, v.broadcastId)) return true;
        const info = slot.info;
        info.broadcastId = v.broadcastId;
        const due = fromU64(v.dueAtMs);
        if (due) info.dueAtMs = due;
        else delete info.dueAtMs;
        if (v.withdrawn) info.withdrawn = true;
        else delete info.withdrawn;
        const done = fromU64(v.doneAtMs);
        if (done) {
          info.doneAtMs = done;
          info.doneLate = v.doneLate;
        } else {
          delete info.doneAtMs;
          delete info.doneLate;
        }
        c.publishStrip();
        return true;
      }
      default:
        return !op.pageId;
    }
  }
}
