import { describe, expect, it } from 'vitest';
import { ObjectType } from '../generated/moravine/collab/v1/op_pb';
import type { BProps } from './model';
import {
  XF_MAX_IDS,
  normCdeg,
  rdiv,
  rdivBig,
  transformProps,
  xfFont,
  xfFromMatrix,
  xfInverse,
  xfPoint,
  xfRect,
  xfRotation,
  xfTranslate,
  xfValid,
  type IntXf,
} from './transform';

const M = 1_000_000;
const ID: IntXf = { a: M, b: 0, c: 0, d: M, e: 0, f: 0, rot: 0, scale: M };
const xf = (t: Partial<IntXf>): IntXf => ({ ...ID, ...t });
const HALF = xf({ a: M / 2, d: M / 2, scale: M / 2 });
// A quarter turn: x' = -y, y' = x.
const TURN = xf({ a: 0, b: M, c: -M, d: 0, rot: 9000 });

describe('rdiv', () => {
  it.each([
    // Halves go up, also for negatives.
    [-1_500_000, M, -1],
    [1_500_000, M, 2],
    // Floor, not truncation: -1.000001 → -2.
    [-1_500_001, M, -2],
    [-500_000, M, 0],
    [-500_001, M, -1],
    [499_999, M, 0],
    [500_000, M, 1],
    [0, M, 0],
    [-1, 2, 0],
    [-2, 2, -1],
    [-3, 2, -1],
    [3, 2, 2],
    // Odd divisors: no ties, still floor.
    [7, 3, 2],
    [-8, 3, -3],
    [-5, 3, -2],
    // Past 2^52 the float quotient is not trusted.
    [2 ** 53 - 1, M, 9_007_199_255],
    [-(2 ** 53 - 1), M, -9_007_199_255],
  ])('rdiv(%i, %i) = %i', (n, k, want) => {
    expect(rdiv(n, k)).toBe(want);
  });

  it.each([
    ['a fraction', 1.5, 2],
    ['beyond exact doubles', 2 ** 53, 2],
    ['NaN', NaN, 2],
    ['a zero divisor', 1, 0],
    ['a negative divisor', 1, -2],
  ])('refuses %s', (_name, n, k) => {
    expect(() => rdiv(n, k)).toThrow(RangeError);
  });

  it.each([
    [-((1n << 62n)), 1_000_000n, -4_611_686_018_427n],
    [(1n << 62n) + 499_999n, 1_000_000n, 4_611_686_018_428n],
    [-((1n << 62n)) - 500_001n, 1_000_000n, -4_611_686_018_428n],
    [-3n, 2n, -1n],
  ])('rdivBig(%s, %s) = %s', (n, k, want) => {
    expect(rdivBig(n, k)).toBe(want);
  });
});

describe('normCdeg', () => {
  it.each([
    [0, 0],
    [18000, 18000],
    [-18000, 18000],
    [18001, -17999],
    [-17999, -17999],
    [36000, 0],
    [-36000, 0],
    [-1, -1],
    [54000, 18000],
    [-54001, 17999],
  ])('%i → %i', (r, want) => {
    expect(normCdeg(r)).toBe(want);
  });
});

describe('xfValid', () => {
  it.each<[string, Partial<IntXf>, boolean]>([
    ['identity', {}, true],
    ['scale 49,999', { scale: 49_999 }, false],
    ['scale 50,000', { scale: 50_000 }, true],
    ['scale 50,000,000', { scale: 50_000_000 }, true],
    ['scale 50,000,001', { scale: 50_000_001 }, false],
    ['a 50,000,000', { a: 50_000_000 }, true],
    ['c -50,000,001', { c: -50_000_001 }, false],
    ['e 1,000,000', { e: 1_000_000 }, true],
    ['f -1,000,001', { f: -1_000_001 }, false],
    ['a fraction', { b: 0.5 }, false],
    ['a fractional rot', { rot: 0.5 }, false],
    ['NaN', { d: NaN }, false],
  ])('%s → %s', (_name, t, want) => {
    expect(xfValid(xf(t))).toBe(want);
  });
  it('acts on at most 300 ids', () => {
    expect(XF_MAX_IDS).toBe(300);
  });
});

