// The integer object transform of TransformObjects. Every client, the board
// core and the server compute it bit for bit alike, so all of it is exact
// integer arithmetic on wire values (tenths, ppm, cdeg).
//
// Exactness: a valid transform has |a|, |b|, |c|, |d|, scale ≤ 5·10^7 < 2^26.
// When both operands of a sum of two products are within ±2^25, each product
// is below 2^51 and the sum below 2^52, so doubles hold it exactly (fast
// path). Larger operands (sint32 coordinates reach 2^31) go through BigInt,
// where the products, below 2^60, are exact as the server's 64-bit ones.

import { ObjectType, type TransformObjects } from '../generated/moravine/collab/v1/op_pb';
import type { BBox, BProps } from './model/types';
import { roundHalfAway, s32, tenths, u32, WIRE_SCALE } from './model/units';

export interface IntXf {
  /** Matrix in ppm: x' = a·x + c·y + e, y' = b·x + d·y + f. */
  a: number;
  b: number;
  c: number;
  d: number;
  /** Translation in tenths of a unit. */
  e: number;
  f: number;
  /** Cdeg added to rotations. */
  rot: number;
  /** Ppm factor for boxes and font sizes: the length of (a, b). */
  scale: number;
}

/** Ids one TransformObjects acts on; the rest of the list is ignored. */
export const XF_MAX_IDS = 300;

const PPM = 1_000_000;
const PPM_BIG = 1_000_000n;
const COEF_MAX = 50_000_000;
const SHIFT_MAX = 1_000_000;
const SCALE_MIN = 50_000;
const SCALE_MAX = 50_000_000;
const FAST = 2 ** 25;
const EXACT_DIV = 2 ** 52;

/** floor(m / k) for integers with |m| ≤ 2^52, 0 < k ≤ 2^52. */
function floorDiv(m: number, k: number): number {
  // The float quotient can be one off near an integer; the remainder,
  // exact at these magnitudes, corrects it.
  let q = Math.floor(m / k);
  const r = m - q * k;
  if (r < 0) q -= 1;
  else if (r >= k) q += 1;
  return q;
}

/** rdiv on bigints: floor((2n + k) / 2k), floor toward negative infinity. */
export function rdivBig(n: bigint, k: bigint): bigint {
  if (k <= 0n) throw new RangeError(`rdiv: divisor ${k} is not positive`);
  const num = 2n * n + k;
  const den = 2n * k;
  const q = num / den;
  // BigInt division truncates toward zero.
  return num < 0n && q * den !== num ? q - 1n : q;
}

/**
 * floor((n + k/2) / k), floor toward negative infinity: halves go up, also
 * for negative n. Not float division, not truncating division. n and k must
 * be safe integers, k > 0; anything else is a programming error and throws
 * (the transform functions below never pass such values).
 */
export function rdiv(n: number, k: number): number {
  if (!Number.isSafeInteger(n) || !Number.isSafeInteger(k) || k <= 0) {
    throw new RangeError(`rdiv: ${n} / ${k} is outside exact integer arithmetic`);
  }
  if (k % 2 === 0) {
    const m = n + k / 2;
    if (m <= EXACT_DIV && m >= -EXACT_DIV) return floorDiv(m, k);
  }
  return Number(rdivBig(BigInt(n), BigInt(k)));
}

/**
 * rdiv(p·x + q·y, 10^6) for integer coefficients p, q within ±5·10^7 (those
 * of a valid transform) and integer operands x, y (sint32 wire values).
 */
function lin(p: number, x: number, q: number, y: number): number {
  if (x <= FAST && x >= -FAST && y <= FAST && y >= -FAST) {
    return floorDiv(p * x + q * y + PPM / 2, PPM);
  }
  return Number(rdivBig(BigInt(p) * BigInt(x) + BigInt(q) * BigInt(y), PPM_BIG));
}

