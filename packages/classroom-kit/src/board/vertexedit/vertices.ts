// Vertex handles of a shape and the raw move of one of them.

import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { rectOf, type Shape } from '../model/geometry';
import type { BBox, BProps } from '../model/types';
import { MIN_BOX, MIN_RADIUS, REGULAR_TOL } from '../shapeassist/constants';

const norm = (b: BBox): BBox => (b.w >= 0 && b.h >= 0 ? b : rectOf(b.x, b.y, b.x + b.w, b.y + b.h));

/** Box corners top left, top right, bottom right, bottom left. */
export function boxCorners(b: BBox): number[] {
  const r = norm(b);
  return [r.x, r.y, r.x + r.w, r.y, r.x + r.w, r.y + r.h, r.x, r.y + r.h];
}

/** Flat draggable vertices, or null for a shape without any. */
export function vertexHandlesOf(o: Shape): number[] | null {
  const p = o.props.points;
  switch (o.type) {
    case ObjectType.LINE:
    case ObjectType.ARROW:
      return p.length >= 4 ? [p[0]!, p[1]!, p[p.length - 2]!, p[p.length - 1]!] : null;
    case ObjectType.POLYGON:
      return p.length >= 6 ? p.slice(0, p.length - (p.length % 2)) : null;
    case ObjectType.RECT:
    case ObjectType.ELLIPSE:
      return o.props.box && !o.props.rotation ? boxCorners(o.props.box) : null;
    default:
      return null;
  }
}

/** Index of the closest vertex within tol, or −1. */
export function nearestVertex(vs: readonly number[], x: number, y: number, tol: number): number {
  let best = -1;
  let bestD = tol * tol;
  for (let i = 0; 2 * i + 1 < vs.length; i++) {
    const d = (vs[2 * i]! - x) ** 2 + (vs[2 * i + 1]! - y) ** 2;
    if (d <= bestD && (best < 0 || d < bestD)) {
      bestD = d;
      best = i;
    }
  }
  return best;
}

function spreadOk(vals: readonly number[]): boolean {
  const mean = vals.reduce((a, b) => a + b, 0) / vals.length;
  return mean > 0 && vals.every((v) => Math.abs(v - mean) <= REGULAR_TOL * mean);
}

export function centroid(points: readonly number[]): [number, number] {
  const n = Math.floor(points.length / 2);
  let sx = 0;
  let sy = 0;
  for (let i = 0; i < n; i++) {
    sx += points[2 * i]!;
    sy += points[2 * i + 1]!;
  }
  return [sx / n, sy / n];
}

/** At least three vertices, their radii from the centroid and their sides each within 1 % of the mean. */
export function isRegularPolygon(points: readonly number[]): boolean {
  const n = Math.floor(points.length / 2);
  if (n < 3) return false;
  const [cx, cy] = centroid(points);
  const radii: number[] = [];
  const sides: number[] = [];
  for (let i = 0; i < n; i++) {
    const x = points[2 * i]!;
    const y = points[2 * i + 1]!;
    const j = (i + 1) % n;
    radii.push(Math.hypot(x - cx, y - cy));
    sides.push(Math.hypot(points[2 * j]! - x, points[2 * j + 1]! - y));
  }
  return spreadOk(radii) && spreadOk(sides);
}

/** An ellipse with a positive box whose sides differ by at most 1 % of the larger. */
export function isCircle(o: Shape): boolean {
  const b = o.props.box;
  if (o.type !== ObjectType.ELLIPSE || !b) return false;
  const w = Math.abs(b.w);
  const h = Math.abs(b.h);
  return w > 0 && h > 0 && Math.abs(w - h) <= REGULAR_TOL * Math.max(w, h);
}

/** The polygon turned and scaled about its centre so that vertex i lands on (x, y). */
export function turnRegular(points: readonly number[], i: number, x: number, y: number): number[] {
  const [cx, cy] = centroid(points);
  const ax = points[2 * i]! - cx;
  const ay = points[2 * i + 1]! - cy;
  const ra = Math.hypot(ax, ay);
  let bx = x - cx;
  let by = y - cy;
  let rb = Math.hypot(bx, by);
  if (ra === 0) return points.slice();
  if (rb < MIN_RADIUS) {
    // Too close to the centre: the pointer's direction (or the vertex's) at the smallest radius.
    if (rb === 0) {
      bx = ax;
      by = ay;
      rb = ra;
    }
    bx = (bx / rb) * MIN_RADIUS;
    by = (by / rb) * MIN_RADIUS;
    rb = MIN_RADIUS;
  }
  const k = rb / ra;
  const turn = Math.atan2(by, bx) - Math.atan2(ay, ax);
  const cos = Math.cos(turn) * k;
  const sin = Math.sin(turn) * k;
  const out: number[] = [];
  for (let j = 0; 2 * j + 1 < points.length; j++) {
    const dx = points[2 * j]! - cx;
    const dy = points[2 * j + 1]! - cy;
    out.push(cx + dx * cos - dy * sin, cy + dx * sin + dy * cos);
  }
  // The dragged vertex exactly where it was put.
  out[2 * i] = cx + bx;
  out[2 * i + 1] = cy + by;
  return out;
}

/** A side from o towards d kept at least min long, in the drag's direction (else the old one). */
export function atLeast(d: number, min: number, was: number): number {
  if (Math.abs(d) >= min) return d;
  const s = d !== 0 ? Math.sign(d) : was < 0 ? -1 : 1;
  return s * min;
}

/** The new props after moving vertex i to (x, y) with nothing else than regularity kept. */
export function dragVertex(o: Shape, i: number, x: number, y: number, keepRegular: boolean): BProps {
  const p = o.props;
  if ((o.type === ObjectType.RECT || o.type === ObjectType.ELLIPSE) && p.box) {
    const c = boxCorners(p.box);
    const k = ((i % 4) + 4) % 4;
    const opp = (k + 2) % 4;
    const ox = c[2 * opp]!;
    const oy = c[2 * opp + 1]!;
    let dx = atLeast(x - ox, MIN_BOX, c[2 * k]! - ox);
    let dy = atLeast(y - oy, MIN_BOX, c[2 * k + 1]! - oy);
    if (keepRegular && isCircle(o)) {
      const m = Math.max(Math.abs(dx), Math.abs(dy));
      dx = Math.sign(dx) * m;
      dy = Math.sign(dy) * m;
    }
    return { ...p, box: rectOf(ox, oy, ox + dx, oy + dy) };
  }
  if (o.type === ObjectType.POLYGON && keepRegular && isRegularPolygon(p.points)) {
    return { ...p, points: turnRegular(p.points, i, x, y) };
  }
  const points = p.points.slice();
  // A line's second handle is its last point.
  const at = (o.type === ObjectType.LINE || o.type === ObjectType.ARROW) && i === 1 ? points.length / 2 - 1 : i;
  points[2 * at] = x;
  points[2 * at + 1] = y;
  return { ...p, points };
}

/** Same points and box, exactly. */
export function sameGeometry(a: BProps, b: BProps): boolean {
  if (a.points.length !== b.points.length) return false;
  for (let i = 0; i < a.points.length; i++) if (a.points[i] !== b.points[i]) return false;
  const x = a.box;
  const y = b.box;
  if (!x || !y) return !x && !y;
  return x.x === y.x && x.y === y.y && x.w === y.w && x.h === y.h;
}
