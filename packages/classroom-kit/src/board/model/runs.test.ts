import { describe, expect, it } from 'vitest';
import {
  hardWrapRuns,
  hasMathRun,
  packRuns,
  runsOf,
  sameText,
  sliceRuns,
  styleAt,
  styleRuns,
  textFont,
  trimRuns,
  withRuns,
  type BProps,
  type BRun,
  type RunStyle,
} from '../model';

const PLAIN: RunStyle = { color: 'black', fontSize: 30, bold: false, italic: false };
const run = (text: string, style: Partial<RunStyle> = {}): BRun => ({ text, ...PLAIN, ...style });
const math = (text: string, latex: string, style: Partial<RunStyle> = {}): BRun => ({ ...run(text, style), math: latex });
const red = { color: 'red' };
const big = { fontSize: 56 };
const bold = { bold: true };

const EMOJI = '\u{1F600}'; // two code units

describe('runsOf', () => {
  it.each<[string, BProps, BRun[]]>([
    ['valid runs', { points: [], text: 'ab', runs: [run('a'), run('b', red)] }, [run('a'), run('b', red)]],
    ['one formula run', { points: [], text: 'x²', runs: [math('x²', 'x^2')] }, [math('x²', 'x^2')]],
    [
      'runs that do not join to the text: one run in the box style',
      { points: [], text: 'abc', color: 'blue', fontSize: 40, bold: true, runs: [run('a'), run('b', red)] },
      [run('abc', { color: 'blue', fontSize: 40, bold: true })],
    ],
    ['a lone plain run is not canonical', { points: [], text: 'ab', runs: [run('ab', red)] }, [run('ab')]],
    ['no runs: the box style, defaults filled in', { points: [], text: 'ab', color: '' }, [run('ab')]],
    ['an empty text', { points: [], text: '' }, []],
    ['no text at all', { points: [] }, []],
  ])('%s', (_name, p, want) => {
    expect(runsOf(p)).toEqual(want);
  });

  it('hands out copies, so an editor may change them', () => {
    const p: BProps = { points: [], text: 'ab', runs: [run('a'), run('b', red)] };
    runsOf(p)[0]!.text = 'z';
    expect(p.runs![0]!.text).toBe('a');
  });
});

describe('packRuns', () => {
  it.each<[string, BRun[], BRun[]]>([
    ['drops empty runs', [run(''), run('a'), run('', red)], [run('a')]],
    ['merges equal neighbours', [run('a'), run('b'), run('c', red), run('d', red)], [run('ab'), run('cd', red)]],
    ['merges across a dropped empty run', [run('a'), run('', red), run('b')], [run('ab')]],
    ['keeps different styles apart', [run('a'), run('b', bold)], [run('a'), run('b', bold)]],
    ['never merges a formula', [run('a'), math('x', 'x'), math('x', 'x'), run('b')], [run('a'), math('x', 'x'), math('x', 'x'), run('b')]],
    ['drops an empty formula', [run('a'), math('', 'x'), run('b')], [run('ab')]],
  ])('%s', (_name, runs, want) => {
    expect(packRuns(runs)).toEqual(want);
  });

  it('leaves its input alone', () => {
    const runs = [run('a'), run('b')];
    packRuns(runs);
    expect(runs).toEqual([run('a'), run('b')]);
  });
});

describe('withRuns', () => {
  const box: BProps = { points: [1, 2], text: 'old', color: 'green', fontSize: 22, bold: true, italic: true, runs: [run('o'), run('ld', red)] };

  it.each<[string, BRun[], RunStyle | undefined, Partial<BProps>]>([
    [
      'the box takes the first run style, runs kept',
      [run('ab', { ...red, ...big }), run('c')],
      undefined,
      { text: 'abc', color: 'red', fontSize: 56, runs: [run('ab', { ...red, ...big }), run('c')] },
    ],
    ['one style left: no runs', [run('a', bold), run('b', bold)], undefined, { text: 'ab', color: 'black', fontSize: 30, bold: true }],
    ['a lone formula keeps its runs', [math('x²', 'x^2', { italic: true })], undefined, { text: 'x²', color: 'black', fontSize: 30, italic: true, runs: [math('x²', 'x^2', { italic: true })] }],
    ['no runs: the base style', [], { color: 'blue', fontSize: 40, bold: true, italic: false }, { text: '', color: 'blue', fontSize: 40 }],
    ['no runs, no base: the box style', [run('')], undefined, { text: '', color: 'green', fontSize: 22 }],
  ])('%s', (_name, runs, base, want) => {
    expect(withRuns(box, runs, base)).toEqual({ points: [1, 2], ...want });
  });
});

