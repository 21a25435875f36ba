// The pressure-style brush (brush 2): the core's drawing shape filled as a
// solid body and a tail that fades along a gradient. A live stroke keeps
// the part of its shape the core calls settled and reshapes only the rest.

import { inkShapeOf, type InkShape } from '../pen/front';
import type { BProps } from '../model/types';
import { parseRgb, rgbaString } from './colors';
import { penMinRadiusPx, penOutline, type FillSink } from './pen';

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
}

const liveMemos = new Map<string, LiveMemo>();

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
  const join = <T>(a: readonly T[], b: readonly T[]): T[] => a.slice(0, keep).concat(b.slice(skip));
  const hasTail = tail.tail > skip && tail.tail < tail.src.length;
  return {
    points,
    body: join(prev.body, tail.body),
    taper: join(prev.taper, tail.taper),
    alpha: join(prev.alpha, tail.alpha),
    tail: hasTail ? keep + tail.tail - skip : n,
    src: join(prev.src, tail.src.map((s) => s + i0)),
    settled: tail.settled > 0 ? tail.settled + i0 : prev.settled,
    stops: hasTail ? tail.stops : [],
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
  shape ??= inkShapeOf(props);
  if (shape) liveMemos.set(id, { first: points[0]!, count: points.length, shape });
  else liveMemos.delete(id);
  return shape;
}

/** Forget a live stroke's kept shape (it ended or was cancelled). */
export function dropLiveShape(id: string): void {
  liveMemos.delete(id);
}

export const liveShapeCount = (): number => liveMemos.size;

/** Paints a brush-2 shape; false when there is none (the caller draws pen version 1). */
export function fillBrush2(ctx: GradientSink, shape: InkShape | null, size: number, scale: number, color: string): boolean {
  if (!shape || shape.points.length < 2) return false;
  const n = shape.points.length / 2;
  const floor = penMinRadiusPx(size) / scale;
  const radii = new Array<number>(n);
  for (let i = 0; i < n; i++) radii[i] = Math.max((size / 2) * (shape.body[i] ?? 1), floor) * (shape.taper[i] ?? 1);
  const rgb = shape.stops.length >= 2 ? parseRgb(color) : null;
  const t = shape.tail;
  ctx.fillStyle = color;
  if (!rgb || t <= 0 || t >= n - 1) {
    ctx.beginPath();
    penOutline(ctx, shape.points, radii, scale);
    ctx.fill('nonzero');
    return true;
  }
  ctx.beginPath();
  penOutline(ctx, shape.points, radii, scale, 0, t + 1);
  ctx.fill('nonzero');
  const p = shape.points;
  const g = ctx.createLinearGradient(p[2 * t]! * scale, p[2 * t + 1]! * scale, p[2 * n - 2]! * scale, p[2 * n - 1]! * scale);
  for (let i = 0; i + 1 < shape.stops.length; i += 2) {
    g.addColorStop(Math.min(1, Math.max(0, shape.stops[i]!)), rgbaString(rgb, rgb.a * shape.stops[i + 1]!));
  }
  ctx.fillStyle = g;
  ctx.beginPath();
  penOutline(ctx, shape.points, radii, scale, t, n);
  ctx.fill('nonzero');
  return true;
}
