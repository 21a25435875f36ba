import { describe, expect, it } from 'vitest';
import type { PackItem } from '../packs';
import type { MathTemplate } from '../templates';
import { numKeys, letterKeys } from './constants';
import { backspaceSource, starStays, xAsTimes, sourceOf, moveCaret } from './source-edits';
import { commandAt, matchShortcut, shortcutEntries, wordAt } from './suggest';
import { packData, tabsFor, recentItems } from './tabs';
import { doneVerdict, previewNote, tooLongVerdict, type DoneFacts } from './verdict';

const item = (id: string, over: Partial<PackItem> = {}): PackItem => ({
  id,
  label: id,
  labelEn: id,
  latex: `\\${id}`,
  group: 'g',
  action: 'template',
  tabKeyword: '',
  typeWord: '',
  ...over,
});

describe('shortcut matching', () => {
  const mine: MathTemplate[] = [{ id: 't1', name: 'Phân thức kèm điều kiện', shortcut: 'ptdk', latex: '\\frac{a}{b}, b \\ne 0' }];
  const packs = [
    item('frac', { label: 'Phân số', tabKeyword: 'ps', latex: '\\frac{\\square}{\\square}' }),
    item('sqrt', { label: 'Căn bậc hai', tabKeyword: 'can', latex: '\\sqrt{\\square}' }),
    item('col', { label: 'Đặt tính', tabKeyword: 'dt', latex: '', action: 'column' }),
    item('quiet', { label: 'Không mã', latex: '\\alpha' }),
    item('empty', { label: 'Trống', tabKeyword: 'tr', latex: '' }),
  ];
  const entries = shortcutEntries(mine, packs, 'vi');
  it.each([
    ['two letters, exact', 'ps', 'Phân số'],
    ['two letters, only a prefix of a shortcut', 'pt', null],
    ['two letters, only a prefix of a name', 'ph', null],
    ['three letters, prefix of a personal shortcut', 'ptd', 'Phân thức kèm điều kiện'],
    ['exact shortcut of three', 'can', 'Căn bậc hai'],
    ['three letters, prefix of a name without diacritics', 'cann', null],
    ['name prefix with spaces dropped', 'canbac', 'Căn bậc hai'],
    ['personal name prefix', 'phanthuc', 'Phân thức kèm điều kiện'],
    ['column arithmetic by its keyword', 'dt', 'Đặt tính'],
    ['an item with neither LaTeX nor column is never offered', 'tr', null],
    ['an item without a keyword is not a shortcut', 'khongma', null],
    ['case does not matter', 'PS', 'Phân số'],
  ])('%s: %s', (_, word, name) => {
    expect(matchShortcut(word, entries)?.name ?? null).toBe(name);
  });

  it('puts personal templates before pack items', () => {
    const clash = shortcutEntries([{ id: 't', name: 'Của tôi', shortcut: 'ps', latex: 'x' }], packs, 'vi');
    expect(matchShortcut('ps', clash)).toMatchObject({ name: 'Của tôi', own: true });
  });
});

describe('the word and command before the caret', () => {
  it.each([
    ['x + ps', 'ps'],
    ['2ps', null],
    ['\\frac', null],
    ['x+ab1', 'ab1'],
    ['\\text{ps', null],
    ['\\text{a} ps', 'ps'],
    ['ăps', null],
  ])('word of %j is %j', (src, word) => {
    expect(wordAt(src, src.length)?.word ?? null).toBe(word);
  });
  it.each([
    ['x + \\fr', 'fr', 4],
    ['\\', '', 0],
    ['\\\\fr', null, 0],
    ['\\căn', 'can', 0],
    ['x fr', null, 0],
  ])('command of %j is %j', (src, query, start) => {
    const c = commandAt(src, src.length);
    expect(c ? [c.query, c.start] : null).toEqual(query === null ? null : [query, start]);
  });
});

describe('Done verdicts', () => {
  const base: DoneFacts = { src: 'x + 1', issue: null, refused: null, width: 1000, inText: false };
  const issue = { code: 'missing_close' as const, at: 5, arg: '' };
  it.each<[string, Partial<DoneFacts>, ReturnType<typeof doneVerdict>]>([
    ['a good formula goes up', {}, null],
    ['an issue comes first', { src: '', issue, refused: 'too_long' }, { kind: 'issue', issue }],
    ['empty', { src: '  ' }, { kind: 'empty' }],
    ['two holes left', { src: '\\frac{□}{□}' }, { kind: 'holes', n: 2 }],
    ['holes before a refusal', { src: '□', refused: 'too_long' }, { kind: 'holes', n: 1 }],
    ['a refused command', { refused: 'too_long' }, { kind: 'tooLong' }],
    ['wider than the board', { width: 1_600_001 }, { kind: 'tooLong' }],
    ['exactly as wide as allowed', { width: 1_600_000 }, null],
    ['inside text width does not count', { width: 3_000_000, inText: true }, null],
  ])('%s', (_, over, verdict) => {
    expect(doneVerdict({ ...base, ...over })).toEqual(verdict);
  });

  it.each([
    [null, 10, false, false],
    ['too_long', 10, true, true],
  ] as const)('too long: refused %j', (refused, width, inText, out) => {
    expect(tooLongVerdict(refused, width, inText)).toBe(out);
  });

  it.each([
    ['', null, 'hint'],
    ['', 'too_long', 'hint'],
    ['x', 'too_long', 'tooLong'],
    ['x', null, null],
  ] as const)('preview note of %j refused %j', (src, refused, note) => {
    expect(previewNote(src, refused)).toBe(note);
  });
});

