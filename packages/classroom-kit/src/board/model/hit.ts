// Point hit tests of selection and the eraser, in board units.

import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { FORM_FRAME, FORM_RECT, FORM_SPAN, keptBoxes, topSlot, type KeptBoxes } from './boxes';
import { bounds, inFrame, inRect, rotatedFrame, toFrame, type Shape } from './geometry';
import type { BObject, PageState } from './types';
import { HIGHLIGHT_PX } from './vocab';
import { byZ } from './zkey';

export const HIT_TOLERANCE = 6;

/** Distance from (px, py) to the segment, the projection clamped to it. */
function segDist(px: number, py: number, x1: number, y1: number, x2: number, y2: number): number {
  const dx = x2 - x1;
  const dy = y2 - y1;
  const len2 = dx * dx + dy * dy;
  let t = len2 > 0 ? ((px - x1) * dx + (py - y1) * dy) / len2 : 0;
  if (t < 0) t = 0;
  else if (t > 1) t = 1;
  const ex = px - (x1 + t * dx);
  const ey = py - (y1 + t * dy);
  return Math.sqrt(ex * ex + ey * ey);
}

/** Within r of the polyline through the points; closed adds the last-to-first edge. */
function nearPolyline(pts: readonly number[], x: number, y: number, r: number, closed: boolean): boolean {
  const n = pts.length - (pts.length % 2);
  if (n === 0) return false;
  if (n === 2) return segDist(x, y, pts[0]!, pts[1]!, pts[0]!, pts[1]!) <= r;
  for (let i = 2; i < n; i += 2) {
    const x1 = pts[i - 2]!;
    const y1 = pts[i - 1]!;
    const x2 = pts[i]!;
    const y2 = pts[i + 1]!;
    // Farther than r from the segment's box is farther from the segment:
    // most segments of a page are ruled out without the distance.
    if ((x < x1 - r && x < x2 - r) || (x > x1 + r && x > x2 + r) || (y < y1 - r && y < y2 - r) || (y > y1 + r && y > y2 + r)) continue;
    if (segDist(x, y, x1, y1, x2, y2) <= r) return true;
  }
  return closed && segDist(x, y, pts[n - 2]!, pts[n - 1]!, pts[0]!, pts[1]!) <= r;
}

