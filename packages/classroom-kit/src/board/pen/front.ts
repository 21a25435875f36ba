// The thin front to the board core's brush: width bytes of the pressure-
// style brush (brush 2) and its drawing shape. Every call answers null
// while the core is not loaded; callers then draw the speed-width pen.

import { currentCoreRuntime } from '../core/current';
import type { CoreRuntime, InkShape } from '../core/runtime';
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

/** The drawing shape of a pressure-style stroke, cached per points array; null without the core. */
export function inkShapeOf(props: BProps): InkShape | null {
  const runtime = runtimeOf();
  if (!runtime) return null;
  const points = props.points;
  const hit = shapes.get(points);
  if (hit && hit.count === points.length && hit.ink === (props.ink ?? null) && hit.runtime === runtime && hit.epoch === runtime.epoch) {
    return hit.shape;
  }
  const ink = strokeInk(props);
  const shape = ink ? (runtime.inkShape(points, ink) ?? null) : null;
  shapes.set(points, { count: points.length, ink: props.ink ?? null, runtime, epoch: runtime.epoch, shape });
  return shape;
}

/** The front as the board engine takes it. */
export const corePen = { penInk, inkForPiece };
