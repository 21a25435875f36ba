// The thin front to the board core's brush: width bytes of the pressure-
// style brush (brush 2) and its drawing shape. Every call answers null
// while the core is not loaded; callers then draw the speed-width pen.

import { currentCoreRuntime } from '../core/current';
import type { CoreRuntime, InkShape, ShapeRequest } from '../core/runtime';
import type { BProps } from '../model/types';

export type { InkShape } from '../core/runtime';

type RuntimeOf = () => CoreRuntime | null;

let runtimeOf: RuntimeOf = currentCoreRuntime;

interface Cached {
  count: number;
  ink: Uint8Array | null;
  runtime: CoreRuntime;
  epoch: number;
  shape: InkShape | null;
}

// Keyed by the points array itself: a live stroke that grows is rebuilt
// (its count changes), a committed stroke is shaped once.
let shapes = new WeakMap<readonly number[], Cached>();

/** The runtime the front uses (the page's loaded core unless a test sets one); null restores the page's. */
export function setPenRuntime(of: RuntimeOf | null): void {
  runtimeOf = of ?? currentCoreRuntime;
  shapes = new WeakMap();
}

/** One width byte per point, or null without the core. `times`: one per point, or null. */
export function penInk(points: ArrayLike<number>, times: ArrayLike<number> | null, finished: boolean): Uint8Array | null {
  return runtimeOf()?.penInk(points, times, finished) ?? null;
}

/** The width bytes of a piece cut from a stroke whose bytes are known, or null without the core. */
export function inkForPiece(whole: ArrayLike<number>, ink: Uint8Array, piece: ArrayLike<number>): Uint8Array | null {
  return runtimeOf()?.inkForPiece(whole, ink, piece) ?? null;
}

/** The props' own ink, else ink from the geometry alone (no times), or null without the core. */
export function strokeInk(props: BProps): Uint8Array | null {
  if (!runtimeOf()) return null;
  if (props.ink && props.ink.length > 0) return props.ink;
  return penInk(props.points, null, false);
}

function kept(props: BProps, runtime: CoreRuntime): Cached | undefined {
  const hit = shapes.get(props.points);
  return hit && hit.count === props.points.length && hit.ink === (props.ink ?? null) && hit.runtime === runtime && hit.epoch === runtime.epoch ? hit : undefined;
}

function keep(props: BProps, runtime: CoreRuntime, shape: InkShape | null): void {
  shapes.set(props.points, { count: props.points.length, ink: props.ink ?? null, runtime, epoch: runtime.epoch, shape });
}

/** The drawing shape of a pressure-style stroke, cached per points array; null without the core. */
export function inkShapeOf(props: BProps): InkShape | null {
  const runtime = runtimeOf();
  if (!runtime) return null;
  const hit = kept(props, runtime);
  if (hit) return hit.shape;
  const ink = strokeInk(props);
  const shape = ink ? (runtime.inkShape(props.points, ink) ?? null) : null;
  keep(props, runtime, shape);
  return shape;
}

/** Whether inkShapeOf would answer from its cache (true without the core: it answers null at once). */
export function hasInkShape(props: BProps): boolean {
  const runtime = runtimeOf();
  return !runtime || kept(props, runtime) !== undefined;
}

/**
 * Shapes every stroke of the list whose shape is not kept yet in one call
 * of the core and keeps them, each exactly what inkShapeOf would have
 * made: a paint asks this before it draws, so that drawing each stroke is a
 * lookup. When the call fails nothing is kept, and the strokes are shaped
 * one by one as they are drawn.
 */
export function prefetchInkShapes(list: Iterable<BProps>): void {
  const runtime = runtimeOf();
  if (!runtime) return;
  const todo: BProps[] = [];
  const items: ShapeRequest[] = [];
  for (const props of list) {
    if (kept(props, runtime)) continue;
    todo.push(props);
    items.push({ points: props.points, ink: props.ink && props.ink.length > 0 ? props.ink : null });
  }
  if (items.length === 0) return;
  const epoch = runtime.epoch;
  const got = runtime.inkShapes(items);
  if (!got || runtime.epoch !== epoch) return;
  for (let k = 0; k < todo.length; k++) keep(todo[k]!, runtime, got[k] ?? null);
}

/** The front as the board engine takes it. */
export const corePen = { penInk, inkForPiece };
