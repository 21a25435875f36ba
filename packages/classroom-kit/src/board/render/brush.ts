// The pressure-style brush (brush 2): the core's drawing shape filled as a
// solid body and a tail that fades along a gradient. A live stroke keeps
// the part of its shape the core calls settled and reshapes only the rest.

import { inkShapeOf, type InkShape } from '../pen/front';
import type { BProps } from '../model/types';
import { parseRgb, rgbaString } from './colors';
import { cachedPaths } from './path-cache';
import { FLAT_PX, isCanvas2D, penMinRadiusPx, penOutline, type FillSink } from './pen';

export interface GradientSink extends FillSink {
  fillStyle: unknown;
  createLinearGradient(x0: number, y0: number, x1: number, y1: number): { addColorStop(at: number, color: string): void };
}

// Reshape from this many source points before the settled position, so the
// seam lies where both shapes have already agreed.
const SEAM_BACK = 8;

interface LiveMemo {
  first: number;
  count: number;
  shape: InkShape;
  /** Closed outlines of settled stretches of the body, LIVE_CHUNK points each, with their size and scale. */
  chunks?: { size: number; scale: number; paths: Path2D[]; ends: number[] };
}

// Only strokes being drawn now need a memo; a stroke that ended without
// being dropped is pushed out by newer ones.
const LIVE_MEMOS_MAX = 32;
const liveMemos = new Map<string, LiveMemo>();

function keepMemo(id: string, memo: LiveMemo): void {
  liveMemos.delete(id);
  liveMemos.set(id, memo);
  while (liveMemos.size > LIVE_MEMOS_MAX) liveMemos.delete(liveMemos.keys().next().value!);
}

/** Shape points per cached stretch of a live stroke's outline: long, since each stretch adds two caps to fill. */
export const LIVE_CHUNK = 512;

function samePrefix(memo: LiveMemo, points: ArrayLike<number>): boolean {
  return memo.count <= points.length && points[0] === memo.first;
}

/** Joins the kept head (source index below cut) of prev with the new tail shaped from point i0. */
function splice(prev: InkShape, tail: InkShape, i0: number, cut: number): InkShape {
  let keep = 0;
  while (keep < prev.src.length && prev.src[keep]! < cut) keep++;
  let skip = 0;
  while (skip < tail.src.length && tail.src[skip]! + i0 < cut) skip++;
  const n = keep + tail.src.length - skip;
  const points = new Float32Array(2 * n);
  points.set(prev.points.subarray(0, 2 * keep), 0);
  points.set(tail.points.subarray(2 * skip), 2 * keep);
  const join = (a: Float64Array, b: Float64Array, shift = 0): Float64Array => {
    const head = Math.min(keep, a.length);
    const rest = Math.max(0, b.length - skip);
    const out = new Float64Array(head + rest);
    out.set(a.subarray(0, head));
    for (let i = 0; i < rest; i++) out[head + i] = b[skip + i]! + shift;
    return out;
  };
  const hasTail = tail.tail > skip && tail.tail < tail.src.length;
  return {
    points,
    body: join(prev.body, tail.body),
    taper: join(prev.taper, tail.taper),
    alpha: join(prev.alpha, tail.alpha),
    tail: hasTail ? keep + tail.tail - skip : n,
    src: join(prev.src, tail.src, i0),
    settled: tail.settled > 0 ? tail.settled + i0 : prev.settled,
    stops: hasTail ? tail.stops : new Float64Array(0),
  };
}

/** The shape of a stroke still being drawn, reusing its settled head; keyed by the stroke id. */
export function liveInkShape(id: string, props: BProps): InkShape | null {
  const points = props.points;
  const ink = props.ink;
  const memo = liveMemos.get(id);
  let shape: InkShape | null = null;
  if (memo && ink && ink.length * 2 === points.length && samePrefix(memo, points) && memo.shape.settled > SEAM_BACK) {
    if (memo.count === points.length) return memo.shape;
    const cut = memo.shape.settled;
    const i0 = Math.max(0, Math.floor(cut) - SEAM_BACK);
    const tail = inkShapeOf({ ...props, points: Array.prototype.slice.call(points, 2 * i0) as number[], ink: ink.subarray(i0) });
    if (tail) shape = splice(memo.shape, tail, i0, cut);
  }
  const kept = shape ? memo?.chunks : undefined;
  shape ??= inkShapeOf(props);
  if (shape) keepMemo(id, { first: points[0]!, count: points.length, shape, chunks: kept });
  else liveMemos.delete(id);
  return shape;
}

export const liveMemoCount = (): number => liveMemos.size;

/** Forget a live stroke's kept shape (it ended or was cancelled). */
export function dropLiveShape(id: string): void {
  liveMemos.delete(id);
}

/**
 * The body of a live stroke as one path: the settled stretches come from
 * closed outlines built on earlier frames (they overlap at their shared
 * point and fill as one), only the rest is outlined again.
 */
