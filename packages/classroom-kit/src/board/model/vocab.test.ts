import { describe, expect, it } from 'vitest';
import { ObjectType, PageBackground } from '../../generated/moravine/collab/v1/op_pb';
import {
  BACKGROUNDS,
  SHAPE_TYPE,
  backgroundColor,
  backgroundFromName,
  backgroundFromProto,
  backgroundPattern,
  backgroundToProto,
  clampSides,
  composeBackground,
  fromU64,
  nearestTextSize,
  roundHalfAway,
  roundHalfUp,
  textLength,
  u64,
  type Background,
} from '../model';

describe('rounding', () => {
  it.each([
    [2.5, 3, 3],
    [-2.5, -2, -3],
    [-0.5, 0, -1],
    [0.5, 1, 1],
    [-1.4, -1, -1],
    [-1.6, -2, -2],
    // Half up is floor(v + 0.5) as written, where the sum itself rounds to 1;
    // half away from zero is exact, as C's round().
    [0.49999999999999994, 1, 0],
  ])('%f: half up %i, half away %i', (v, up, away) => {
    expect(roundHalfUp(v)).toBe(up);
    expect(roundHalfAway(v)).toBe(away);
  });

  it('never gives -0', () => {
    expect(Object.is(roundHalfAway(-0.2), 0)).toBe(true);
  });

  it.each<[number, bigint]>([
    [57, 57n],
    [2.5, 3n],
    [-1, 0n],
    [NaN, 0n],
    [1e300, BigInt(Number.MAX_SAFE_INTEGER)],
  ])('u64(%f) = %s', (v, want) => {
    expect(u64(v)).toBe(want);
  });

  it.each<[bigint, number]>([
    [57n, 57],
    [2n ** 64n - 1n, Number.MAX_SAFE_INTEGER],
  ])('fromU64(%s) = %i', (v, want) => {
    expect(fromU64(v)).toBe(want);
  });
});

describe('sizes and shapes', () => {
  it.each([
    [undefined, 30],
    [null, 30],
    [NaN, 30],
    [0, 22],
    [22, 22],
    [26, 22],
    [35, 30],
    [48, 40],
    [64, 56],
    [65, 72],
    [500, 72],
  ])('nearestTextSize(%s) = %i (ties to the smaller)', (px, want) => {
    expect(nearestTextSize(px)).toBe(want);
  });

  it.each<[unknown, number]>([
    [6, 6],
    [4.5, 5],
    [6.5, 7],
    [3, 5],
    [12.4, 12],
    [13, 12],
    [NaN, 6],
    [Infinity, 6],
    ['7', 6],
    [undefined, 6],
  ])('clampSides(%s) = %i', (v, want) => {
    expect(clampSides(v)).toBe(want);
  });

  it.each([
    ['circle', ObjectType.ELLIPSE],
    ['ellipse', ObjectType.ELLIPSE],
    ['square', ObjectType.POLYGON],
    ['star', ObjectType.POLYGON],
    ['rect', ObjectType.RECT],
    ['arrow', ObjectType.ARROW],
    ['line', ObjectType.LINE],
  ] as const)('%s draws a %i', (kind, type) => {
    expect(SHAPE_TYPE[kind]).toBe(type);
  });
});

describe('textLength counts code points', () => {
  it.each([
    ['', 0],
    ['abc', 3],
    // Precomposed Vietnamese: one code point per letter.
    ['Tiếng Việt', 10],
    // The same text decomposed has more code points; it is counted as typed.
    ['Tiếng Việt'.normalize('NFD'), 14],
    ['😀', 1],
    ['a😀b', 3],
    ['\ud800', 1],
    ['\ud800a', 2],
    ['\udc00\ud800', 2],
  ])('%j → %i', (s, want) => {
    expect(textLength(s)).toBe(want);
  });
});

describe('backgrounds', () => {
  it('maps one to one onto PageBackground 1…15', () => {
    expect(BACKGROUNDS.map(backgroundToProto)).toEqual(Array.from({ length: 15 }, (_, i) => i + 1));
    expect(BACKGROUNDS.map((b) => backgroundFromProto(backgroundToProto(b)))).toEqual(BACKGROUNDS);
    expect(backgroundToProto('chalk_green_oli')).toBe(PageBackground.CHALK_GREEN_OLI);
  });

  it.each([0, 16, -1, 1.5])('value %f is plain', (v) => {
    expect(backgroundFromProto(v)).toBe('plain');
  });

  it.each<[Background, string, string]>([
    ['plain', 'white', 'plain'],
    ['oli', 'white', 'oli'],
    ['chalk_black', 'black', 'plain'],
    ['chalk_green', 'green', 'plain'],
    ['chalk_black_dots', 'black', 'dots'],
    ['chalk_green_oli', 'green', 'oli'],
  ])('%s is %s + %s', (b, color, pattern) => {
    expect([backgroundColor(b), backgroundPattern(b)]).toEqual([color, pattern]);
  });

  it('composes every background back from its parts', () => {
    expect(BACKGROUNDS.map((b) => composeBackground(backgroundColor(b), backgroundPattern(b)))).toEqual(BACKGROUNDS);
  });

  it.each([
    ['CHALK_GREEN_GRID', 'chalk_green_grid'],
    ['LINES', 'lines'],
    ['SEPIA', 'plain'],
    ['', 'plain'],
    [null, 'plain'],
  ])('GraphQL %s → %s', (name, want) => {
    expect(backgroundFromName(name)).toBe(want);
  });
});
