// The speed-width pen (version 1): radii from the spacing of the samples,
// tapered ends, and the closed outline that is filled. Every machine runs
// the same radii, so strokes look alike everywhere.

import { JOIN_LOOK, PEN_EASE, PEN_FAST_PER_SIZE, PEN_MIN_FRAC, PEN_MIN_R_PX, PEN_TAPER, PEN_THIN } from './constants';

type Pts = ArrayLike<number>;

/** Radius per point in board units, for a stroke of size S. */
export function strokeRadii(points: Pts, size: number): number[] {
  const n = Math.floor(points.length / 2);
  const r = size / 2;
  const fast = Math.max(1, PEN_FAST_PER_SIZE * size);
  let p = 0.7;
  const out: number[] = new Array<number>(n);
  for (let i = 0; i < n; i++) {
    let d = 0;
    if (i > 0) {
      const dx = points[2 * i]! - points[2 * i - 2]!;
      const dy = points[2 * i + 1]! - points[2 * i - 1]!;
      d = Math.sqrt(dx * dx + dy * dy);
    }
    const target = 1 - Math.min(1, d / fast);
    p += (target - p) * PEN_EASE;
    out[i] = r * (PEN_THIN + (1 - PEN_THIN) * p);
  }
  const taper = Math.min(PEN_TAPER, Math.floor((n - 1) / 2));
  for (let i = 0; i < taper; i++) {
    const k = 0.35 + (0.65 * (i + 1)) / (taper + 1);
    out[i]! *= k;
    out[n - 1 - i]! *= k;
  }
  return out;
}

/** Whether point i turns by more than 120° within its own radius. */
export function sharpTurn(points: Pts, radius: number, i: number): boolean {
  const n = Math.floor(points.length / 2);
  if (i <= 0 || i >= n - 1) return false;
  const x = points[2 * i]!;
  const y = points[2 * i + 1]!;
  const r2 = radius * radius;
  let a = i - 1;
  while (a > 0 && i - a < JOIN_LOOK) {
    const dx = points[2 * a]! - x;
    const dy = points[2 * a + 1]! - y;
    if (dx * dx + dy * dy >= r2) break;
    a--;
  }
  let b = i + 1;
  while (b < n - 1 && b - i < JOIN_LOOK) {
    const dx = points[2 * b]! - x;
    const dy = points[2 * b + 1]! - y;
    if (dx * dx + dy * dy >= r2) break;
    b++;
  }
  const ix = x - points[2 * a]!;
  const iy = y - points[2 * a + 1]!;
  const ox = points[2 * b]! - x;
  const oy = points[2 * b + 1]! - y;
  const d = ix * ox + iy * oy;
  return d < 0 && 4 * d * d > (ix * ix + iy * iy) * (ox * ox + oy * oy);
}

export const penMinRadiusPx = (size: number): number => Math.max(PEN_MIN_R_PX, PEN_MIN_FRAC * size);

/** The part of a 2D context the outline needs. */
export interface PathSink {
  moveTo(x: number, y: number): void;
  lineTo(x: number, y: number): void;
  quadraticCurveTo(cx: number, cy: number, x: number, y: number): void;
  arc(x: number, y: number, r: number, a0: number, a1: number, anticlockwise?: boolean): void;
  closePath(): void;
}

// Scratch edges, grown as needed: the outline runs for every stroke of a repaint.
let scratch = new Float64Array(0);

