// The plain rules: typed answers to LaTeX, LaTeX to its readable text form,
// flat strings with dollar signs to runs, and run keys.
import { describe, expect, it } from 'vitest';
import { dollarRuns, runKeys } from './runs';
import { latexToText } from './text-form';
import { typedToLatexFallback } from './typed';

describe('a typed answer as LaTeX without the module', () => {
  it.each<[string, string]>([
    ['1/2', '\\frac{1}{2}'],
    [' 12 / 5 ', '\\frac{12}{5}'],
    ['□/4', '\\frac{}{4}'],
    ['x+1/2', 'x+\\frac{1}{2}'],
    ['3*4', '3 \\times 4'],
    ['3×4', '3 \\times 4'],
    ['x^10', 'x^{10}'],
    ['x²+y³', 'x^{2}+y^{3}'],
    ['−5', '-5'],
    ['sqrt( 9 )', '\\sqrt{9}'],
    ['sqrt((1))', 'sqrt((1))'],
    ['a    +   b', 'a + b'],
    ['  \\frac{1}{2}  ', '\\frac{1}{2}'],
    ['   ', ''],
  ])('%j → %j', (keys, latex) => {
    expect(typedToLatexFallback(keys)).toBe(latex);
  });
});

describe('the text form of a formula', () => {
  it.each<[string, string]>([
    ['\\frac{1}{2}', '1/2'],
    ['\\frac{\\frac{1}{2}}{3}', '1/2/3'],
    ['\\frac{1}{\\frac{2}{\\frac{3}{\\frac{4}{5}}}}', '1/2/3/4/5'],
    ['x^{2}+y^3', 'x²+y³'],
    ['x^{10}', 'x^10'],
    ['\\sqrt{x}', '√x'],
    ['\\sqrt{x+1}', '√(x+1)'],
    ['\\sqrt{\\sqrt{2}}', '√(√2)'],
    ['\\left(a+b\\right)', '(a+b)'],
    ['2\\times3\\div4\\cdot5', '2×3:4·5'],
    ['\\square+1', '□+1'],
    ['\\pi r \\le 4 \\neq \\infty', 'π r ≤ 4 ≠ ∞'],
    ['\\alpha+\\mathrm{x}', '+x'],
    ['\\{1;\\,2\\}', '{1; 2}'],
    ['  a   b  ', 'a b'],
  ])('%j → %j', (latex, text) => {
    expect(latexToText(latex)).toBe(text);
  });
});

describe('a flat string with dollar signs', () => {
  it.each<[string, ReturnType<typeof dollarRuns>]>([
    ['Tính $\\frac{1}{2}$ nhé', [{ text: 'Tính ' }, { math: '\\frac{1}{2}' }, { text: ' nhé' }]],
    ['Giá 5$', [{ text: 'Giá 5$' }]],
    ['$a$ và $b', [{ math: 'a' }, { text: ' và $b' }]],
    ['x $ $ y', [{ text: 'x $$ y' }]],
    ['$a$$b$', [{ math: 'a' }, { math: 'b' }]],
    ['không có công thức', [{ text: 'không có công thức' }]],
    ['', []],
  ])('%j', (source, runs) => {
    expect(dollarRuns(source)).toEqual(runs);
  });
});

it('keys equal runs apart', () => {
  expect(runKeys([{ math: 'x' }, { text: 'x' }, { math: 'x' }, { text: null }])).toEqual(['m:x#0', 't:x#0', 'm:x#1', 't:#0']);
});
