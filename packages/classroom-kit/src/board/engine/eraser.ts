// The eraser: ink under the circle is cut away on this machine at once, the
// cuts go out in batches (Delete of each cut object, AddObject of what is
// left of it), and one undo brings back all a drag erased.

import { ObjectType, type Op } from '../../generated/moravine/collab/v1/op_pb';
import { deleteObject, keptBoxes, setObject, slotsNear } from '../model/boxes';
import { topAt } from '../model/hit';
import { ops } from '../model/ops';
import type { BObject, BProps, PageState } from '../model/types';
import { erasePieces, HIGHLIGHT_HALF_WIDTH } from './erase-cut';
import type { PenFront } from './pen-front';
import type { UndoEntry } from './seams';
import type { EngineTimers } from './types';

/** Eraser radius on screen, CSS px. */
export const ERASER_PX = 12;
/** Cuts go out in batches this often. */
export const ERASE_FLUSH_MS = 60;
/** Whole-object hits: tolerance on screen, CSS px. */
export const ERASE_HIT_PX = 8;
/** Screen updates while erasing: at most one per this. */
export const ERASE_STATE_MS = 100;

export type EraseResult = 'erased' | 'notYours' | 'none';

export interface EraserHost {
  readonly timers: EngineTimers;
  readonly pen: PenFront;
  readonly isTeacher: boolean;
  now(): number;
  writablePage(): string | null;
  page(pageId: string): PageState | null;
  unitsPerPx(): number;
  mayTouch(id: string, pageId: string): boolean;
  ownerOf(pageId: string, id: string): string | undefined;
  setOwner(pageId: string, id: string, uid: string): void;
  /** Ids whose Delete has not been echoed: their add's echo must not bring them back. */
  readonly cut: Set<string>;
  send(op: Op, revert?: () => void): string;
  deselect(ids: readonly string[]): void;
  undoPush(entry: UndoEntry): void;
  newId(): string;
  /** After local cuts: repaint and thumbnail; `state` asks for a state update too. */
  repaint(pageId: string, state: boolean): void;
}

interface Root {
  orig: BObject;
  owner: string | undefined;
  pieces: Set<string>;
}

interface Session {
  pageId: string;
  roots: Map<string, Root>;
  /** Piece id → the root it came from. */
  rootOf: Map<string, string>;
  undo: UndoEntry[];
  timer: unknown;
  lastState: number;
  notYoursTold: boolean;
}

const isInk = (o: BObject) => o.type === ObjectType.STROKE || o.type === ObjectType.HIGHLIGHT;

/** Ink objects whose kept box comes within `reach` of the point, in the page's order. */
export function inkNear(page: PageState, x: number, y: number, reach: number): BObject[] {
  const k = keptBoxes(page);
  const near: number[] = [];
  near.length = slotsNear(k, x - reach, y - reach, x + reach, y + reach, near);
  // Slot order is the page's order, in which the pieces are cut.
  near.sort((a, b) => a - b);
  const out: BObject[] = [];
  for (const i of near) {
    const o = k.of[i];
    if (!o || !isInk(o)) continue;
    const j = i * 4;
    if (x < k.box[j]! - reach || x > k.box[j + 2]! + reach || y < k.box[j + 1]! - reach || y > k.box[j + 3]! + reach) continue;
    out.push(o);
  }
  return out;
}

export class Eraser {
  private s: Session | null = null;

  constructor(private readonly h: EraserHost) {}

  eraseAt(x: number, y: number): EraseResult {
    const pageId = this.h.writablePage();
    const page = pageId ? this.h.page(pageId) : null;
    if (!pageId || !page) return 'none';
    if (this.s && this.s.pageId !== pageId) this.end();
    const u = this.h.unitsPerPx();
    const r = ERASER_PX * u;
    let erased = false;
    let notYours = false;
    // Taken first: the pieces a cut adds must not be cut again by this same move.
    for (const o of inkNear(page, x, y, r + HIGHLIGHT_HALF_WIDTH)) {
      if (o.props.locked || o.props.points.length < 4) continue;
      const pieces = erasePieces(o, x, y, r, this.h.pen);
      if (!pieces) continue;
      if (!this.h.mayTouch(o.id, pageId)) {
        notYours = true;
        continue;
      }
      this.cutObject(pageId, page, o, pieces);
      erased = true;
    }
    if (erased) {
      this.afterCut(pageId);
      return 'erased';
    }
    if (notYours) return 'notYours';
    const hit = topAt(page, x, y, ERASE_HIT_PX * u, (o) => !o.props.locked);
    if (!hit) return 'none';
    if (!this.h.mayTouch(hit.id, pageId)) return 'notYours';
    this.flush();
    this.deleteWhole(pageId, page, hit);
    return 'erased';
  }