/** r brought into (−18000, 18000]. */
export function normCdeg(r: number): number {
  let m = r % 36000;
  if (m < 0) m += 36000;
  if (m > 18000) m -= 36000;
  return m + 0;
}

export function xfValid(t: IntXf): boolean {
  const { a, b, c, d, e, f, rot, scale } = t;
  const ints =
    Number.isInteger(a) &&
    Number.isInteger(b) &&
    Number.isInteger(c) &&
    Number.isInteger(d) &&
    Number.isInteger(e) &&
    Number.isInteger(f) &&
    Number.isInteger(rot) &&
    Number.isInteger(scale);
  return (
    ints &&
    Math.abs(a) <= COEF_MAX &&
    Math.abs(b) <= COEF_MAX &&
    Math.abs(c) <= COEF_MAX &&
    Math.abs(d) <= COEF_MAX &&
    Math.abs(e) <= SHIFT_MAX &&
    Math.abs(f) <= SHIFT_MAX &&
    scale >= SCALE_MIN &&
    scale <= SCALE_MAX
  );
}

// The bodies below assume a valid transform (coefficients within ±5·10^7,
// scale within range); the exported forms check it first.

function pointOf(x: number, y: number, t: IntXf): [number, number] {
  return [lin(t.a, x, t.c, y) + t.e, lin(t.b, x, t.d, y) + t.f];
}

function rectOf(x: number, y: number, w: number, h: number, t: IntXf): BBox {
  const w2 = lin(t.scale, w, 0, 0);
  const h2 = lin(t.scale, h, 0, 0);
  const sx = 2 * x + w;
  const sy = 2 * y + h;
  const cx2 = lin(t.a, sx, t.c, sy) + 2 * t.e;
  const cy2 = lin(t.b, sx, t.d, sy) + 2 * t.f;
  return { x: rdiv(cx2 - w2, 2), y: rdiv(cy2 - h2, 2), w: w2, h: h2 };
}

function fontOf(fontSize: number, scale: number): number {
  return Math.max(1, lin(scale, fontSize, 0, 0));
}

/** A point in tenths (taken as sint32 wire values); unchanged by an invalid transform. */
export function xfPoint(x: number, y: number, t: IntXf): [number, number] {
  return xfValid(t) ? pointOf(s32(x), s32(y), t) : [x, y];
}

/**
 * A box in tenths: sides scaled, the centre (doubled, to stay integral)
 * through the matrix. Unchanged by an invalid transform.
 */
export function xfRect(box: BBox, t: IntXf): BBox {
  return xfValid(t) ? rectOf(s32(box.x), s32(box.y), s32(box.w), s32(box.h), t) : box;
}

export function xfRotation(rotation: number, rot: number): number {
  return normCdeg(rotation + rot);
}

/** Font size in units scaled by a ppm factor, at least 1; unchanged by an invalid scale. */
export function xfFont(fontSize: number, scale: number): number {
  const f = u32(fontSize);
  if (!Number.isInteger(scale) || scale < SCALE_MIN || scale > SCALE_MAX) return f;
  return fontOf(f, scale);
}

/** The IntXf a TransformObjects carries. */
export function xfOf(k: TransformObjects): IntXf {
  return { a: k.a, b: k.b, c: k.c, d: k.d, e: k.e, f: k.f, rot: k.rotation, scale: k.scale };
}

function turns(type: ObjectType): boolean {
  return type === ObjectType.IMAGE || type === ObjectType.RECT || type === ObjectType.ELLIPSE || type === ObjectType.TEXT;
}

/**
 * Props after the transform, computed on their wire values (rounded tenths,
 * rounded sizes) and brought back to units, so that the result equals what
 * the server computes from what it stored. Strokes, highlights, lines,
 * arrows and polygons change only through their points. An invalid
 * transform leaves the props as they are.
 */
