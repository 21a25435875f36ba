// Boxes kept per object of a page so that a hit test looks closely only at
// the few objects near the point. A box holds every point `hits` can accept
// for its object (it mirrors the cases there); the tolerance widens it at
// the query. Boxes are made by the first hit test of a page and then follow
// the ops that applyToPage applies. They are kept in the order of the
// page's objects, so that the scan walks both side by side and sees by
// identity (objects are values: a change makes a new one) when the page
// was changed past applyToPage.

import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { bounds, frameAabb, rotatedFrame, type Rect } from './geometry';
import { currentMathMeasure, type MathMeasure } from './layout';
import type { BObject, PageState } from './types';
import { HIGHLIGHT_PX } from './vocab';

export interface HitBox {
  /** The object the box was made for. */
  of: BObject;
  x0: number;
  y0: number;
  x1: number;
  y1: number;
  /** Near-line hits: the tolerance widens the box. */
  grows: boolean;
}

export interface KeptBoxes {
  /** Text boxes with formulas depend on the registered measure. */
  measure: MathMeasure | null;
  /** In the order of the page's objects, as long as both change together. */
  byId: Map<string, HitBox>;
  /** byId's boxes as a list for the scan; null after a change. */
  list: HitBox[] | null;
}

// Every box is made here, so that all have one shape and the scan stays fast.
function made(of: BObject, x0: number, y0: number, x1: number, y1: number, grows: boolean): HitBox {
  return { of, x0, y0, x1, y1, grows };
}

// Non-finite values (NaN included) would make the box test refuse what the
// exact test may accept: such an object is always tested exactly.
const always = (of: BObject): HitBox => made(of, -Infinity, -Infinity, Infinity, Infinity, false);

// Rounding in the exact tests (rotations, distances) must never put a hit
// just outside its box.
function slackened(of: BObject, x0: number, y0: number, x1: number, y1: number, grows: boolean): HitBox {
  if (!Number.isFinite(x0) || !Number.isFinite(y0) || !Number.isFinite(x1) || !Number.isFinite(y1)) return always(of);
  const s = (Math.abs(x0) + Math.abs(y0) + Math.abs(x1) + Math.abs(y1) + 1) * 1e-9;
  return made(of, x0 - s, y0 - s, x1 + s, y1 + s, grows);
}

/** The points' box grown by r (never shrunk: a polygon is hit inside its points too). */
function pointsBox(of: BObject, r: number): HitBox {
  const points = of.props.points;
  const n = points.length - (points.length % 2);
  // No points, no hit.
  if (n === 0) return made(of, Infinity, Infinity, -Infinity, -Infinity, false);
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (let i = 0; i < n; i += 2) {
    const x = points[i]!;
    const y = points[i + 1]!;
    // NaN passes none of these and is caught by comparing with itself.
    if (x < x0) x0 = x;
    if (x > x1) x1 = x;
    if (y < y0) y0 = y;
    if (y > y1) y1 = y;
    if (x !== x || y !== y) return always(of);
  }
  const d = r > 0 ? r : 0;
  return slackened(of, x0 - d, y0 - d, x1 + d, y1 + d, true);
}

const rectBox = (of: BObject, r: Rect): HitBox => slackened(of, r.x, r.y, r.x + r.w, r.y + r.h, false);

/** The box of every point that `hits` (o, x, y, 0) accepts; `grows` when a tolerance adds to it. */
export function hitBox(o: BObject): HitBox {
  const half = (o.props.size || 4) / 2;
  switch (o.type) {
    case ObjectType.STROKE:
    case ObjectType.LINE:
    case ObjectType.ARROW:
    case ObjectType.POLYGON:
      return pointsBox(o, half);
    case ObjectType.HIGHLIGHT:
      return pointsBox(o, HIGHLIGHT_PX / 2);
    case ObjectType.RECT:
    case ObjectType.ELLIPSE:
    case ObjectType.IMAGE:
    case ObjectType.TEXT: {
      const f = rotatedFrame(o);
      if (!f) return rectBox(o, bounds(o));
      const t = o.type === ObjectType.TEXT ? 2 : half + 2;
      return rectBox(o, frameAabb({ ...f, w: f.w + 2 * t, h: f.h + 2 * t }));
    }
    default:
      return made(o, Infinity, Infinity, -Infinity, -Infinity, false);
  }
}

const movedTo = (b: HitBox, of: BObject): HitBox => made(of, b.x0, b.y0, b.x1, b.y1, b.grows);

// A box depends on the type and the props only: a reorder carries it over.
const sameShape = (b: HitBox, o: BObject): boolean => b.of.props === o.props && b.of.type === o.type;

/**
 * The page's boxes in the order of its objects: started afresh when the
 * formula measure changed, listed again after a change.
 */
export function keptList(page: PageState): HitBox[] {
  const measure = currentMathMeasure();
  if (!page.boxes || page.boxes.measure !== measure) {
    page.boxes = { measure, byId: new Map(), list: null };
    resyncBoxes(page);
  }
  const kept = page.boxes;
  return (kept.list ??= [...kept.byId.values()]);
}

/**
 * Boxes made again in the page's order, after objects were put on or taken
 * off the page past applyToPage (a snapshot, a restore). Unchanged objects
 * keep theirs.
 */
export function resyncBoxes(page: PageState): void {
  const kept = page.boxes;
  if (!kept) return;
  const byId = new Map<string, HitBox>();
  for (const o of page.objects.values()) {
    const old = kept.byId.get(o.id);
    byId.set(o.id, old === undefined || !sameShape(old, o) ? hitBox(o) : old.of === o ? old : movedTo(old, o));
  }
  kept.byId = byId;
  kept.list = [...byId.values()];
}

/** After applyToPage stored o with new props: its box, when the page keeps boxes. */
export function keepBox(page: PageState, o: BObject): void {
  const kept = page.boxes;
  if (!kept) return;
  kept.byId.set(o.id, hitBox(o));
  kept.list = null;
}

/** After applyToPage stored o with its props as they were (a reorder): the box carries over. */
export function keepSameBox(page: PageState, o: BObject): void {
  const kept = page.boxes;
  if (!kept) return;
  const old = kept.byId.get(o.id);
  kept.byId.set(o.id, old !== undefined && sameShape(old, o) ? movedTo(old, o) : hitBox(o));
  kept.list = null;
}

export function dropBox(page: PageState, id: string): void {
  const kept = page.boxes;
  if (kept?.byId.delete(id)) kept.list = null;
}

export function dropAllBoxes(page: PageState): void {
  const kept = page.boxes;
  if (!kept) return;
  kept.byId.clear();
  kept.list = null;
}