describe('xfPoint', () => {
  it.each<[string, IntXf, [number, number], [number, number]]>([
    ['identity', ID, [123, -456], [123, -456]],
    ['translation', xf({ e: 15, f: -25 }), [0, 0], [15, -25]],
    ['quarter turn', TURN, [10, 20], [-20, 10]],
    // 1.5 → 2 and -1.5 → -1: halves up on both sides of zero.
    ['half scale, halves', HALF, [3, -3], [2, -1]],
    ['half scale, -0.5 and 0.5', HALF, [-1, 1], [0, 1]],
    // -2.333331 + 0.5 floors to -2; truncation would give -1.
    ['a third, negative non-exact', xf({ a: 333_333, d: 333_333, scale: 333_333 }), [-7, 7], [-2, 2]],
    // a·x = 107,324,998,253,499,992 is past 2^53; in doubles it rounds up across the boundary.
    ['exact beyond 2^53', xf({ a: 49_999_999, d: 49_999_999, scale: 49_999_999 }), [2_146_500_008, 0], [107_324_998_253, 0]],
    ['exact beyond 2^53, negative', xf({ a: 49_999_999, d: 49_999_999, scale: 49_999_999 }), [-2_146_499_999, 0], [-107_324_997_804, 0]],
    ['invalid leaves it', xf({ scale: 49_999 }), [7, 8], [7, 8]],
  ])('%s', (_name, t, [x, y], want) => {
    expect(xfPoint(x, y, t)).toEqual(want);
  });
});

describe('xfRect', () => {
  it.each<[string, IntXf, [number, number, number, number], [number, number, number, number]]>([
    ['identity', ID, [10, 20, 30, 40], [10, 20, 30, 40]],
    // w' = rdiv(2.5e6) = 3; centre 2x + w = -1 → rdiv(-0.5e6) = 0; x' = rdiv(0 - 3, 2) = -1.
    ['half scale, negative odd', HALF, [-3, -3, 5, 5], [-1, -1, 3, 3]],
    ['translation by -1, 1 of a unit box', xf({ e: -1, f: 1 }), [0, 0, 1, 1], [-1, 1, 1, 1]],
    ['quarter turn keeps the sides, moves the centre', TURN, [0, 0, 40, 20], [-30, 10, 40, 20]],
    ['scale 1.5 of an odd box', xf({ a: 1_500_000, d: 1_500_000, scale: 1_500_000 }), [1, -1, 3, 3], [2, -1, 5, 5]],
  ])('%s', (_name, t, [x, y, w, h], [ex, ey, ew, eh]) => {
    expect(xfRect({ x, y, w, h }, t)).toEqual({ x: ex, y: ey, w: ew, h: eh });
  });
});

describe('rotation and font size', () => {
  it.each([
    [17000, 2000, -17000],
    [-17999, -1, 18000],
    [0, 0, 0],
    [9000, -9000, 0],
  ])('xfRotation(%i, %i) = %i', (r, rot, want) => {
    expect(xfRotation(r, rot)).toBe(want);
  });

  it.each([
    [30, 500_000, 15],
    [1, 50_000, 1],
    [22, 1_500_000, 33],
    [23, 1_500_000, 35],
    [30, 49_999, 30],
  ])('xfFont(%i, %i) = %i', (size, scale, want) => {
    expect(xfFont(size, scale)).toBe(want);
  });
});

describe('transformProps', () => {
  const run = { text: 'a', color: 'red', bold: false, italic: false };
  const SHIFT_HALF = xf({ a: M / 2, d: M / 2, scale: M / 2, e: 10, f: -10, rot: 9000 });
  const DOUBLE = xf({ a: 2 * M, d: 2 * M, scale: 2 * M, rot: 2000 });
  it.each<[string, ObjectType, BProps, IntXf, BProps]>([
    [
      // Wire tenths first: 3.05 → 31, -0.05 → 0 (halves up).
      'a stroke moves only its points, from rounded tenths',
      ObjectType.STROKE,
      { points: [1, 2, 3.05, -0.05], color: 'red', size: 4 },
      SHIFT_HALF,
      { points: [1.5, 0, 2.6, -1], color: 'red', size: 4 },
    ],
    [
      'a polygon is never turned through rotation',
      ObjectType.POLYGON,
      { points: [0, 0, 1, 0, 0, 1], rotation: 500 },
      TURN,
      { points: [0, 0, 0, 1, -1, 0], rotation: 500 },
    ],
    [
      'text: anchor, font size, run sizes and rotation',
      ObjectType.TEXT,
      { points: [10, 10], text: 'ab', fontSize: 30, rotation: 17000, runs: [{ ...run, fontSize: 30 }, { ...run, text: 'b', fontSize: 56 }] },
      DOUBLE,
      { points: [20, 20], text: 'ab', fontSize: 60, rotation: -17000, runs: [{ ...run, fontSize: 60 }, { ...run, text: 'b', fontSize: 112 }] },
    ],
    ['text without a font size keeps none', ObjectType.TEXT, { points: [1, 1], text: 'a' }, DOUBLE, { points: [2, 2], text: 'a', rotation: 2000 }],
    ['a rectangle: box and rotation (absent = 0)', ObjectType.RECT, { points: [], box: { x: 0, y: 0, w: 4, h: 2 } }, TURN, { points: [], box: { x: -3, y: 1, w: 4, h: 2 }, rotation: 9000 }],
    ['an image turns past 18000', ObjectType.IMAGE, { points: [], box: { x: 0, y: 0, w: 4, h: 2 }, rotation: 9000, assetId: 'a' }, TURN, { points: [], box: { x: -3, y: 1, w: 4, h: 2 }, rotation: 18000, assetId: 'a' }],
    ['an ellipse to exactly -18000 reads 18000', ObjectType.ELLIPSE, { points: [], rotation: -17999 }, xf({ rot: -1 }), { points: [], rotation: 18000 }],
    ['a line has no rotation to turn', ObjectType.LINE, { points: [0, 0, 1, 1] }, TURN, { points: [0, 0, -1, 1] }],
  ])('%s', (_name, type, props, t, want) => {
    expect(transformProps(type, props, t)).toEqual(want);
  });

  it('leaves the props alone for an invalid transform', () => {
    const p: BProps = { points: [1, 2] };
    expect(transformProps(ObjectType.STROKE, p, xf({ scale: 49_999 }))).toBe(p);
  });
});

