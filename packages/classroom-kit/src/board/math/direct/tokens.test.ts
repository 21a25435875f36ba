import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { layoutMath, setMathRuntimeSource } from '../api';
import { MathRuntime } from '../instance';
import type { MathItem, MathLayout } from '../layout-record';
import { MATH_ABI_VERSION } from '../ops';
import { sourceFromLatex, sourceToLatex } from '../source';
import { mathModule } from '../test-module';
import { fieldWidth, HIT_PX, replaceToken, sourceTokens, tokenAt, tokenBoxes, type DirectGeo, type TokenBox } from './tokens';

const texts = (source: string): string[] => sourceTokens(source).map((t) => t.text);

describe('tokens of a source', () => {
  it.each<[string, string, string[]]>([
    ['a fraction', '\\frac{12}{35}', ['12', '35']],
    ['a function name is no token', '\\sin x', ['x']],
    ['words in \\text', '\\text{cm}+2', ['2']],
    ['spaces before the argument', '\\mathrm  {kg}m', ['m']],
    ['nested braces and escapes in the argument', '\\text{a{b\\}c}d}y', ['y']],
    ['an environment name', '\\begin{cases}x\\end{cases}', ['x']],
    ['a chemical formula', '\\ce{H2O}+k', ['k']],
    ['a decimal comma', '3,5+0.25', ['3,5', '0.25']],
    ['a braced decimal comma', '3{,}5-1{,}', ['3,5', '1']],
    ['a comma not followed by a digit', '1, 2', ['1', '2']],
    ['scripts', 'x^{2}+y_1', ['x', '2', 'y', '1']],
    ['a one-character command', '\\{a\\}', ['a']],
    ['no ASCII letter outside a-z', 'é+ß', []],
    ['a trailing backslash', '2\\', ['2']],
  ])('%s', (_name, source, want) => {
    expect(texts(source)).toEqual(want);
  });

  it('gives the spans in the source', () => {
    const src = 'a+\\frac{12}{b}';
    for (const t of sourceTokens(src)) expect(src.slice(t.start, t.end)).toBe(t.text);
  });
});

describe('replacing a token', () => {
  it.each<[string, string, string, string]>([
    ['a new value', '3,5+x', '4', '4+x'],
    ['a value trimmed', '3,5+x', '  7 ', '7+x'],
    ['only spaces leave it', '3,5+x', '   ', '3,5+x'],
    ['the same text leaves it', '3,5+x', '3,5', '3,5+x'],
    ['a point for a comma', '3,5+x', '0.2', '0.2+x'],
    ['a braced comma stays braced', '3{,}5+x', '4,25', '4{,}25+x'],
    ['a braced comma by a whole number', '3{,}5+x', '4', '4+x'],
  ])('%s', (_name, src, value, want) => {
    expect(replaceToken(src, sourceTokens(src)[0]!, value)).toBe(want);
  });
});

const geo: DirectGeo = { u: 0.02, left: 100, top: 50, w: 200, h: 80, pad: 8 };
const glyph = (ch: string, x: number, y = 0, size = 1000): MathItem => ({ tag: 'glyph', font: 'text', bold: false, cp: ch.codePointAt(0)!, x, y, size });
const layoutOf = (items: MathItem[], ascent = 1000): MathLayout => ({
  unsupported: false,
  hasRaw: false,
  w: 5000,
  ascent,
  descent: 300,
  size: 1000,
  snapDx: 0,
  snapDy: 0,
  hash: '0'.repeat(16),
  items,
  stops: [],
  slots: [],
  chips: [],
});