/** Inside the polygon by the even-odd rule, with a horizontal ray. */
function insidePolygon(pts: readonly number[], x: number, y: number): boolean {
  const n = pts.length - (pts.length % 2);
  let inside = false;
  for (let i = 0, j = n - 2; i < n; j = i, i += 2) {
    const xi = pts[i]!;
    const yi = pts[i + 1]!;
    const xj = pts[j]!;
    const yj = pts[j + 1]!;
    if (yi > y !== yj > y && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

const strokeOf = (o: Shape): number => o.props.size || 4;

/**
 * Whether (x, y) hits the object. Lines and strokes within half their width
 * plus the tolerance; polygons near an edge or inside; boxed types anywhere
 * in their box, hollow or not. A change here is a change of `hitBox` and
 * `formOf` (kept boxes) too.
 */
export function hits(o: Shape, x: number, y: number, tolerance = HIT_TOLERANCE): boolean {
  switch (o.type) {
    case ObjectType.STROKE:
    case ObjectType.LINE:
    case ObjectType.ARROW:
      return nearPolyline(o.props.points, x, y, strokeOf(o) / 2 + tolerance, false);
    case ObjectType.HIGHLIGHT:
      return nearPolyline(o.props.points, x, y, HIGHLIGHT_PX / 2 + tolerance, false);
    case ObjectType.POLYGON: {
      const pts = o.props.points;
      if (nearPolyline(pts, x, y, strokeOf(o) / 2 + tolerance, true)) return true;
      return pts.length >= 6 && insidePolygon(pts, x, y);
    }
    case ObjectType.RECT:
    case ObjectType.ELLIPSE:
    case ObjectType.IMAGE:
    case ObjectType.TEXT: {
      const f = rotatedFrame(o);
      if (!f) return inRect(bounds(o), x, y);
      return inFrame(f, x, y, o.type === ObjectType.TEXT ? 2 : strokeOf(o) / 2 + 2);
    }
    default:
      return false;
  }
}

/**
 * The eraser's test for rectangles and ellipses: hit only near the outline,
 * so that a hollow shape is not erased from inside and a larger shape
 * drawn later around a smaller one does not shield it. Null for other
 * types and for a shape without a box: use `hits`.
 */
export function hitsEdge(o: Shape, x: number, y: number, tolerance = HIT_TOLERANCE): boolean | null {
  if (o.type !== ObjectType.RECT && o.type !== ObjectType.ELLIPSE) return null;
  const f = rotatedFrame(o, true);
  if (!f) return null;
  const r = strokeOf(o) / 2 + tolerance;
  const [fu, fv] = toFrame(f, x, y);
  const u = Math.abs(fu);
  const v = Math.abs(fv);
  const a = f.w / 2;
  const b = f.h / 2;
  if (o.type === ObjectType.RECT) return u <= a + r && v <= b + r && (u >= a - r || v >= b - r);
  if (a > 0 && b > 0) {
    const k = Math.sqrt((u / a) * (u / a) + (v / b) * (v / b));
    return Math.abs(k - 1) * Math.min(a, b) <= r;
  }
  // A flat ellipse is drawn as the segment of its other axis (a point when
  // both are zero): the distance to it, since the radial measure above
  // scales by the zero half-axis and would hit the whole page.
  const du = Math.max(u - a, 0);
  const dv = Math.max(v - b, 0);
  return Math.sqrt(du * du + dv * dv) <= r;
}

/** Whether the point lies in the kept box of slot i, grown by its reach at that tolerance. */
function inGrownBox(k: KeptBoxes, i: number, x: number, y: number, grow: number): boolean {
  const { box } = k;
  const j = i * 4;
  // 0 × an infinite tolerance is NaN, which rules nothing out: still sound.
  const d = k.grows[i]! * grow;
  return !(x < box[j]! - d || x > box[j + 2]! + d || y < box[j + 1]! - d || y > box[j + 3]! + d);
}

/** `hits` for the object of slot i, from the numbers kept for its shape where there are some. */
export function keptHits(k: KeptBoxes, i: number, x: number, y: number, tolerance: number): boolean {
  const f = k.forms;
  const j = i * FORM_SPAN;
  switch (k.form[i]) {
    case FORM_RECT:
      return x >= f[j]! && x <= f[j + 2]! && y >= f[j + 1]! && y <= f[j + 3]!;
    case FORM_FRAME: {
      const dx = x - f[j]!;
      const dy = y - f[j + 1]!;
      const cos = f[j + 2]!;
      const sin = f[j + 3]!;
      return Math.abs(dx * cos + dy * sin) <= f[j + 4]! && Math.abs(-dx * sin + dy * cos) <= f[j + 5]!;
    }
    default:
      return hits(k.of[i]!, x, y, tolerance);
  }
}

// The exact test of a hit test, for the slots the grid gives. One is kept
// for all hit tests (a fresh closure each time costs more than the whole
// search at a miss); a hit test started from inside an accept callback
// gets its own.
class Probe {
  k: KeptBoxes | null = null;
  x = 0;
  y = 0;
  t = 0;
  grow = 0;
  accept: ((o: BObject) => boolean) | undefined = undefined;

  readonly test = (i: number): boolean => {
    const k = this.k!;
    const { x, y, grow } = this;
    if (!inGrownBox(k, i, x, y, grow)) return false;
    return keptHits(k, i, x, y, this.t) && (!this.accept || this.accept(k.of[i]!));
  };
}

const shared = new Probe();
let sharedBusy = false;

/**
 * The highest object in z order that `hits` the point and that `accept`
 * takes, or null. Only the objects whose kept box holds the point are
 * tested exactly, from the top down, and only the slots near the point are
 * read.
 */
export function topAt(
  page: PageState,
  x: number,
  y: number,
  tolerance?: number,
  accept?: (o: BObject) => boolean,
): BObject | null {
  const k = keptBoxes(page);
  const t = tolerance ?? HIT_TOLERANCE;
  // A tolerance below 0 (or NaN) never widens a box; a polygon is still hit inside.
  const grow = t > 0 ? t : 0;
  // Off every box, even grown by more than the slack topSlot adds: the
  // common miss answered before anything is set up.
  const s = (Math.abs(x) + Math.abs(y) + 2 * grow + 1) * 4e-9;
  if (!k.grid.mayMeet(x - grow - s, y - grow - s, x + grow + s, y + grow + s)) return null;
  const own = !sharedBusy;
  const p = own ? shared : new Probe();
  sharedBusy = true;
  p.k = k;
  p.x = x;
  p.y = y;
  p.t = t;
  p.grow = grow;
  p.accept = accept;
  let i: number;
  try {
    i = topSlot(k, x - grow, y - grow, x + grow, y + grow, p.test);
  } finally {
    // Nothing of the page is held past the call.
    p.k = null;
    p.accept = undefined;
    if (own) sharedBusy = false;
  }
  return i < 0 ? null : k.of[i]!;
}

/**
 * `topAt` reading every kept box in turn, without the grid: the measure the
 * grid is held to (benchmarks, tests), with the same answers.
 */
export function topAtScan(
  page: PageState,
  x: number,
  y: number,
  tolerance?: number,
  accept?: (o: BObject) => boolean,
): BObject | null {
  const k = keptBoxes(page);
  const { n, of } = k;
  const t = tolerance ?? HIT_TOLERANCE;
  const grow = t > 0 ? t : 0;
  let top: BObject | null = null;
  // From the last: objects mostly come in z order, so the top hit is found
  // early and those below it are passed over without the exact test.
  for (let i = n - 1; i >= 0; i--) {
    if (!inGrownBox(k, i, x, y, grow)) continue;
    // A hole's empty box lets only a point that is not a number through.
    const o = of[i];
    if (!o) continue;
    // Only an object above the best so far can change the answer.
    if (top && byZ(o, top) <= 0) continue;
    if (hits(o, x, y, t) && (!accept || accept(o))) top = o;
  }
  return top;
}

/** `topAt` testing every object exactly: the answer the kept boxes must give. */
export function topAtExact(
  page: PageState,
  x: number,
  y: number,
  tolerance?: number,
  accept?: (o: BObject) => boolean,
): BObject | null {
  let top: BObject | null = null;
  for (const o of page.objects.values()) {
    if (top && byZ(o, top) <= 0) continue;
    if (hits(o, x, y, tolerance) && (!accept || accept(o))) top = o;
  }
  return top;
}
