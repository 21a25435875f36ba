// The integer object transform of TransformObjects, on the wire form the
// server stores (delta-coded tenths, ppm, cdeg). Every client computes the
// same integers, so nothing here touches floating point: all products go
// through BigInt, which is exact however large the operands. It is written
// apart from the kit's transform on purpose: the golden table
// tests/golden/page-fold.json, not shared code, keeps the two in step.

import { clone, create } from '@bufbuild/protobuf';
import {
  BoxSchema,
  ObjectPropsSchema,
  ObjectType,
  type ObjectProps,
  type TransformObjects,
} from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';

export interface IntXf {
  /** Matrix in ppm: x' = a·x + c·y + e, y' = b·x + d·y + f. */
  a: number;
  b: number;
  c: number;
  d: number;
  /** Translation in tenths. */
  e: number;
  f: number;
  /** Cdeg added to rotations. */
  rot: number;
  /** Ppm factor for box sides and font sizes. */
  scale: number;
}

/** Ids one TransformObjects acts on; the rest of its list is ignored. */
export const XF_MAX_IDS = 300;

/**
 * Largest stored coordinate in tenths: half the sint32 range, so that the
 * difference of two points still fits the delta coding.
 */
export const COORD_MAX = 2 ** 30 - 1;
const UINT32_MAX = 0xffffffff;
const INT32_MIN = -0x80000000;
const INT32_MAX = 0x7fffffff;

const PPM = 1_000_000n;
const COEF_MAX = 50_000_000;
const SHIFT_MAX = 1_000_000;
const SCALE_MIN = 50_000;
const SCALE_MAX = 50_000_000;

export function xfOf(k: TransformObjects): IntXf {
  return { a: k.a, b: k.b, c: k.c, d: k.d, e: k.e, f: k.f, rot: k.rotation, scale: k.scale };
}

export function xfValid(t: IntXf): boolean {
  const all = [t.a, t.b, t.c, t.d, t.e, t.f, t.rot, t.scale];
  if (!all.every(Number.isInteger)) return false;
  return (
    Math.abs(t.a) <= COEF_MAX &&
    Math.abs(t.b) <= COEF_MAX &&
    Math.abs(t.c) <= COEF_MAX &&
    Math.abs(t.d) <= COEF_MAX &&
    Math.abs(t.e) <= SHIFT_MAX &&
    Math.abs(t.f) <= SHIFT_MAX &&
    t.scale >= SCALE_MIN &&
    t.scale <= SCALE_MAX
  );
}

/** floor((n + k/2) / k) toward negative infinity: halves go up, negatives too. k > 0. */
export function rdiv(n: bigint, k: bigint): bigint {
  // (2n + k) / 2k keeps odd divisors integral; BigInt division truncates.
  const num = 2n * n + k;
  const den = 2n * k;
  const q = num / den;
  return num < 0n && q * den !== num ? q - 1n : q;
}

/** r brought into (−18000, 18000]. */
export function normCdeg(r: number): number {
  let m = r % 36000;
  if (m < 0) m += 36000;
  if (m > 18000) m -= 36000;
  return m + 0;
}

function clamp(v: number, lo: number, hi: number): number {
  return v < lo ? lo : v > hi ? hi : v;
}

const coord = (v: bigint | number): number => clamp(Number(v), -COORD_MAX, COORD_MAX);

/** rdiv(p·x + q·y, 10^6). */
function lin(p: number, x: number, q: number, y: number): bigint {
  return rdiv(BigInt(p) * BigInt(x) + BigInt(q) * BigInt(y), PPM);
}

/** A point in tenths. Results beyond the storable range are clamped to it. */
export function xfPoint(x: number, y: number, t: IntXf): [number, number] {
  const px = coord(x);
  const py = coord(y);
  return [coord(lin(t.a, px, t.c, py) + BigInt(t.e)), coord(lin(t.b, px, t.d, py) + BigInt(t.f))];
}

/** A box in tenths: sides scaled, the doubled centre (integral) through the matrix. */
export function xfBox(box: { x: number; y: number; w: number; h: number }, t: IntXf): { x: number; y: number; w: number; h: number } {
  const x = coord(box.x);
  const y = coord(box.y);
  const w = coord(box.w);
  const h = coord(box.h);
  const w2 = lin(t.scale, w, 0, 0);
  const h2 = lin(t.scale, h, 0, 0);
  const sx = 2 * x + w;
  const sy = 2 * y + h;
  const cx2 = lin(t.a, sx, t.c, sy) + 2n * BigInt(t.e);
  const cy2 = lin(t.b, sx, t.d, sy) + 2n * BigInt(t.f);
  return { x: coord(rdiv(cx2 - w2, 2n)), y: coord(rdiv(cy2 - h2, 2n)), w: coord(w2), h: coord(h2) };
}

export function xfFont(fontSize: number, scale: number): number {
  return clamp(Number(lin(scale, fontSize, 0, 0)), 1, UINT32_MAX);
}

function turns(type: ObjectType): boolean {
  return type === ObjectType.IMAGE || type === ObjectType.RECT || type === ObjectType.ELLIPSE || type === ObjectType.TEXT;
}

/** Delta-coded pairs to absolute tenths; a trailing odd value is dropped. */
export function absolutePoints(wire: readonly number[]): number[] {
  const n = wire.length - (wire.length % 2);
  const out = new Array<number>(n);
  let x = 0;
  let y = 0;
  for (let i = 0; i < n; i += 2) {
    x += wire[i]!;
    y += wire[i + 1]!;
    out[i] = x;
    out[i + 1] = y;
  }
  return out;
}

/** Absolute tenths back to delta-coded pairs. */
export function deltaPoints(abs: readonly number[]): number[] {
  const out = new Array<number>(abs.length);
  let px = 0;
  let py = 0;
  for (let i = 0; i + 1 < abs.length; i += 2) {
    out[i] = abs[i]! - px;
    out[i + 1] = abs[i + 1]! - py;
    px = abs[i]!;
    py = abs[i + 1]!;
  }
  return out;
}

/**
 * New props of an object under a valid transform: every point and the box
 * (if any) through the matrix; for TEXT the font sizes scaled; images,
 * rectangles, ellipses and text turned (an absent rotation counts as 0 and
 * becomes present). Strokes, lines, arrows and polygons change only through
 * their points. Everything else is copied.
 */
export function transformWireProps(type: ObjectType, props: ObjectProps, t: IntXf): ObjectProps {
  const out = clone(ObjectPropsSchema, props);
  const abs = absolutePoints(props.points);
  const moved = new Array<number>(abs.length);
  for (let i = 0; i < abs.length; i += 2) {
    const [x, y] = xfPoint(abs[i]!, abs[i + 1]!, t);
    moved[i] = x;
    moved[i + 1] = y;
  }
  out.points = deltaPoints(moved);
  if (props.box) out.box = create(BoxSchema, xfBox(props.box, t));
  if (type === ObjectType.TEXT) {
    if (props.fontSize !== undefined) out.fontSize = xfFont(props.fontSize, t.scale);
    for (const run of out.runs?.items ?? []) run.fontSize = xfFont(Math.max(1, run.fontSize), t.scale);
  }
  if (turns(type)) out.rotation = normCdeg(clamp(props.rotation ?? 0, INT32_MIN, INT32_MAX) + t.rot);
  return out;
}
