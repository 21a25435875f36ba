import { afterEach, describe, expect, it } from 'vitest';
import {
  lineBaselines,
  lineMetrics,
  mathBaseline,
  segWidthEstimate,
  setMathMeasure,
  textBox,
  textHeight,
  textLines,
  type BProps,
  type BRun,
  type MathBox,
  type MathMeasure,
  type RunStyle,
  type TextLine,
} from '../model';

const PLAIN: RunStyle = { color: 'black', fontSize: 30, bold: false, italic: false };
const run = (text: string, style: Partial<RunStyle> = {}): BRun => ({ text, ...PLAIN, ...style });
const math = (text: string, latex: string, style: Partial<RunStyle> = {}): BRun => ({ ...run(text, style), math: latex });
const boxOf = (runs: BRun[], fontSize = 30): BProps => ({ points: [0, 0], text: runs.map((r) => r.text).join(''), fontSize, runs });

// A formula twice as tall as the text around it, ascent 40 and descent 20 per 30 of size.
const tall: MathMeasure = (_latex, fontSize) => ({ w: 3 * fontSize, ascent: (fontSize * 4) / 3, descent: (fontSize * 2) / 3 });

afterEach(() => setMathMeasure(null));

describe('textLines', () => {
  it.each<[string, BProps, { size: number; texts: string[] }[]]>([
    ['one plain line', { points: [], text: 'abc' }, [{ size: 30, texts: ['abc'] }]],
    ['absent size is 30', { points: [], text: 'a\nb' }, [{ size: 30, texts: ['a'] }, { size: 30, texts: ['b'] }]],
    ['an empty text: one empty line', { points: [], text: '', fontSize: 40 }, [{ size: 40, texts: [] }]],
    ['a trailing line feed opens an empty line', { points: [], text: 'a\n' }, [{ size: 30, texts: ['a'] }, { size: 30, texts: [] }]],
    [
      'a bigger run raises its line; new lines start at the box size',
      boxOf([run('a'), run('B\nc', { fontSize: 56 }), run('d')]),
      [{ size: 56, texts: ['a', 'B'] }, { size: 56, texts: ['c', 'd'] }],
    ],
    [
      'a run that only reaches a line through its line feed still raises it',
      boxOf([run('A\n', { fontSize: 72 }), run('b', { fontSize: 22 })]),
      [{ size: 72, texts: ['A'] }, { size: 72, texts: ['b'] }],
    ],
    ['never below the box size', boxOf([run('a', { fontSize: 22 }), run('b', { fontSize: 22, bold: true })], 40), [{ size: 40, texts: ['a', 'b'] }]],
    ['a formula joins the current line', boxOf([run('a\n'), math('x\ny', 'x', { fontSize: 40 })]), [{ size: 30, texts: ['a'] }, { size: 40, texts: ['x\ny'] }]],
    // The edge case: runs that do not join to the text are not used.
    [
      'runs that do not join to the text: the box style',
      { points: [], text: 'ab\nc', fontSize: 22, runs: [run('xx', { fontSize: 72 }), run('y')] },
      [{ size: 22, texts: ['ab'] }, { size: 22, texts: ['c'] }],
    ],
  ])('%s', (_name, p, want) => {
    const { lines } = textLines(p);
    expect(lines.map((l) => ({ size: l.size, texts: l.segs.map((s) => s.text) }))).toEqual(want);
  });

  it('gives the box size as base', () => {
    expect(textLines({ points: [], text: 'a', fontSize: 22 }).base).toBe(22);
    expect(textLines({ points: [], text: 'a' }).base).toBe(30);
  });

  it('measured formulas carry their box and set the line math metrics', () => {
    const sizes: MathMeasure = (latex) => (latex === 'big' ? { w: 100, ascent: 50, descent: 10 } : { w: 20, ascent: 15, descent: 30 });
    const { lines } = textLines(boxOf([run('a'), math('B', 'big'), math('s', 'small'), run('\nc')]), sizes);
    const [first, second] = lines;
    expect(first!.segs.map((s) => s.box)).toEqual([undefined, { w: 100, ascent: 50, descent: 10 }, { w: 20, ascent: 15, descent: 30 }]);
    expect([first!.mathAscent, first!.mathDescent]).toEqual([50, 30]);
    expect(second).toEqual({ segs: [run('c')], size: 30 });
  });

  it('uses the registered measure, and estimates before one is registered or when told to', () => {
    const p = boxOf([math('x²', 'x^2')]);
    expect(textLines(p).lines[0]!.segs[0]!.box).toBeUndefined();
    setMathMeasure(tall);
    expect(textLines(p).lines[0]!.segs[0]!.box).toEqual({ w: 90, ascent: 40, descent: 20 });
    expect(textLines(p, null).lines[0]!.segs[0]!.box).toBeUndefined();
  });

  it.each<[string, MathMeasure]>([
    ['throws', () => { throw new Error('not loaded'); }],
    ['cannot measure', () => null],
    ['answers NaN', () => ({ w: NaN, ascent: 1, descent: 1 })],
  ])('a measure that %s: the formula is estimated', (_name, measure) => {
    const { lines } = textLines(boxOf([math('x²', 'x^2')]), measure);
    expect(lines[0]!.segs[0]!.box).toBeUndefined();
    expect(lines[0]!.mathAscent).toBeUndefined();
  });

  it('passes the run size and weight to the measure', () => {
    const calls: unknown[] = [];
    textLines(boxOf([math('x', 'x', { fontSize: 56, bold: true })]), (...args) => {
      calls.push(args);
      return null;
    });
    expect(calls).toEqual([['x', 56, true]]);
  });
});