describe('backspace on the control bar', () => {
  it.each([
    ['10 + 2', 6, 6, '10 +', 4],
    ['10 +', 4, 4, '10', 2],
    ['3{,}5', 1, 1, '{,}5', 0],
    ['3{,}5', 2, 2, '35', 1],
    ['3{,}5', 3, 3, '35', 1],
    ['3{,}5', 4, 4, '35', 1],
    ['x \\times ', 9, 9, 'x', 1],
    ['ab', 0, 0, 'ab', 0],
    ['abc', 1, 3, 'a', 1],
    ['x😀', 3, 3, 'x', 1],
  ])('%j at [%i, %i]', (src, a, b, out, at) => {
    expect(backspaceSource(src, a, b)).toEqual({ src: out, at });
  });

  it('deletes the 2, then the plus, leaving 10', () => {
    let s = { src: '10 + 2', at: 6 };
    s = backspaceSource(s.src, s.at, s.at);
    s = backspaceSource(s.src, s.at, s.at);
    expect(s.src).toBe('10');
  });

  it.each([
    ['ab', 1, 1, -1, 0],
    ['ab', 2, 2, 1, 2],
    ['abcd', 1, 3, -1, 1],
    ['abcd', 1, 3, 1, 3],
    ['😀', 2, 2, -1, 0],
  ] as const)('arrow over %j', (src, a, b, dir, at) => {
    expect(moveCaret(src, a, b, dir)).toBe(at);
  });
});

describe('source rules', () => {
  it.each([
    ['x^', true],
    ['x_ ', true],
    ['\\alpha', true],
    ['2', false],
    ['x', false],
  ])('"*" after %j stays: %j', (before, stays) => {
    expect(starStays(before, before.length)).toBe(stays);
  });

  it.each([
    ['27x45', '27 \\times 45'],
    ['27 x 45 =', '27 \\times 45 ='],
    ['3,5 X 2', '3,5 \\times 2'],
    ['3{,}5x2', '3{,}5 \\times 2'],
    ['123x45 =', '123 \\times 45 ='],
    ['1,5 X 2.25', '1,5 \\times 2.25'],
    ['2x + 1', '2x + 1'],
    ['x', 'x'],
    ['12 x 3 x 4', '12 x 3 x 4'],
    ['a x b', 'a x b'],
  ])('xAsTimes %j', (src, out) => {
    expect(xAsTimes(src)).toBe(out);
  });

  it.each([
    ['\\square', null, ''],
    [' \\square \\square ', 'x', ''],
    ['\\frac{1}{2}', '1/2', '1/2'],
    ['\\weird', null, '\\weird'],
  ])('first source of %j', (latex, converted, src) => {
    expect(sourceOf(latex, () => converted)).toBe(src);
  });
});

describe('tabs and pack data', () => {
  it.each([
    ['G1_2', true, true, ['num', 'common', 'recent']],
    ['G3_5', true, false, ['num', 'abc', 'common', 'recent']],
    ['G3_5', false, true, ['common', 'recent']],
    ['G6_12', false, true, ['common', 'greek', 'gallery', 'recent']],
    ['G6_12', false, false, ['common', 'gallery', 'recent']],
    ['G6_12', true, true, ['num', 'abc', 'common', 'greek', 'gallery', 'recent']],
  ] as const)('%s sheet %j greek %j', (band, sheet, greek, tabs) => {
    expect(tabsFor(band, sheet, greek)).toEqual(tabs);
  });

  const alpha = item('alpha', { group: 'greek' });
  const eq = item('eq', { latex: 'a = b' });
  const col = item('col', { latex: '', action: 'column' });
  const env = item('cases', { latex: '\\begin{cases}\\end{cases}' });
  const src = {
    groups: [
      { id: 'greek', items: [alpha] },
      { id: 'ops', items: [eq, item('plus'), col, env, item('minus')] },
    ],
    frequent: [item('minus'), alpha],
    structure: [item('frac')],
  };
  it.each([
    ['G6_12', ['minus', 'frac', 'plus'], ['eq', 'col', 'cases']],
    ['G3_5', ['minus', 'frac', 'plus', 'eq', 'col', 'cases'], []],
  ] as const)('%s splits common and gallery', (band, common, gallery) => {
    const d = packData(src, band);
    expect([d.common.map((i) => i.id), d.gallery.map((i) => i.id), d.greek.map((i) => i.id)]).toEqual([common, gallery, ['alpha']]);
    expect(d.all).toHaveLength(6);
  });

  it('maps recent ids to items and drops unknown ones', () => {
    expect(recentItems(['eq', 'gone', 'alpha'], packData(src, 'G6_12').all).map((i) => i.id)).toEqual(['eq', 'alpha']);
  });

  it.each([
    ['G6_12', 24, '\\'],
    ['G3_5', 24, 'y'],
    ['G1_2', 22, '/'],
  ] as const)('%s number pad has %i keys ending %j', (band, n, last) => {
    const keys = numKeys(band);
    expect([keys.length, keys.at(-1)]).toEqual([n, last]);
  });

  it.each([
    ['G6_12', 28],
    ['G1_2', 27],
  ] as const)('%s letter pad has %i keys', (band, n) => {
    expect(letterKeys(band, false)).toHaveLength(n);
  });
});
