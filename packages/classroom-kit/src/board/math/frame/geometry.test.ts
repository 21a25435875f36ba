import { describe, expect, it } from 'vitest';
import type { MathLayout } from '../layout-record';
import { floatScale, geometry, lineAround, mathTooWide, toLayout } from './geometry';

const layout = (w: number, ascent: number, descent: number) => ({ w, ascent, descent }) as MathLayout;

describe('geometry', () => {
  it.each<[string, MathLayout, boolean, Partial<ReturnType<typeof geometry>>]>([
    ['a small formula takes the least size', layout(10_000, 10_000, 5_000), false, { width: 40, height: 36, canvasW: 56, canvasH: 52, left: -8 }],
    ['a wide one its own', layout(100_000, 40_000, 20_000), false, { width: 100, height: 60, canvasW: 116, canvasH: 76 }],
    ['a template name adds room after the caret', layout(100_000, 40_000, 20_000), true, { canvasW: 116 + 168 }],
  ])('%s', (_, l, ghost, want) => {
    const g = geometry({ layout: { ...l, size: 0 } as MathLayout, ghost: ghost ? { id: 'frac', name: 'Phân số', rest: '' } : null }, { fontSize: 56 }, 1);
    expect(g).toMatchObject(want);
    expect(g.top).toBeCloseTo(g.baseline - l.ascent / 1000 - 8);
  });

  it('maps canvas points back to layout units', () => expect(toLayout(8 + 20, 8, { u: 0.002 }, { ascent: 4000 })).toEqual({ x: 10_000, y: -4000 }));
});

describe('mathTooWide', () => {
  it.each([
    [1_600_000, 0, false, false],
    [1_600_001, 0, false, true],
    [1_000_000, 700, true, true],
    [1_000_000, 500, true, false],
  ])('w %d at x %d (inline %s) → %s', (w, x, inline, want) => expect(mathTooWide({ w }, x, inline)).toBe(want));
});

describe('floatScale', () => {
  it.each([
    ['limited by the width', layout(100_000, 5_000, 2_000), 3.6],
    ['limited by the height', layout(10_000, 10_000, 4_000), 4],
    ['never above the largest scale', layout(1_000, 500, 200), 40],
  ])('%s', (_, l, want) => expect(floatScale(l)).toBeCloseTo(want));
});

describe('lineAround', () => {
  it.each([
    ['short text stays', 'Ta có ', ' nên', { before: 'Ta có ', after: ' nên' }],
    ['stops at line breaks', 'dòng một\nTa có ', ' vậy\ndòng ba', { before: 'Ta có ', after: ' vậy' }],
    ['long text is cut', 'a'.repeat(30), 'b'.repeat(20), { before: `…${'a'.repeat(24)}`, after: `${'b'.repeat(16)}…` }],
  ])('%s', (_, b, a, want) => expect(lineAround(b, a)).toEqual(want));
});
