import { describe, expect, it, vi } from 'vitest';
import { clipText, codePointClusters, firstCharacter, graphemes, PERSON_NAME_MAX } from './clip-text';

const KB100 = 100_000;
// Decomposed Vietnamese: "ế" as e + circumflex + acute, "ỗ" as o + circumflex + tilde.
const E_HAT_ACUTE = 'e\u0302\u0301';
const O_HAT_TILDE = 'o\u0302\u0303';
const FAMILY = '👨‍👩‍👧‍👦';
const SKIN = '👍🏽';
const FLAG_VN = '🇻🇳';
const SCRIPT_A = '𝒜';

const cases: [string, string | null | undefined, number, string][] = [
  ['absent', undefined, 40, ''],
  ['null', null, 40, ''],
  ['empty', '', 40, ''],
  ['only blanks and controls', ' \t\n\u0000\u00A0 ', 40, ''],
  ['short ASCII kept', 'Nguyen Van An', 40, 'Nguyen Van An'],
  ['exactly the limit kept', 'a'.repeat(40), 40, 'a'.repeat(40)],
  ['one over the limit cut', 'a'.repeat(41), 40, `${'a'.repeat(39)}…`],
  ['blanks trimmed and folded', '  Lê \t\n  Hoàng\u00A0\u00A0Nam \u2028', 40, 'Lê Hoàng Nam'],
  ['control characters fold to a blank', 'An\u0000\u0007Bình\u001B\u007F\u0085', 40, 'An Bình'],
  ['direction marks left out', 'An\u202Egnàoh\u202C\u2066x\u2069', 40, 'Angnàohx'],
  ['a blank before the cut is not kept', 'Nguyễn Văn An', 8, 'Nguyễn…'],
  ['composed Vietnamese counted by letter', 'Đỗ Thị Ngọc Ánh', 6, 'Đỗ Th…'],
  ['decomposed marks stay on their letter', `${E_HAT_ACUTE.repeat(3)}${O_HAT_TILDE.repeat(3)}`, 5, `${E_HAT_ACUTE.repeat(3)}${O_HAT_TILDE}…`],
  ['a decomposed name under the limit is kept as sent', `Nguy${E_HAT_ACUTE}n`, 40, `Nguy${E_HAT_ACUTE}n`],
  ['more code points than the limit but fewer letters kept whole', E_HAT_ACUTE.repeat(4), 5, E_HAT_ACUTE.repeat(4)],
  ['ZWJ family emoji is one character', FAMILY.repeat(5), 3, `${FAMILY.repeat(2)}…`],
  ['skin tone stays with its hand', `An ${SKIN.repeat(10)}`, 6, `An ${SKIN.repeat(2)}…`],
  ['flags are pairs', FLAG_VN.repeat(5), 3, `${FLAG_VN.repeat(2)}…`],
  ['surrogate pairs never split', SCRIPT_A.repeat(10), 4, `${SCRIPT_A.repeat(3)}…`],
  ['a lone surrogate becomes a replacement mark', 'a\uD800b\uDC00', 40, 'a\uFFFDb\uFFFD'],
  ['limits below two count as two', 'Bình', 1, 'B…'],
  ['100 KB ASCII', 'A'.repeat(KB100), 40, `${'A'.repeat(39)}…`],
  ['100 KB decomposed Vietnamese', E_HAT_ACUTE.repeat(KB100 / 3), 40, `${E_HAT_ACUTE.repeat(39)}…`],
  ['100 KB of family emoji', FAMILY.repeat(KB100 / FAMILY.length), 10, `${FAMILY.repeat(9)}…`],
  ['100 KB of blanks inside', `An${' '.repeat(KB100)}Bình`, 40, 'An…'],
  ['100 KB of controls inside', `An\u0000${'\u0001'.repeat(KB100)}Bình`, 40, 'An…'],
  ['100 KB of combining marks on one letter', `Lan ${'a'}${'\u0301'.repeat(KB100)}`, 40, 'Lan…'],
];

describe.each([
  ['the platform segmenter', graphemes],
  ['the code-point fallback', codePointClusters],
])('clipText with %s', (_, clusters) => {
  it.each(cases)('%s', (_label, text, max, want) => {
    expect(clipText(text, max, clusters)).toBe(want);
  });
});

describe.each([
  ['the platform segmenter', graphemes],
  ['the code-point fallback', codePointClusters],
])('firstCharacter with %s', (_, clusters) => {
  it.each([
    ['', ''],
    ['An', 'A'],
    [`${E_HAT_ACUTE}m`, E_HAT_ACUTE],
    [`${FAMILY}An`, FAMILY],
    [`${SCRIPT_A}n`, SCRIPT_A],
    [`${FLAG_VN}${FLAG_VN}`, FLAG_VN],
    ['B'.repeat(KB100), 'B'],
  ])('%s', (text, want) => {
    expect(firstCharacter(text, clusters)).toBe(want);
  });
});

describe('clipText cost', () => {
  it.each([
    ['ASCII', 'Nguyen Van An', 40],
    ['Vietnamese at the limit', 'Đỗ Thị Ngọc Ánh', 15],
    ['folded blanks', '  Lê \t Hoàng  ', 12],
  ])('segments nothing of a whole text no longer in code points than the limit (%s)', (_, text, max) => {
    const seen = vi.fn(graphemes);
    clipText(text, max, seen);
    expect(seen).not.toHaveBeenCalled();
  });

  it.each([
    ['one long word', 'A'.repeat(KB100)],
    ['emoji', FAMILY.repeat(KB100 / FAMILY.length)],
    ['blanks', ` ${' '.repeat(KB100)}An`],
    ['controls', '\u0000'.repeat(KB100)],
  ])('segments a short window of a 100 KB name (%s)', (_, text) => {
    const seen = vi.fn(graphemes);
    clipText(text, PERSON_NAME_MAX, seen);
    const segmented = seen.mock.calls.reduce((n, [s]) => n + s.length, 0);
    expect(segmented).toBeLessThan(PERSON_NAME_MAX * 40);
  });
});