describe('sameText', () => {
  const a: BProps = { points: [0, 0], text: 'ab', runs: [run('a'), run('b', red)] };
  it.each<[string, BProps, boolean]>([
    ['equal, elsewhere on the page', { points: [50, 50], text: 'ab', runs: [run('a'), run('b', red)] }, true],
    ['another text', { ...a, text: 'ac' }, false],
    ['another box style', { ...a, bold: true }, false],
    ['a default written out', { ...a, color: 'black', fontSize: 30 }, true],
    ['another run style', { ...a, runs: [run('a'), run('b', { color: 'blue' })] }, false],
    ['a run cut elsewhere', { ...a, runs: [run('ab')] }, false],
    ['a formula instead of text', { ...a, runs: [run('a'), math('b', 'b', red)] }, false],
  ])('%s: %s', (_name, b, want) => {
    expect(sameText(a, b)).toBe(want);
    expect(sameText(b, a)).toBe(want);
  });
});

describe('sliceRuns', () => {
  const three = [run('ab'), run('cd', red), run('ef', bold)];
  it.each<[string, BRun[], number, number, BRun[]]>([
    // Letter, emoji, letter: the end is pulled back out of the emoji.
    ['an end inside a pair moves back', [run(`a${EMOJI}b`)], 0, 2, [run('a')]],
    ['a start inside a pair moves forward', [run(`a${EMOJI}b`)], 2, 4, [run('b')]],
    ['both inside one pair: nothing', [run(`a${EMOJI}b`)], 2, 2, []],
    ['whole pairs are kept', [run(`a${EMOJI}b`)], 1, 3, [run(EMOJI)]],
    ['a pair split over two runs (already broken) is not cut further', [run('a\uD83D'), run('\uDE00b', red)], 0, 2, [run('a')]],
    ['across runs', three, 1, 5, [run('b'), run('cd', red), run('e', bold)]],
    ['clamped to the text', three, -5, 50, three],
    ['an empty range', three, 3, 3, []],
    ['a reversed range', three, 4, 2, []],
    ['a formula wholly inside', [run('a'), math('xy', 'x y'), run('b')], 1, 3, [math('xy', 'x y')]],
    ['a formula cut by the range is dropped', [run('a'), math('xy', 'x y'), run('b')], 2, 4, [run('b')]],
    ['unpacked input comes out packed', [run('a'), run('b'), run('c', red)], 0, 2, [run('ab')]],
  ])('%s', (_name, runs, a, z, want) => {
    expect(sliceRuns(runs, a, z)).toEqual(want);
  });
});

describe('styleRuns', () => {
  it.each<[string, BRun[], number, number, Partial<RunStyle>, BRun[]]>([
    // Letter, emoji, letter: the end is pushed out past the emoji.
    ['an end inside a pair moves forward', [run(`a${EMOJI}b`)], 0, 2, red, [run(`a${EMOJI}`, red), run('b')]],
    ['a start inside a pair moves back', [run(`a${EMOJI}b`)], 2, 4, red, [run('a'), run(`${EMOJI}b`, red)]],
    ['the middle of a run: three pieces', [run('abcde')], 1, 4, bold, [run('a'), run('bcd', bold), run('e')]],
    ['across runs', [run('ab'), run('cd', big)], 1, 3, red, [run('a'), run('b', red), run('c', { ...red, ...big }), run('d', big)]],
    ['a patch equal to the style: packed back', [run('ab'), run('cd', red)], 0, 2, red, [run('abcd', red)]],
    ['undefined patch fields change nothing', [run('ab', bold)], 0, 2, { bold: undefined, color: 'blue' }, [run('ab', { bold: true, color: 'blue' })]],
    ['an empty range', [run('abc')], 1, 1, red, [run('abc')]],
    [
      'a formula touched at one end takes the patch, keeping its italic',
      [run('ab'), math('xy', 'x y', { italic: true })],
      1,
      3,
      { color: 'red', italic: false, bold: true },
      [run('a'), run('b', { color: 'red', bold: true }), math('xy', 'x y', { color: 'red', bold: true, italic: true })],
    ],
    ['a formula next to the range stays', [run('ab'), math('xy', 'x y')], 0, 2, red, [run('ab', red), math('xy', 'x y')]],
  ])('%s', (_name, runs, a, z, patch, want) => {
    expect(styleRuns(runs, a, z, patch)).toEqual(want);
  });
});