/** Adds the closed outline of a stroke (board points and radii) to the current path, in canvas px. */
export function penOutline(ctx: PathSink, points: Pts, radii: ArrayLike<number>, scale: number, from = 0, to = Math.floor(points.length / 2)): void {
  const n = to - from;
  if (n <= 0) return;
  const p0 = 2 * from;
  if (n === 1) {
    const x = points[p0]! * scale;
    const y = points[p0 + 1]! * scale;
    const r = Math.max(0.5, radii[from]! * scale);
    ctx.moveTo(x + r, y);
    ctx.arc(x, y, r, 0, Math.PI * 2);
    return;
  }
  if (scratch.length < 5 * n) scratch = new Float64Array(Math.max(5 * n, 2 * scratch.length));
  const lx = scratch.subarray(0, n);
  const ly = scratch.subarray(n, 2 * n);
  const rx = scratch.subarray(2 * n, 3 * n);
  const ry = scratch.subarray(3 * n, 4 * n);
  const ang = scratch.subarray(4 * n, 5 * n);
  let nx = 0;
  let ny = -1;
  for (let i = 0; i < n; i++) {
    const a = p0 + 2 * (i > 0 ? i - 1 : 0);
    const b = p0 + 2 * (i < n - 1 ? i + 1 : n - 1);
    const dx = (points[b]! - points[a]!) * scale;
    const dy = (points[b + 1]! - points[a + 1]!) * scale;
    const L = Math.sqrt(dx * dx + dy * dy);
    if (L > 0) {
      nx = -dy / L;
      ny = dx / L;
    }
    ang[i] = Math.atan2(ny, nx) - Math.PI / 2;
    const r = radii[from + i]! * scale;
    const x = points[p0 + 2 * i]! * scale;
    const y = points[p0 + 2 * i + 1]! * scale;
    lx[i] = x + nx * r;
    ly[i] = y + ny * r;
    rx[i] = x - nx * r;
    ry[i] = y - ny * r;
  }
  // Turns are judged on the board points, with the radius in board units.
  const whole = from === 0 && to === Math.floor(points.length / 2);
  const sharpPts: Pts = whole ? points : (Array.prototype.slice.call(points, 2 * from, 2 * to) as number[]);
  ctx.moveTo(lx[0]!, ly[0]!);
  for (let i = 1; i <= n - 2; i++) {
    const mx = (lx[i]! + lx[i + 1]!) / 2;
    const my = (ly[i]! + ly[i + 1]!) / 2;
    if (sharpTurn(sharpPts, radii[from + i]!, i)) {
      ctx.lineTo(lx[i]!, ly[i]!);
      const a0 = ang[i]! + Math.PI / 2;
      ctx.arc(points[p0 + 2 * i]! * scale, points[p0 + 2 * i + 1]! * scale, radii[from + i]! * scale, a0, a0 - 2 * Math.PI, true);
      ctx.lineTo(mx, my);
    } else {
      ctx.quadraticCurveTo(lx[i]!, ly[i]!, mx, my);
    }
  }
  const e = n - 1;
  const ex = points[p0 + 2 * e]! * scale;
  const ey = points[p0 + 2 * e + 1]! * scale;
  ctx.lineTo(lx[e]!, ly[e]!);
  ctx.arc(ex, ey, radii[from + e]! * scale, ang[e]! + Math.PI / 2, ang[e]! - Math.PI / 2, true);
  for (let i = n - 2; i >= 1; i--) {
    ctx.quadraticCurveTo(rx[i]!, ry[i]!, (rx[i]! + rx[i - 1]!) / 2, (ry[i]! + ry[i - 1]!) / 2);
  }
  ctx.lineTo(rx[0]!, ry[0]!);
  ctx.arc(points[p0]! * scale, points[p0 + 1]! * scale, radii[from]! * scale, ang[0]! - Math.PI / 2, ang[0]! + Math.PI / 2, true);
  ctx.closePath();
}

/** The board core's outline for brush 1: flat polygon in board units, or null. */
export type CoreOutline = (brush: number, size: number, points: ArrayLike<number>) => ArrayLike<number> | null | undefined;

let coreOutline: CoreOutline | null = null;
let outlines = new WeakMap<object, { count: number; size: number; poly: ArrayLike<number> | null }>();

/** Installed by the core loader; null removes it. */
export function setCoreOutline(fn: CoreOutline | null): void {
  coreOutline = fn;
  outlines = new WeakMap();
}

/** The core's polygon for the points, cached until the point count or the size changes. */
export function coreOutlineOf(points: ArrayLike<number>, size: number): ArrayLike<number> | null {
  if (!coreOutline) return null;
  const key = points as unknown as object;
  const hit = outlines.get(key);
  if (hit && hit.count === points.length && hit.size === size) return hit.poly;
  const poly = coreOutline(1, size, points) ?? null;
  outlines.set(key, { count: points.length, size, poly: poly && poly.length >= 6 ? poly : null });
  return outlines.get(key)!.poly;
}

export interface FillSink extends PathSink {
  beginPath(): void;
  fill(rule?: CanvasFillRule): void;
}

/** Adds a version-1 pen stroke's outline to the path: floored radii, else the core's polygon, else the kit outline. */
export function penV1Path(ctx: PathSink, points: ArrayLike<number>, size: number, scale: number): void {
  const radii = strokeRadii(points, size);
  const floor = penMinRadiusPx(size) / scale;
  let low = false;
  for (const r of radii) if (r < floor) low = true;
  if (low) {
    for (let i = 0; i < radii.length; i++) radii[i] = Math.max(radii[i]!, floor);
    penOutline(ctx, points, radii, scale);
    return;
  }
  const poly = coreOutlineOf(points, size);
  if (poly) {
    ctx.moveTo(poly[0]! * scale, poly[1]! * scale);
    for (let i = 2; i + 1 < poly.length; i += 2) ctx.lineTo(poly[i]! * scale, poly[i + 1]! * scale);
    ctx.closePath();
  } else {
    penOutline(ctx, points, radii, scale);
  }
}

export function fillPenV1(ctx: FillSink, points: ArrayLike<number>, size: number, scale: number): void {
  ctx.beginPath();
  penV1Path(ctx, points, size, scale);
  ctx.fill('nonzero');
}