  /** Eraser up: the last batch, and one undo entry for the whole drag. */
  end(): void {
    const s = this.s;
    if (!s) return;
    this.flush();
    this.s = null;
    if (s.undo.length === 1) this.h.undoPush(s.undo[0]!);
    else if (s.undo.length > 1) this.h.undoPush({ kind: 'batch', pageId: s.pageId, items: s.undo });
  }

  dispose(): void {
    if (this.s?.timer != null) this.h.timers.clearTimeout(this.s.timer);
    this.s = null;
  }

  private session(pageId: string): Session {
    if (!this.s) this.s = { pageId, roots: new Map(), rootOf: new Map(), undo: [], timer: null, lastState: -Infinity, notYoursTold: false };
    return this.s;
  }

  private cutObject(pageId: string, page: PageState, o: BObject, pieces: BProps[]): void {
    const s = this.session(pageId);
    deleteObject(page, o.id);
    this.h.deselect([o.id]);
    let rootId = s.rootOf.get(o.id);
    if (rootId !== undefined) {
      // A piece not sent yet is simply replaced by its own pieces.
      s.roots.get(rootId)!.pieces.delete(o.id);
      s.rootOf.delete(o.id);
    } else {
      rootId = o.id;
      this.h.cut.add(o.id);
      s.roots.set(o.id, { orig: o, owner: this.h.ownerOf(pageId, o.id), pieces: new Set() });
    }
    const root = s.roots.get(rootId)!;
    for (const props of pieces) {
      const piece: BObject = { id: this.h.newId(), type: o.type, groupId: o.groupId, zKey: o.zKey, props };
      setObject(page, piece);
      if (root.owner) this.h.setOwner(pageId, piece.id, root.owner);
      root.pieces.add(piece.id);
      s.rootOf.set(piece.id, rootId);
    }
    if (s.timer === null) {
      s.timer = this.h.timers.setTimeout(() => {
        if (this.s === s) {
          s.timer = null;
          this.flush();
        }
      }, ERASE_FLUSH_MS);
    }
  }

  private afterCut(pageId: string): void {
    const s = this.s!;
    const now = this.h.now();
    const state = now - s.lastState >= ERASE_STATE_MS;
    if (state) s.lastState = now;
    this.h.repaint(pageId, state);
  }

  /** Sends the batch: Delete of each root, AddObject of each of its pieces still on the page. */
  private flush(): void {
    const s = this.s;
    if (!s) return;
    if (s.timer !== null) this.h.timers.clearTimeout(s.timer);
    s.timer = null;
    const { pageId } = s;
    for (const [rootId, root] of s.roots) {
      const orig = root.orig;
      this.h.send(ops.delete(pageId, rootId), () => {
        const p = this.h.page(pageId);
        if (p && !p.objects.has(rootId)) setObject(p, orig);
        this.h.cut.delete(rootId);
        this.h.repaint(pageId, true);
      });
      s.undo.push({ kind: 'del', pageId, obj: orig });
      const page = this.h.page(pageId);
      for (const id of root.pieces) {
        const piece = page?.objects.get(id);
        if (!piece) continue;
        const uid = this.h.isTeacher && root.owner ? root.owner : undefined;
        this.h.send(ops.addObject(pageId, piece, uid), () => {
          const p = this.h.page(pageId);
          if (p) deleteObject(p, id);
          this.h.repaint(pageId, true);
        });
        s.undo.push({ kind: 'add', pageId, obj: piece });
      }
    }
    // What was sent now counts as on the server: cutting a piece again makes it a root.
    s.roots.clear();
    s.rootOf.clear();
  }

  private deleteWhole(pageId: string, page: PageState, o: BObject): void {
    deleteObject(page, o.id);
    this.h.deselect([o.id]);
    this.h.send(ops.delete(pageId, o.id), () => {
      const p = this.h.page(pageId);
      if (p && !p.objects.has(o.id)) setObject(p, o);
      this.h.repaint(pageId, true);
    });
    this.session(pageId).undo.push({ kind: 'del', pageId, obj: o });
    this.h.repaint(pageId, true);
  }
}
