// The pen ops' requests and replies: the drawing shape of one stroke
// (PEN_SHAPE) and of many in one call (PEN_SHAPES), read where the reply
// lies in the core's memory.

import type { MemWriter } from './memory';
import { recordBytes } from './memory';
import type { Reader } from './wire';

export interface InkShape {
  points: Float32Array;
  body: Float64Array;
  taper: Float64Array;
  alpha: Float64Array;
  tail: number;
  src: Float64Array;
  settled: number;
  stops: Float64Array;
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

/** One PEN_SHAPE reply, every list an array of its own. */
export function readShape(r: Reader): InkShape {
  return {
    points: r.f32a(),
    body: r.f64a(),
    taper: r.f64a(),
    alpha: r.f64a(),
    tail: r.u32(),
    src: r.f64a(),
    settled: r.f64(),
    stops: r.f64a(),
  };
}

/**
 * The shapes of a PEN_SHAPES reply of `count` strokes, undefined where a
 * stroke has none. The lists of all of them share two arrays (points in
 * one, the rest in the other: two allocations for the paint, each list
 * copied at once), each list a view of its own stretch. A reply that does
 * not add up throws, as a short one does.
 */
export function readShapes(r: Reader, count: number): (InkShape | undefined)[] {
  if (r.u32() !== count) throw new RangeError('board-core: PEN_SHAPES trả sai số nét');
  const start = r.offset;
  let points = 0;
  // No more f64 values than eighths of the records' bytes.
  let values = 0;
  for (let k = 0; k < count; k++) {
    const len = r.u32();
    if (len === NO_SHAPE) continue;
    const end = r.offset + len;
    points += r.peekU32();
    values += len >>> 3;
    r.skip(len);
    if (r.offset !== end) throw new RangeError('board-core: PEN_SHAPES lệch độ dài');
  }
  const pool = new Float32Array(points);
  const lists = new Float64Array(values);
  const listBytes = new Uint8Array(lists.buffer);
  r.seek(start);
  const out = new Array<InkShape | undefined>(count);
  let at = 0;
  let v = 0;
  const list = (): Float64Array => {
    const n = r.copyF64s(listBytes, v);
    v += n;
    return lists.subarray(v - n, v);
  };
  for (let k = 0; k < count; k++) {
    const len = r.u32();
    if (len === NO_SHAPE) {
      out[k] = undefined;
      continue;
    }
    const end = r.offset + len;
    const n = r.copyF32s(pool, at);
    const shapePoints = pool.subarray(at, at + n);
    at += n;
    const body = list();
    const taper = list();
    const alpha = list();
    const tail = r.u32();
    const src = list();
    const settled = r.f64();
    out[k] = { points: shapePoints, body, taper, alpha, tail, src, settled, stops: list() };
    if (r.offset !== end) throw new RangeError('board-core: PEN_SHAPES lệch độ dài');
  }
  return out;
}
