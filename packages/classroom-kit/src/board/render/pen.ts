// The speed-width pen (version 1): radii from the spacing of the samples,
// tapered ends, and the closed outline that is filled. Every machine runs
// the same radii, so strokes look alike everywhere.

import { JOIN_LOOK, PEN_EASE, PEN_FAST_PER_SIZE, PEN_MIN_FRAC, PEN_MIN_R_PX, PEN_TAPER, PEN_THIN } from './constants';
import { cachedPaths, clearPathCache } from './path-cache';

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
  return sharpTurnIn(points, 0, Math.floor(points.length / 2), radius, i);
}

/** sharpTurn as if the points were only those from lo to hi (exclusive): i is an index of the whole list. */
function sharpTurnIn(points: Pts, lo: number, hi: number, radius: number, i: number): boolean {
  if (i <= lo || i >= hi - 1) return false;
  const x = points[2 * i]!;
  const y = points[2 * i + 1]!;
  const r2 = radius * radius;
  let a = i - 1;
  while (a > lo && i - a < JOIN_LOOK) {
    const dx = points[2 * a]! - x;
    const dy = points[2 * a + 1]! - y;
    if (dx * dx + dy * dy >= r2) break;
    a--;
  }
  let b = i + 1;
  while (b < hi - 1 && b - i < JOIN_LOOK) {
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
/** Most chord ends one merged line stands for. */
const CHORD_RUN = 24;

/**
 * Adds the closed outline of a stroke (board points and radii) to the
 * current path, in canvas px. Both edges start and end with a straight half
 * segment, so the first and last bends are the same curve on either side.
 *
 * With `flat` (canvas px), an edge curve that bends less than that from its
 * chord is drawn as the chord: dense strokes rasterise far faster, and the
 * shape moves by less than a quarter device pixel at the largest zoom.
 */
export function penOutline(ctx: PathSink, points: Pts, radii: ArrayLike<number>, scale: number, from = 0, to = Math.floor(points.length / 2), flat = 0): void {
  const n = to - from;
  if (n <= 0) return;
  // A sharp turn splits the outline into strokes that meet there, each with
  // its round cap: one outline bent back on itself crosses its own edges
  // and the fill leaves gaps where they cross.
  if (n > 2) {
    let start = from;
    for (let i = from + 1; i <= to - 2; i++) {
      if (!sharpTurnIn(points, from, to, radii[i]!, i)) continue;
      outlineRun(ctx, points, radii, scale, start, i + 1, flat);
      start = i;
    }
    if (start > from) {
      outlineRun(ctx, points, radii, scale, start, to, flat);
      return;
    }
  }
  outlineRun(ctx, points, radii, scale, from, to, flat);
}

/**
 * The path commands of one outline: nearly straight curves become chords,
 * and runs of chords on one line (within half the tolerance) one line. One
 * of these serves every outline, so drawing allocates nothing.
 */
class EdgeWriter {
  private ctx: PathSink = null as unknown as PathSink;
  private flat2 = 0;
  private near2 = 0;
  // The current point of the curves, the last point drawn to, and the chord ends since then that one line may replace.
  private cx = 0;
  private cy = 0;
  private ax = 0;
  private ay = 0;
  private k = 0;
  private readonly qx = new Float64Array(CHORD_RUN);
  private readonly qy = new Float64Array(CHORD_RUN);

  begin(ctx: PathSink, flat: number, x: number, y: number): void {
    this.ctx = ctx;
    this.flat2 = flat * flat;
    this.near2 = (flat / 2) * (flat / 2);
    this.cx = this.ax = x;
    this.cy = this.ay = y;
    this.k = 0;
    ctx.moveTo(x, y);
  }

  /** Sets the curves' current point without drawing. */
  at(x: number, y: number): void {
    this.cx = x;
    this.cy = y;
  }

  private flush(): void {
    const k = this.k;
    if (k === 0) return;
    this.ax = this.qx[k - 1]!;
    this.ay = this.qy[k - 1]!;
    this.ctx.lineTo(this.ax, this.ay);
    this.k = 0;
  }

  private chord(x: number, y: number): void {
    const k = this.k;
    if (k > 0) {
      let fits = k < CHORD_RUN;
      const ax = this.ax;
      const ay = this.ay;
      const dx = x - ax;
      const dy = y - ay;
      const len2 = dx * dx + dy * dy;
      for (let j = 0; fits && j < k; j++) {
        const ux = this.qx[j]! - ax;
        const uy = this.qy[j]! - ay;
        const t = len2 > 0 ? Math.min(1, Math.max(0, (ux * dx + uy * dy) / len2)) : 0;
        const ex = ux - t * dx;
        const ey = uy - t * dy;
        if (ex * ex + ey * ey > this.near2) fits = false;
      }
      if (!fits) this.flush();
    }
    this.qx[this.k] = x;
    this.qy[this.k] = y;
    this.k++;
  }

  lineTo(x: number, y: number): void {
    this.flush();
    this.ctx.lineTo(x, y);
    this.ax = x;
    this.ay = y;
  }

  curve(cqx: number, cqy: number, ex: number, ey: number): void {
    const dx = cqx - (this.cx + ex) / 2;
    const dy = cqy - (this.cy + ey) / 2;
    if (dx * dx + dy * dy < this.flat2) this.chord(ex, ey);
    else {
      this.flush();
      this.ctx.quadraticCurveTo(cqx, cqy, ex, ey);
      this.ax = ex;
      this.ay = ey;
    }
    this.cx = ex;
    this.cy = ey;
  }

  arc(x: number, y: number, r: number, a0: number, a1: number): void {
    this.flush();
    this.ctx.arc(x, y, r, a0, a1, true);
    this.ax = x + r * Math.cos(a1);
    this.ay = y + r * Math.sin(a1);
  }
}

const edges = new EdgeWriter();

/** One outline without sharp turns: both edges as curves through the midpoints, round caps at the ends. */
function outlineRun(ctx: PathSink, points: Pts, radii: ArrayLike<number>, scale: number, from: number, to: number, flat: number): void {
  const n = to - from;
  const p0 = 2 * from;
  if (n === 1) {
    const x = points[p0]! * scale;
    const y = points[p0 + 1]! * scale;
    const r = Math.max(0.5, radii[from]! * scale);
    ctx.moveTo(x + r, y);
    ctx.arc(x, y, r, 0, Math.PI * 2);
    return;
  }
  if (scratch.length < 4 * n) scratch = new Float64Array(Math.max(4 * n, 2 * scratch.length));
  const lx = scratch.subarray(0, n);
  const ly = scratch.subarray(n, 2 * n);
  const rx = scratch.subarray(2 * n, 3 * n);
  const ry = scratch.subarray(3 * n, 4 * n);
  // Only the two ends need the direction angle of their normal.
  let nx = 0;
  let ny = -1;
  let angFirst = 0;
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
    if (i === 0) angFirst = Math.atan2(ny, nx) - Math.PI / 2;
    const r = radii[from + i]! * scale;
    const x = points[p0 + 2 * i]! * scale;
    const y = points[p0 + 2 * i + 1]! * scale;
    lx[i] = x + nx * r;
    ly[i] = y + ny * r;
    rx[i] = x - nx * r;
    ry[i] = y - ny * r;
  }
  const angLast = Math.atan2(ny, nx) - Math.PI / 2;
  // With a tolerance, half of it goes to drawing nearly straight curves as
  // chords (four times a curve's deviation from its chord, squared, against
  // it) and half to merging runs of chords that lie on one line: the dense
  // centre lines of brush strokes have a point every half pixel.
  const w = edges;
  w.begin(ctx, flat, lx[0]!, ly[0]!);
  if (n > 2) {
    const mx = (lx[0]! + lx[1]!) / 2;
    const my = (ly[0]! + ly[1]!) / 2;
    w.at(mx, my);
    w.lineTo(mx, my);
  }
  for (let i = 1; i <= n - 2; i++) w.curve(lx[i]!, ly[i]!, (lx[i]! + lx[i + 1]!) / 2, (ly[i]! + ly[i + 1]!) / 2);
  const e = n - 1;
  const ex = points[p0 + 2 * e]! * scale;
  const ey = points[p0 + 2 * e + 1]! * scale;
  w.lineTo(lx[e]!, ly[e]!);
  w.arc(ex, ey, radii[from + e]! * scale, angLast + Math.PI / 2, angLast - Math.PI / 2);
  w.at(rx[e]!, ry[e]!);
  if (n > 2) {
    const mx = (rx[e]! + rx[e - 1]!) / 2;
    const my = (ry[e]! + ry[e - 1]!) / 2;
    w.at(mx, my);
    w.lineTo(mx, my);
  }
  for (let i = n - 2; i >= 1; i--) w.curve(rx[i]!, ry[i]!, (rx[i]! + rx[i - 1]!) / 2, (ry[i]! + ry[i - 1]!) / 2);
  w.lineTo(rx[0]!, ry[0]!);
  w.arc(points[p0]! * scale, points[p0 + 1]! * scale, radii[from]! * scale, angFirst - Math.PI / 2, angFirst + Math.PI / 2);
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
  clearPathCache();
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
/** A quarter device pixel at the largest zoom (4), in canvas px at fit: the flattening tolerance of kept outlines. */
export const FLAT_PX = 0.25 / 4;

export function penV1Path(ctx: PathSink, points: ArrayLike<number>, size: number, scale: number, flat = 0): void {
  const radii = strokeRadii(points, size);
  const floor = penMinRadiusPx(size) / scale;
  let low = false;
  for (const r of radii) if (r < floor) low = true;
  if (low) {
    for (let i = 0; i < radii.length; i++) radii[i] = Math.max(radii[i]!, floor);
    penOutline(ctx, points, radii, scale, 0, radii.length, flat);
    return;
  }
  const poly = coreOutlineOf(points, size);
  if (poly) {
    ctx.moveTo(poly[0]! * scale, poly[1]! * scale);
    for (let i = 2; i + 1 < poly.length; i += 2) ctx.lineTo(poly[i]! * scale, poly[i + 1]! * scale);
    ctx.closePath();
  } else {
    penOutline(ctx, points, radii, scale, 0, radii.length, flat);
  }
}

/** A real 2D context (the path structure tests record into plain objects). */
export const isCanvas2D = (ctx: object): boolean => 'canvas' in ctx;

/** Fills a committed pen stroke; its outline is built once per size and scale and kept. */
export function fillPenV1(ctx: FillSink, points: ArrayLike<number>, size: number, scale: number): void {
  const cached = isCanvas2D(ctx) ? cachedPaths(points as unknown as object, points.length, size, scale, 1, (sink) => penV1Path(sink(0), points, size, scale, FLAT_PX)) : null;
  if (cached) {
    (ctx as CanvasRenderingContext2D).fill(cached[0]!, 'nonzero');
    return;
  }
  ctx.beginPath();
  penV1Path(ctx, points, size, scale);
  ctx.fill('nonzero');
}
