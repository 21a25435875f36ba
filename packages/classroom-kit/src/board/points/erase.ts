// The partial eraser: what is left of a stroke outside a circle.

import { strokeLength } from './stroke';

/** Erased remnants shorter than this (units) are dropped. */
export const ERASE_MIN_PIECE = 1;

/**
 * The parameter interval of segment a→b inside the circle, clipped to
 * [0, 1], or null when the segment does not cross it (a tangent touch is no
 * crossing; a zero-length segment is inside when its point is).
 */
function inside(ax: number, ay: number, bx: number, by: number, cx: number, cy: number, r: number): [number, number] | null {
  const dx = bx - ax;
  const dy = by - ay;
  const fx = ax - cx;
  const fy = ay - cy;
  const a = dx * dx + dy * dy;
  const c = fx * fx + fy * fy - r * r;
  if (a === 0) return c < 0 ? [0, 1] : null;
  const b = 2 * (fx * dx + fy * dy);
  const disc = b * b - 4 * a * c;
  if (disc <= 0) return null;
  const s = Math.sqrt(disc);
  const t0 = Math.max(0, (-b - s) / (2 * a));
  const t1 = Math.min(1, (-b + s) / (2 * a));
  return t0 < t1 || (t0 === t1 && c < 0) ? [t0, t1] : null;
}

/**
 * The pieces of the stroke left outside the circle (each at least two
 * points and ERASE_MIN_PIECE long), an empty list when all of it is erased,
 * or null when the circle meets no segment.
 */
export function eraseByCircle(points: readonly number[], cx: number, cy: number, r: number): number[][] | null {
  const n = Math.floor(points.length / 2);
  if (n === 0) return null;
  if (n === 1) {
    const dx = points[0]! - cx;
    const dy = points[1]! - cy;
    return dx * dx + dy * dy < r * r ? [] : null;
  }
  const pieces: number[][] = [];
  let cur: number[] = [];
  let touched = false;
  const close = () => {
    if (cur.length >= 4) pieces.push(cur);
    cur = [];
  };
  let ax = points[0]!;
  let ay = points[1]!;
  const startInside = (ax - cx) ** 2 + (ay - cy) ** 2 < r * r;
  if (!startInside) cur.push(ax, ay);
  for (let i = 1; i < n; i++) {
    const bx = points[i * 2]!;
    const by = points[i * 2 + 1]!;
    const hit = inside(ax, ay, bx, by, cx, cy, r);
    if (!hit) {
      cur.push(bx, by);
    } else {
      touched = true;
      const [t0, t1] = hit;
      if (t0 > 0) {
        cur.push(ax + (bx - ax) * t0, ay + (by - ay) * t0);
        close();
      } else close();
      if (t1 < 1) cur.push(ax + (bx - ax) * t1, ay + (by - ay) * t1, bx, by);
    }
    ax = bx;
    ay = by;
  }
  if (!touched) return startInside ? [] : null;
  close();
  return pieces.filter((p) => strokeLength(p) >= ERASE_MIN_PIECE);
}