describe('boxes of tokens on a drawn formula', () => {
  it('places a box from the glyph run, scaled and padded', () => {
    const [box] = tokenBoxes(layoutOf([glyph('1', 0), glyph('2', 500)]), sourceTokens('12'), geo);
    // x: left + pad; width to the last glyph + 0.58 size; top 0.74 size above the baseline at pad + ascent.
    expect(box).toEqual({ x: 108, y: 50 + 8 + 20 - 14.8, w: (500 + 580) * 0.02, h: 18 });
  });

  it('keeps a narrow glyph at least 6 px wide', () => {
    const [box] = tokenBoxes(layoutOf([glyph('1', 0, 0, 100)]), sourceTokens('1'), geo);
    expect(box!.w).toBe(6);
  });

  it.each<[string, string, MathItem[], (number | null)[]]>([
    ['command letters are passed over', '\\sin x', [glyph('s', 0), glyph('i', 400), glyph('n', 700), glyph('x', 1300)], [1300]],
    ['a point on the drawing matches a comma in the source', '3,5', [glyph('3', 0), glyph('.', 500), glyph('5', 800)], [0]],
    ['a comma on the drawing matches a point in the source', '3.5', [glyph('3', 0), glyph(',', 500), glyph('5', 800)], [0]],
    ['a token missing from the drawing has no box', 'a+b', [glyph('a', 0), glyph('+', 500)], [0, null]],
    ['matches go forward only', 'x+x', [glyph('x', 0), glyph('+', 500), glyph('x', 1000)], [0, 1000]],
  ])('%s', (_name, source, items, xs) => {
    const boxes = tokenBoxes(layoutOf(items), sourceTokens(source), geo);
    expect(boxes.map((b) => (b ? Math.round((b.x - geo.left - geo.pad) / geo.u) : null))).toEqual(xs);
  });
});

describe('the token under the pointer', () => {
  const boxes: (TokenBox | null)[] = [{ x: 0, y: 0, w: 10, h: 10 }, null, { x: 40, y: 0, w: 10, h: 10 }];
  it.each<[string, number, number, number]>([
    ['inside a box', 5, 5, 0],
    ['nearer the second', 31, 5, 2],
    ['at the edge of reach', 10 + HIT_PX, 5, 0],
    ['beyond reach', 25, 5 + 40, -1],
    ['between, a little past the middle', 26, 5, 2],
  ])('%s', (_name, x, y, want) => {
    expect(tokenAt(boxes, x, y)).toBe(want);
  });
});

it.each<[number, number]>([
  [1, 44],
  [2, 52],
  [5, 91],
])('the token field for %i characters is %i px wide', (n, w) => {
  expect(fieldWidth(n)).toBe(w);
});

describe('boxes on formulas laid out by the engine', () => {
  beforeAll(() => {
    const rt = MathRuntime.fromModule(mathModule(), MATH_ABI_VERSION)!;
    setMathRuntimeSource(() => rt);
  });
  afterAll(() => setMathRuntimeSource(null));

  const boxesOf = (latex: string) => {
    const src = sourceFromLatex(latex);
    const source = src.ok ? src.value : latex;
    const layout = layoutMath(latex);
    if (!layout.ok) throw new Error(`no layout for ${latex}`);
    const tokens = sourceTokens(source);
    return { source, tokens, boxes: tokenBoxes(layout.value, tokens, geo) };
  };

  it.each<[string, string, string[]]>([
    ['a fraction', '\\frac{12}{35}', ['12', '35']],
    ['a power and an index', 'x^{2}+a_{1}', ['x', '2', 'a', '1']],
    ['a sine', '\\sin x', ['x']],
    ['a decimal comma', '3{,}5+x', ['3,5', 'x']],
    ['a decimal point', '0.25\\cdot y', ['0.25', 'y']],
  ])('every token of %s has a box', (_name, latex, want) => {
    const { tokens, boxes } = boxesOf(latex);
    expect(tokens.map((t) => t.text)).toEqual(want);
    expect(boxes.every((b) => b !== null && b.w >= 6 && b.h > 0)).toBe(true);
  });

  it('puts the numerator above the denominator', () => {
    const [num, den] = boxesOf('\\frac{12}{35}').boxes;
    expect(num!.y + num!.h).toBeLessThanOrEqual(den!.y + 1);
  });

  it('puts an exponent right of and above its base', () => {
    const [base, exp] = boxesOf('x^{2}').boxes;
    expect(exp!.x).toBeGreaterThan(base!.x);
    expect(exp!.y).toBeLessThan(base!.y);
  });

  it('the source of a decimal comma converts back to the same formula after a replacement', () => {
    const { source, tokens } = boxesOf('3{,}5+x');
    const conv = sourceToLatex(replaceToken(source, tokens[0]!, '4,2'));
    expect(conv.ok && conv.value.replace(/\s/g, '')).toBe('4{,}2+x');
  });
});