describe('line metrics', () => {
  const line = (size: number, math?: Pick<MathBox, 'ascent' | 'descent'>): TextLine =>
    math ? { segs: [], size, mathAscent: math.ascent, mathDescent: math.descent } : { segs: [], size };

  it.each<[string, TextLine, number, number]>([
    ['plain', line(30), 37.5, 28.62],
    ['a formula smaller than the text: as plain', line(30, { ascent: 10, descent: 5 }), 37.5, 28.62],
    // ascent 40 + pad 3.75; descent 20 + 3.75.
    ['a tall formula', line(30, { ascent: 40, descent: 20 }), 67.5, 43.75],
    ['a deep formula only: the text ascent stays', line(30, { ascent: 10, descent: 30 }), 28.62 + 33.75, 28.62],
  ])('%s', (_name, l, height, baseline) => {
    const m = lineMetrics(l);
    expect(m.height).toBeCloseTo(height, 9);
    expect(m.baseline).toBeCloseTo(baseline, 9);
  });

  it('a single-style box has baselines at 0.829 fs + i · 1.25 fs', () => {
    const layout = textLines({ points: [], text: 'a\nb\nc', fontSize: 40 });
    const got = lineBaselines(layout);
    [33.16, 83.16, 133.16].forEach((b, i) => expect(got[i]).toBeCloseTo(b, 9));
  });

  it('a taller line pushes the lines below it down', () => {
    // Line 1 at 72 (90 high, from −3.75), line 2 at 30.
    const got = lineBaselines(textLines(boxOf([run('A\n', { fontSize: 72 }), run('\nb')])));
    expect(got).toHaveLength(3);
    expect(got[0]).toBeCloseTo(-3.75 + 0.954 * 72, 9);
    expect(got[1]).toBeCloseTo(-3.75 + 90 + 0.954 * 72, 9);
    expect(got[2]).toBeCloseTo(-3.75 + 180 + 0.954 * 30, 9);
  });

  it('a tall formula line moves its baseline and the next lines', () => {
    const got = lineBaselines(textLines(boxOf([math('x', 'x'), run('\nb')]), tall));
    expect(got[0]).toBeCloseTo(40, 9);
    expect(got[1]).toBeCloseTo(-3.75 + 67.5 + 28.62, 9);
  });

  it.each([
    // Small: the text baseline, as if the formula were text.
    [30, 10_000, 5_000, 24.87],
    // Tall: its top at the anchor, the baseline its ascent below.
    [30, 40_000, 20_000, 40],
    [56, 80_000, 1_000, 80],
  ])('mathBaseline(%i, %i, %i) = %f', (fs, ascent, descent, want) => {
    expect(mathBaseline(fs, ascent, descent)).toBeCloseTo(want, 9);
  });

  it('agrees with the same formula alone in a text box', () => {
    const inBox = lineBaselines(textLines(boxOf([math('x', 'x')]), tall))[0];
    expect(mathBaseline(30, 40_000, 20_000)).toBe(inBox);
  });
});

describe('sizes', () => {
  it('a single-style 30-unit box of two lines is 75 high; its text box 79', () => {
    const p: BProps = { points: [10, 10], text: 'ab\ncd', fontSize: 30 };
    expect(textHeight(textLines(p).lines)).toBe(75);
    expect(textBox(p).h).toBe(79);
  });

  it.each<[string, BRun & { box?: MathBox }, number]>([
    ['code units × size × 0.6', run('abc', { fontSize: 40 }), 72],
    // An emoji is two code units: estimated as two characters.
    ['an emoji counts two', run('\u{1F600}'), 36],
    ['a measured formula: its width', { ...math('x²', 'x^2'), box: { w: 55, ascent: 1, descent: 1 } }, 55],
    ['an unmeasured formula: its text form', math('x²', 'x^2'), 36],
  ])('segment width: %s', (_name, seg, want) => {
    expect(segWidthEstimate(seg)).toBeCloseTo(want, 9);
  });

  it('the text box is as wide as the widest line, formulas measured', () => {
    const p = boxOf([run('ab\n'), math('x', 'x'), run('c')]);
    expect(textBox(p, null).w).toBeCloseTo(36 + 4, 9);
    expect(textBox(p, tall).w).toBeCloseTo(90 + 18 + 4, 9);
    expect(textBox(p, tall).h).toBeCloseTo(37.5 + 67.5 + 4, 9);
  });
});