describe('xfInverse', () => {
  it.each<[string, IntXf, IntXf | null]>([
    ['identity', ID, ID],
    ['translation', xf({ e: 15, f: -25 }), xf({ e: -15, f: 25 })],
    // e' = -(0.5 · 3) = -1.5 → -2 and f' = 1.5 → 2: half away from zero.
    ['doubling with an odd shift', xf({ a: 2 * M, d: 2 * M, scale: 2 * M, e: 3, f: -3 }), xf({ a: M / 2, d: M / 2, scale: M / 2, e: -2, f: 2 })],
    ['quarter turn and shift', { ...TURN, e: 10, f: 20 }, xf({ a: 0, b: -M, c: M, d: 0, e: -20, f: 10, rot: -9000 })],
    ['a third rounds to the nearest ppm', xf({ a: 3 * M, d: 3 * M, scale: 3 * M }), xf({ a: 333_333, d: 333_333, scale: 333_333 })],
    ['singular', xf({ a: 0, b: 0, c: 0, d: 0 }), null],
    ['singular, not zero', xf({ a: M, b: M, c: M, d: M }), null],
    ['inverse shift out of range', xf({ a: 50_000, d: 50_000, scale: 50_000, e: 1_000_000 }), null],
    ['invalid input', xf({ scale: 1 }), null],
  ])('%s', (_name, t, want) => {
    expect(xfInverse(t)).toEqual(want);
  });
});

describe('xfFromMatrix', () => {
  it.each<[string, [number, number, number, number, number, number], number, number, IntXf | null]>([
    ['identity', [1, 0, 0, 1, 0, 0], 0, 1, ID],
    // 12.5 → 13 and -12.5 → -13: half away from zero.
    ['shift with halves', [1, 0, 0, 1, 1.25, -1.25], 0, 1, xf({ e: 13, f: -13 })],
    ['quarter turn', [0, 1, -1, 0, 0, 0], Math.PI / 2, 1, TURN],
    ['three quarters is -9000', [0, -1, 1, 0, 0, 0], (3 * Math.PI) / 2, 1, xf({ a: 0, b: -M, c: M, d: 0, rot: -9000 })],
    ['half a turn back is 18000', [-1, 0, 0, -1, 0, 0], -Math.PI, 1, xf({ a: -M, d: -M, rot: 18000 })],
    ['scale 1.5', [1.5, 0, 0, 1.5, 0, 0], 0, 1.5, xf({ a: 1_500_000, d: 1_500_000, scale: 1_500_000 })],
    ['too small', [0.04, 0, 0, 0.04, 0, 0], 0, 0.04, null],
    ['too large', [51, 0, 0, 51, 0, 0], 0, 51, null],
    ['too far', [1, 0, 0, 1, 100_001, 0], 0, 1, null],
    ['not a number', [NaN, 0, 0, 1, 0, 0], 0, 1, null],
  ])('%s', (_name, m, rotRad, scale, want) => {
    expect(xfFromMatrix(m, rotRad, scale)).toEqual(want);
  });
});

describe('xfTranslate', () => {
  it.each<[number, number, number, number]>([
    // Halves up here (round), unlike the matrix conversion.
    [1.25, -1.25, 13, -12],
    [0.04, -0.04, 0, 0],
    [-160, 90, -1600, 900],
  ])('(%f, %f) → e %i, f %i', (dx, dy, e, f) => {
    expect(xfTranslate(dx, dy)).toEqual(xf({ e, f }));
  });
});
