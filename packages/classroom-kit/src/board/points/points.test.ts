import { describe, expect, it } from 'vitest';
import { cutStroke, eraseByCircle, farEnough, pieceRanges, straightHighlight, strokeLength } from './index';

const line = (n: number, dx = 1): number[] => Array.from({ length: n * 2 }, (_, i) => (i % 2 === 0 ? (i / 2) * dx : 0));

describe('cutStroke', () => {
  it.each([
    [1, [1]],
    [600, [600]],
    [601, [600, 2]],
    [1500, [600, 600, 302]],
  ])('%i points → pieces of %j points', (n, sizes) => {
    const pieces = cutStroke(line(n));
    expect(pieces.map((p) => p.length / 2)).toEqual(sizes);
    expect(pieceRanges(n).map(([a, b]) => b - a)).toEqual(sizes);
  });

  it('starts each next piece with the last point of the one before', () => {
    const pieces = cutStroke(line(1500));
    for (let k = 1; k < pieces.length; k++) expect(pieces[k]!.slice(0, 2)).toEqual(pieces[k - 1]!.slice(-2));
    expect(pieces.at(-1)!.slice(-2)).toEqual([1499, 0]);
  });
});

describe('farEnough and straightHighlight', () => {
  it.each([
    [[], 0, 0, true],
    [[0, 0], 0.7, 0, false],
    [[0, 0], 0.75, 0, true],
    [[0, 0, 5, 5], 5.5, 5.5, false],
    [[0, 0, 5, 5], 5.6, 5.6, true],
  ])('after %j, (%d, %d) → %s', (pts, x, y, want) => expect(farEnough(pts, x, y)).toBe(want));

  it.each([
    [200, 115, [200, 100]],
    [200, 120, [200, 120]],
    [0, 100, [0, 100]],
    [100 - 200, 118, [-100, 100]],
  ])('a highlight from (100, 100) to (%d, %d) ends at %j', (x, y, want) => expect(straightHighlight(100, 100, x, y)).toEqual(want));
});

describe('eraseByCircle', () => {
  it('cuts the middle of a stroke into two pieces at the exact crossing points', () => {
    const pieces = eraseByCircle([0, 0, 100, 0], 50, 0, 10)!;
    expect(pieces).toHaveLength(2);
    expect(pieces[0]).toEqual([0, 0, 40, 0]);
    expect(pieces[1]).toEqual([60, 0, 100, 0]);
  });

  it.each([
    ['a circle that misses', [0, 0, 100, 0], 50, 20, 10, null],
    ['a tangent touch', [0, 0, 100, 0], 50, 10, 10, null],
    ['a one-point stroke inside', [5, 5], 5, 6, 3, []],
    ['a one-point stroke outside', [5, 5], 50, 6, 3, null],
    ['a stroke wholly inside', [0, 0, 2, 0, 4, 0], 2, 0, 10, []],
  ] as const)('%s', (_, pts, cx, cy, r, want) => expect(eraseByCircle(pts, cx, cy, r)).toEqual(want));

  it('keeps the far end when the circle covers the start, and drops remnants under a unit', () => {
    expect(eraseByCircle([0, 0, 100, 0], 0, 0, 10)).toEqual([[10, 0, 100, 0]]);
    expect(eraseByCircle([0, 0, 10.5, 0], 0, 0, 10)).toEqual([]);
  });

  it('leaves pieces that never cross the circle again, over many segments', () => {
    const pts = line(50, 2); // 0 … 98 along x
    const pieces = eraseByCircle(pts, 30, 0, 5)!;
    expect(pieces).toHaveLength(2);
    expect(pieces[0]!.at(-2)).toBeCloseTo(25);
    expect(pieces[1]![0]).toBeCloseTo(35);
    expect(strokeLength(pieces[0]!) + strokeLength(pieces[1]!)).toBeCloseTo(98 - 10);
    for (const p of pieces) for (let i = 0; i < p.length; i += 2) expect(Math.abs(p[i]! - 30) >= 5 - 1e-9).toBe(true);
  });
});
