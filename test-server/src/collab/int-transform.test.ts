import { create } from '@bufbuild/protobuf';
import { describe, expect, it } from 'vitest';
import { ObjectPropsSchema, ObjectType } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { COORD_MAX, normCdeg, rdiv, transformWireProps, xfValid, type IntXf } from './int-transform';

const M = 1_000_000;
const ID: IntXf = { a: M, b: 0, c: 0, d: M, e: 0, f: 0, rot: 0, scale: M };

describe('rdiv', () => {
  it.each<[bigint, bigint, bigint]>([
    [1_500_000n, 1_000_000n, 2n],
    [-1_500_000n, 1_000_000n, -1n],
    [-1_500_001n, 1_000_000n, -2n],
    [1_499_999n, 1_000_000n, 1n],
    [-3n, 2n, -1n],
    [7n, 3n, 2n],
    [-5n, 3n, -2n],
  ])('rdiv(%s, %s) = %s', (n, k, want) => {
    expect(rdiv(n, k)).toBe(want);
  });
});

describe('normCdeg', () => {
  it.each([
    [18000, 18000],
    [-18000, 18000],
    [18001, -17999],
    [36000, 0],
    [-19000, 17000],
    [-36000, 0],
  ])('%i → %i', (r, want) => {
    expect(normCdeg(r)).toBe(want);
  });
});

describe('xfValid', () => {
  it.each<[string, Partial<IntXf>, boolean]>([
    ['the identity', {}, true],
    ['the smallest scale', { scale: 50_000 }, true],
    ['a scale just below it', { scale: 49_999 }, false],
    ['the largest scale', { scale: 50_000_000 }, true],
    ['a coefficient past the limit', { c: -50_000_001 }, false],
    ['the largest shift', { e: -1_000_000 }, true],
    ['a shift past the limit', { f: 1_000_001 }, false],
    ['a fraction', { a: 0.5 }, false],
  ])('%s', (_name, over, want) => {
    expect(xfValid({ ...ID, ...over })).toBe(want);
  });
});

describe('transformWireProps', () => {
  it('keeps results inside the range the delta coding can carry', () => {
    const props = create(ObjectPropsSchema, { points: [COORD_MAX - 10, 0, 20, 0] });
    const out = transformWireProps(ObjectType.STROKE, props, { ...ID, a: 2 * M, scale: 2 * M });
    // Both points land beyond the edge and stop there.
    expect(out.points).toEqual([COORD_MAX, 0, 0, 0]);
  });

  it('drops a trailing odd coordinate', () => {
    const props = create(ObjectPropsSchema, { points: [10, 20, 5] });
    expect(transformWireProps(ObjectType.STROKE, props, { ...ID, e: 1 }).points).toEqual([11, 20]);
  });

  it('leaves the stored props alone', () => {
    const props = create(ObjectPropsSchema, { points: [10, 20], box: { x: 1, y: 2, w: 3, h: 4 } });
    transformWireProps(ObjectType.RECT, props, { ...ID, e: 5, rot: 100 });
    expect(props).toEqual(create(ObjectPropsSchema, { points: [10, 20], box: { x: 1, y: 2, w: 3, h: 4 } }));
  });

  it('turns only images, rectangles, ellipses and text', () => {
    const turned = (type: ObjectType) =>
      transformWireProps(type, create(ObjectPropsSchema, { points: [0, 0, 10, 10, 0, 10] }), { ...ID, rot: 4500 }).rotation;
    expect([ObjectType.IMAGE, ObjectType.RECT, ObjectType.ELLIPSE, ObjectType.TEXT].map(turned)).toEqual([4500, 4500, 4500, 4500]);
    expect([ObjectType.STROKE, ObjectType.HIGHLIGHT, ObjectType.LINE, ObjectType.ARROW, ObjectType.POLYGON].map(turned)).toEqual([
      undefined,
      undefined,
      undefined,
      undefined,
      undefined,
    ]);
  });
});
