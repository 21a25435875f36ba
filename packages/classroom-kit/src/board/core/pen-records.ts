// The pen ops' requests and replies: the drawing shape of one stroke
// (PEN_SHAPE) and of many in one call (PEN_SHAPES), read where the reply
// lies in the core's memory.

import type { MemWriter } from './memory';
import { recordBytes } from './memory';
import type { Reader } from './wire';

export interface InkShape {
  points: Float32Array;
  body: number[];
  taper: number[];
  alpha: number[];
  tail: number;
  src: number[];
  settled: number;
  stops: number[];
}

/** A stroke to shape: its points and its ink, or null for the ink of its points alone. */
export interface ShapeRequest {
  points: ArrayLike<number>;
  ink: Uint8Array | null;
}

/** A PEN_SHAPES item that failed, in place of its length. */
const NO_SHAPE = 0xffffffff;

export function shapesRequestBytes(items: readonly ShapeRequest[]): number {
  let n = 4;
  for (const it of items) n += recordBytes.coords(it.points.length) + 1 + (it.ink ? recordBytes.blob(it.ink.length) : 0);
  return n;
}

export function writeShapesRequest(w: MemWriter, items: readonly ShapeRequest[]): void {
  w.u32(items.length);
  for (const it of items) {
    w.coords(it.points).bool(it.ink !== null);
    if (it.ink) w.blob(it.ink);
  }
}

/** One PEN_SHAPE reply; `points` when the caller has read them already, else read as a copy of their own. */
export function readShape(r: Reader, points?: Float32Array): InkShape {
  return {
    points: points ?? r.f32a(),
    body: r.f64s(),
    taper: r.f64s(),
    alpha: r.f64s(),
    tail: r.u32(),
    src: r.f64s(),
    settled: r.f64(),
    stops: r.f64s(),
  };
}

/**
 * The shapes of a PEN_SHAPES reply of `count` strokes, undefined where a
 * stroke has none. The points of all of them share one array (one
 * allocation for the paint), each stroke a view of its own stretch. A
 * reply that does not add up throws, as a short one does.
 */
export function readShapes(r: Reader, count: number): (InkShape | undefined)[] {
  if (r.u32() !== count) throw new RangeError('board-core: PEN_SHAPES trả sai số nét');
  const start = r.offset;
  let values = 0;
  for (let k = 0; k < count; k++) {
    const len = r.u32();
    if (len === NO_SHAPE) continue;
    const end = r.offset + len;
    values += r.peekU32();
    r.skip(len);
    if (r.offset !== end) throw new RangeError('board-core: PEN_SHAPES lệch độ dài');
  }
  const pool = new Float32Array(values);
  r.seek(start);
  const out = new Array<InkShape | undefined>(count);
  let at = 0;
  for (let k = 0; k < count; k++) {
    const len = r.u32();
    if (len === NO_SHAPE) {
      out[k] = undefined;
      continue;
    }
    const end = r.offset + len;
    const n = r.copyF32s(pool, at);
    out[k] = readShape(r, pool.subarray(at, at + n));
    at += n;
    if (r.offset !== end) throw new RangeError('board-core: PEN_SHAPES lệch độ dài');
  }
  return out;
}