export function transformProps(type: ObjectType, props: BProps, t: IntXf): BProps {
  if (!xfValid(t)) return props;
  const src = props.points;
  const n = src.length - (src.length % 2);
  const points = new Array<number>(n);
  for (let i = 0; i < n; i += 2) {
    const x = tenths(src[i]!);
    const y = tenths(src[i + 1]!);
    points[i] = (lin(t.a, x, t.c, y) + t.e) / WIRE_SCALE;
    points[i + 1] = (lin(t.b, x, t.d, y) + t.f) / WIRE_SCALE;
  }
  const out: BProps = { ...props, points };
  if (props.box) {
    const b = props.box;
    const r = rectOf(tenths(b.x), tenths(b.y), tenths(b.w), tenths(b.h), t);
    out.box = { x: r.x / WIRE_SCALE, y: r.y / WIRE_SCALE, w: r.w / WIRE_SCALE, h: r.h / WIRE_SCALE };
  }
  if (type === ObjectType.TEXT) {
    if (props.fontSize !== undefined) out.fontSize = fontOf(u32(props.fontSize), t.scale);
    if (props.runs) {
      out.runs = props.runs.map((r) => ({ ...r, fontSize: fontOf(Math.max(1, u32(r.fontSize)), t.scale) }));
    }
  }
  if (turns(type)) out.rotation = xfRotation(s32(props.rotation ?? 0), t.rot);
  return out;
}

/**
 * The transform that undoes t (to within 0.1 unit), or null when t cannot
 * be inverted or its inverse is not a valid transform. Float arithmetic in
 * a fixed order, rounded half away from zero, as every client does it.
 */
export function xfInverse(t: IntXf): IntXf | null {
  if (!xfValid(t)) return null;
  const a = t.a / PPM;
  const b = t.b / PPM;
  const c = t.c / PPM;
  const d = t.d / PPM;
  const det = a * d - b * c;
  if (!(Math.abs(det) >= 1e-12)) return null;
  const ia = d / det;
  const ib = -b / det;
  const ic = -c / det;
  const id = a / det;
  const inv: IntXf = {
    a: roundHalfAway(ia * PPM),
    b: roundHalfAway(ib * PPM),
    c: roundHalfAway(ic * PPM),
    d: roundHalfAway(id * PPM),
    e: roundHalfAway(-(ia * t.e + ic * t.f)),
    f: roundHalfAway(-(ib * t.e + id * t.f)),
    rot: normCdeg(-t.rot),
    scale: roundHalfAway(1e12 / t.scale),
  };
  return xfValid(inv) ? inv : null;
}

/** 2-D affine matrix [m0…m5]: x' = m0·x + m2·y + m4, y' = m1·x + m3·y + m5 (units). */
export type Matrix = readonly [number, number, number, number, number, number];

/** The transform of a gesture's board-to-board matrix, or null when it is not valid. */
export function xfFromMatrix(m: Matrix, rotRad: number, scale: number): IntXf | null {
  const t: IntXf = {
    a: roundHalfAway(m[0] * PPM),
    b: roundHalfAway(m[1] * PPM),
    c: roundHalfAway(m[2] * PPM),
    d: roundHalfAway(m[3] * PPM),
    e: roundHalfAway(m[4] * WIRE_SCALE),
    f: roundHalfAway(m[5] * WIRE_SCALE),
    rot: normCdeg(roundHalfAway((rotRad * 18000) / Math.PI)),
    scale: roundHalfAway(scale * PPM),
  };
  return xfValid(t) ? t : null;
}

/** A move by (dx, dy) units. */
export function xfTranslate(dx: number, dy: number): IntXf {
  return {
    a: PPM,
    b: 0,
    c: 0,
    d: PPM,
    e: Math.floor(dx * WIRE_SCALE + 0.5),
    f: Math.floor(dy * WIRE_SCALE + 0.5),
    rot: 0,
    scale: PPM,
  };
}

// The selection's geometry.
export { clampShift, selectionFrame, touchesRect } from './select/frame';