function liveBodyPath(id: string, shape: InkShape, radii: readonly number[], size: number, scale: number, end: number): Path2D | null {
  const memo = liveMemos.get(id);
  if (!memo || memo.shape !== shape) return null;
  const p = shape.points;
  let c = memo.chunks;
  if (!c || c.size !== size || c.scale !== scale) c = memo.chunks = { size, scale, paths: [], ends: [] };
  // A stretch whose end point moved (the stroke was reshaped) is dropped with every later one.
  let ok = 0;
  while (ok < c.paths.length && (ok + 1) * LIVE_CHUNK <= end && c.ends[2 * ok] === p[2 * (ok + 1) * LIVE_CHUNK] && c.ends[2 * ok + 1] === p[2 * (ok + 1) * LIVE_CHUNK + 1]) ok++;
  c.paths.length = ok;
  c.ends.length = 2 * ok;
  // Only points the next frame keeps: those before the settled position, inside the body.
  let stable = 0;
  while (stable < shape.src.length && shape.src[stable]! < shape.settled) stable++;
  const limit = Math.min(stable - 1, end);
  while ((c.paths.length + 1) * LIVE_CHUNK <= limit) {
    const k = c.paths.length;
    const part = new Path2D();
    penOutline(part, p, radii, scale, k * LIVE_CHUNK, (k + 1) * LIVE_CHUNK + 1, FLAT_PX);
    c.paths.push(part);
    c.ends.push(p[2 * (k + 1) * LIVE_CHUNK]!, p[2 * (k + 1) * LIVE_CHUNK + 1]!);
  }
  const path = new Path2D();
  for (const part of c.paths) path.addPath(part);
  const from = c.paths.length * LIVE_CHUNK;
  if (end + 1 - from >= 1) penOutline(path, p, radii, scale, from, end + 1, FLAT_PX);
  return path;
}

function liveCached(id: string, shape: InkShape, radii: number[], size: number, scale: number, end: number, n: number): Path2D[] | null {
  const body = liveBodyPath(id, shape, radii, size, scale, end);
  if (!body) return null;
  if (end >= n - 1) return [body];
  const tail = new Path2D();
  penOutline(tail, shape.points, radii, scale, end, n, FLAT_PX);
  return [body, tail];
}

let radiiScratch = new Float64Array(0);

/** Paints a brush-2 shape; false when there is none (the caller draws pen version 1). */
export function fillBrush2(ctx: GradientSink, shape: InkShape | null, size: number, scale: number, color: string, liveId?: string): boolean {
  if (!shape || shape.points.length < 2) return false;
  const n = shape.points.length / 2;
  const rgb = shape.stops.length >= 2 ? parseRgb(color) : null;
  const t = shape.tail;
  const whole = !rgb || t <= 0 || t >= n - 1;
  const radii = <T extends number[] | Float64Array>(r: T): T => {
    const floor = penMinRadiusPx(size) / scale;
    // The floor holds after the taper too: a tapered end fades, it never thins to a gap.
    for (let i = 0; i < n; i++) r[i] = Math.max((size / 2) * (shape.body[i] ?? 1) * (shape.taper[i] ?? 1), floor);
    return r;
  };
  // A live stroke keeps its settled stretches; committed shapes keep their
  // whole outlines (the body and the tail are two paths).
  const live = liveId && isCanvas2D(ctx) && typeof Path2D !== 'undefined' ? liveId : null;
  const cached = live
    ? liveCached(live, shape, radii(new Array<number>(n)), size, scale, whole ? n - 1 : t, n)
    : isCanvas2D(ctx)
    ? cachedPaths(shape, shape.points.length, size, scale, whole ? 1 : 2, (sink) => {
        // Only the outlines keep anything of them: one array serves every stroke.
        if (radiiScratch.length < n) radiiScratch = new Float64Array(Math.max(n, 2 * radiiScratch.length));
        const r = radii(radiiScratch);
        if (whole) penOutline(sink(0), shape.points, r, scale, 0, n, FLAT_PX);
        else {
          penOutline(sink(0), shape.points, r, scale, 0, t + 1, FLAT_PX);
          penOutline(sink(1), shape.points, r, scale, t, n, FLAT_PX);
        }
      })
    : null;
  const r = cached ? null : radii(new Array<number>(n));

  const fillPart = (i: number, from: number, to: number): void => {
    if (cached) (ctx as unknown as CanvasRenderingContext2D).fill(cached[i]!, 'nonzero');
    else {
      ctx.beginPath();
      penOutline(ctx, shape.points, r!, scale, from, to);
      ctx.fill('nonzero');
    }
  };
  ctx.fillStyle = color;
  if (whole) {
    fillPart(0, 0, n);
    return true;
  }
  fillPart(0, 0, t + 1);
  const p = shape.points;
  const g = ctx.createLinearGradient(p[2 * t]! * scale, p[2 * t + 1]! * scale, p[2 * n - 2]! * scale, p[2 * n - 1]! * scale);
  for (let i = 0; i + 1 < shape.stops.length; i += 2) {
    g.addColorStop(Math.min(1, Math.max(0, shape.stops[i]!)), rgbaString(rgb!, rgb!.a * shape.stops[i + 1]!));
  }
  ctx.fillStyle = g;
  fillPart(1, t, n);
  return true;
}