describe('styleAt', () => {
  const runs = [run('ab'), run('cd', red)];
  it.each<[number, RunStyle | null]>([
    [0, PLAIN],
    [1, PLAIN],
    [2, { ...PLAIN, ...red }],
    [4, { ...PLAIN, ...red }],
    [99, { ...PLAIN, ...red }],
  ])('character %i', (i, want) => {
    expect(styleAt(runs, i)).toEqual(want);
  });

  it('none without runs', () => {
    expect(styleAt([], 0)).toBeNull();
  });
});

describe('trimRuns', () => {
  it.each<[string, BRun[], BRun[]]>([
    ['keeps each remaining character its style', [run('  a', red), run('b '), run(' \n', bold)], [run('a', red), run('b')]],
    ['white space inside stays', [run(' a  b ')], [run('a  b')]],
    ['all white space: no runs', [run(' \t'), run('\n ', red)], []],
    ['nothing to trim', [run('ab'), run('c', red)], [run('ab'), run('c', red)]],
    ['a formula is content, even with spaces in its text form', [run(' '), math(' x ', 'x'), run(' ')], [math(' x ', 'x')]],
  ])('%s', (_name, runs, want) => {
    expect(trimRuns(runs)).toEqual(want);
  });
});

describe('hardWrapRuns', () => {
  it.each<[string, BRun[], number[], BRun[]]>([
    ['a space before the wrap becomes the line feed', [run('hello world')], [6], [run('hello\nworld')]],
    ['no space: a line feed is inserted', [run('abcdef')], [3], [run('abc\ndef')]],
    ['several wraps', [run('one two three')], [4, 8], [run('one\ntwo\nthree')]],
    ['unordered and repeated', [run('abcdef')], [4, 2, 4], [run('ab\ncd\nef')]],
    ['positions at or before the start, or at the end, are ignored', [run('abc')], [0, -2, 3, 9], [run('abc')]],
    ['a wrap after a line feed adds nothing', [run('ab\ncd')], [3], [run('ab\ncd')]],
    ['the line feed goes to the run before the wrap', [run('ab', red), run('cd')], [2], [run('ab\n', red), run('cd')]],
    ['a space at the end of the run before is replaced', [run('ab ', red), run('cd')], [3], [run('ab\n', red), run('cd')]],
    ['a wrap inside a pair goes before the character', [run(`ab${EMOJI}`)], [3], [run(`ab\n${EMOJI}`)]],
    ['after a formula: a line feed run in the next run style', [run('a'), math('x', 'x'), run('b', red)], [2], [run('a'), math('x', 'x'), run('\nb', red)]],
    ['at a formula start: before it', [run('a'), math('xy', 'x y')], [1], [run('a\n'), math('xy', 'x y')]],
    ['inside a formula: before it', [run('a '), math('xyz', 'x y z')], [3], [run('a\n'), math('xyz', 'x y z')]],
    ['between two formulas', [math('x', 'x'), math('y', 'y', big)], [1], [math('x', 'x'), run('\n', big), math('y', 'y', big)]],
    ['inside a formula at the very start: nothing before it', [math('xy', 'x y'), run('a')], [1], [math('xy', 'x y'), run('a')]],
  ])('%s', (_name, runs, at, want) => {
    expect(hardWrapRuns(runs, at)).toEqual(want);
  });
});

describe('textFont', () => {
  it.each<[Partial<RunStyle>, string]>([
    [{}, '400 30px Nunito'],
    [{ bold: true }, '800 30px Nunito'],
    [{ italic: true }, 'italic 400 30px Nunito'],
    [{ bold: true, italic: true }, 'italic 800 30px Nunito'],
  ])('%o', (style, want) => {
    expect(textFont({ ...PLAIN, ...style }, 30, 'Nunito')).toBe(want);
  });
});

it('hasMathRun', () => {
  expect([hasMathRun(undefined), hasMathRun([run('a')]), hasMathRun([run('a'), math('x', 'x')]), hasMathRun([{ ...run('a'), math: '' }])]).toEqual([
    false,
    false,
    true,
    false,
  ]);
});
