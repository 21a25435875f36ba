// The board model's limits applied to what the kit hands the board core.
// The core clamps the same way on its side; doing it here as well keeps a
// value that an f32 cannot hold (1e300 becomes Infinity) from failing a
// call that the clamped value answers. NaN and infinities are left as they
// are: the core refuses them, as its contract says.

import { COORD_MAX, UINT32_MAX, WIRE_SCALE } from '../model/units';
import type { Writer } from './wire';

/** The largest coordinate the model stores, in board units (about 107 million). */
export const CORE_COORD_MAX = COORD_MAX / WIRE_SCALE;
/** Wire pressure runs 0..1023; the core takes it as 0..1. */
const PRESSURE_MAX = 1;

const clampFinite = (v: number, lo: number, hi: number): number => (v < lo ? lo : v > hi ? hi : v);

/** A coordinate or distance in board units, within ±CORE_COORD_MAX when finite. */
export function coreCoord(v: number): number {
  return Number.isFinite(v) ? clampFinite(v, -CORE_COORD_MAX, CORE_COORD_MAX) : v;
}

/** A stroke size in board units: 0 up to the uint32 range when finite (the core counts a non-finite size as 0). */
export function coreSize(v: number): number {
  return Number.isFinite(v) ? clampFinite(v, 0, UINT32_MAX) : v;
}

/** A pen pressure, 0..1 when finite. */
export function corePressure(v: number): number {
  return Number.isFinite(v) ? clampFinite(v, 0, PRESSURE_MAX) : v;
}

/** A pointer-grid quantum: positive and at most the coordinate limit when finite (0 or less is pass-through). */
export function coreQuantum(v: number): number {
  return Number.isFinite(v) ? Math.min(v, CORE_COORD_MAX) : v;
}

/** x, y pairs as an f32 array, every value within the coordinate limit. */
export function writeCoords(w: Writer, points: ArrayLike<number>): Writer {
  w.u32(points.length);
  for (let i = 0; i < points.length; i++) w.f32(coreCoord(points[i]!));
  return w;
}

/** x, y, t triples as an f64 array, x and y within the coordinate limit. */
export function writeTriples(w: Writer, triples: ArrayLike<number>): Writer {
  w.u32(triples.length);
  for (let i = 0; i < triples.length; i++) w.f64(i % 3 === 2 ? triples[i]! : coreCoord(triples[i]!));
  return w;
}
