import { describe, expect, it } from 'vitest';
import { extensionOf, tabNameParts } from './tab-name';

describe('names on the source strip', () => {
  it.each([
    ['a short name keeps its stem whole', 'Bài 3.pdf', { head: 'Bài 3', tail: '' }],
    ['nine characters are not split', 'abcdefghi.pdf', { head: 'abcdefghi', tail: '' }],
    ['ten are: the last six stay whole', 'abcdefghij.pdf', { head: 'abcd', tail: 'efghij' }],
    ['a long lesson name', 'Bảng cửu chương tuần 12 bài 3.pptx', { head: 'Bảng cửu chương tuần 12', tail: ' bài 3' }],
    // A dotted stem keeps its own "extension" in the tail too.
    ['a dotted stem', 'Toan.chuong-hai.so-hoc-ban-dau.pdf', { head: 'Toan.chuon', tail: 'g-hai.so-hoc-ban-dau' }],
    ['a name without extension', 'Bài nhóm của tổ 2 lớp 3A', { head: 'Bài nhóm của tổ 2 ', tail: 'lớp 3A' }],
    ['a leading dot is no extension', '.hidden', { head: '.hidden', tail: '' }],
    ['a trailing dot is no extension', 'bai tap.', { head: 'bai tap.', tail: '' }],
    // Counted as the reader sees them: an emoji family is one character, never cut.
    ['emoji count as one each', '👨‍👩‍👧‍👦👨‍👩‍👧‍👦👨‍👩‍👧‍👦👨‍👩‍👧‍👦👨‍👩‍👧‍👦👨‍👩‍👧‍👦👨‍👩‍👧‍👦👨‍👩‍👧‍👦👨‍👩‍👧‍👦👨‍👩‍👧‍👦.png', { head: '👨‍👩‍👧‍👦👨‍👩‍👧‍👦👨‍👩‍👧‍👦👨‍👩‍👧‍👦', tail: '👨‍👩‍👧‍👦👨‍👩‍👧‍👦👨‍👩‍👧‍👦👨‍👩‍👧‍👦👨‍👩‍👧‍👦👨‍👩‍👧‍👦' }],
    // A decomposed name is brought to one form first: "ư" with its marks stays one letter.
    ['a decomposed name', 'Chu\u031Bo\u031Bng mo\u0323\u0302t bài 10.pdf', { head: 'Chương một ', tail: 'bài 10' }],
  ])('%s', (_, name, want) => {
    expect(tabNameParts(name)).toMatchObject(want);
  });

  it('keeps the full name with its extension for the tooltip', () => {
    expect(tabNameParts('Bảng cửu chương tuần 12 bài 3.pptx').full).toBe('Bảng cửu chương tuần 12 bài 3.pptx');
  });

  it.each([
    ['a.PDF', 'pdf'],
    ['a', ''],
    ['.a', ''],
    ['a.', ''],
    ['a.b.c', 'c'],
  ])('the extension of %s', (name, want) => {
    expect(extensionOf(name)).toBe(want);
  });
});
