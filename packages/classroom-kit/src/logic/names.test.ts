import { describe, expect, it } from 'vitest';
import { callWords, dropTrailingDot, duplicateTails, givenName, initials, matchName, nameParts, onBoardName, plain, shortName, tailWithMiddle } from './names';

describe('shortName', () => {
  it.each([
    ['Nguyễn Thị Minh Anh', 'Nguyễn … Anh'],
    ['Trần Văn Bình', 'Trần … Bình'],
    ['  Lê   Hoàng  Nam ', 'Lê … Nam'],
    ['Phạm An', 'Phạm An'],
    ['An', 'An'],
    ['Nguyễn Văn Bình B.', 'Nguyễn … Bình B.'],
    ['Đỗ Quang Huy (lớp 5A)', 'Đỗ … Huy'],
  ])('%s -> %s', (name, want) => {
    expect(shortName(name)).toBe(want);
  });
});

describe('callWords and nameParts', () => {
  it.each([
    ['Nguyễn Văn Bình B.', ['Nguyễn', 'Văn', 'Bình'], { head: ['Nguyễn', 'Văn'], tail: 'Bình B.' }],
    ['B.', ['B.'], { head: [], tail: 'B.' }],
    ['(khách)', ['(khách)'], { head: [], tail: '(khách)' }],
    ['Lê Minh (5A) Anh', ['Lê', 'Minh', 'Anh'], { head: ['Lê', 'Minh'], tail: 'Anh' }],
    ['   ', [], { head: [], tail: '' }],
  ])('%j', (name, call, parts) => {
    expect(callWords(name)).toEqual(call);
    expect(nameParts(name)).toEqual(parts);
  });
});

describe('givenName', () => {
  it.each([
    ['Nguyễn Minh Anh', true, 'Minh Anh'],
    ['Nguyễn Minh Anh', false, 'Anh'],
    ['Nguyễn Thị Lan', true, 'Lan'],
    ['Trần Văn Nam', true, 'Nam'],
    ['Trần VĂN Nam', true, 'Nam'],
    ['Lê Thị Thu Hà', true, 'Thu Hà'],
    ['Nguyễn Thị Lan', false, 'Lan'],
    ['Hoa', true, 'Hoa'],
    ['Hoa', false, 'Hoa'],
    ['Phạm Văn Bình B.', true, 'Bình'],
    ['Đỗ Quang Huy (lớp 5A)', true, 'Quang Huy'],
    ['', true, ''],
  ])('%j student=%s → %j', (name, student, want) => {
    expect(givenName(name, student)).toBe(want);
  });
});

describe('duplicate tails in a class', () => {
  const klass = ['Nguyễn Minh Anh', 'Lê Ngọc Anh', 'Trần Văn Nam', 'Phạm Nam', 'Hoa', 'Đỗ Thị Lan', 'Vũ Thị Lan', 'Bùi Khánh Linh'];
  const dups = duplicateTails(klass);
  it('finds the call words used twice', () => {
    expect([...dups].sort()).toEqual(['anh', 'lan', 'nam']);
  });
  it.each([
    ['Nguyễn Minh Anh', 'Minh Anh'],
    ['Lê Ngọc Anh', 'Ngọc Anh'],
    ['Trần Văn Nam', 'Văn Nam'],
    // No middle word to tell it apart.
    ['Phạm Nam', 'Nam'],
    ['Đỗ Thị Lan', 'Thị Lan'],
    ['Hoa', 'Hoa'],
    ['Bùi Khánh Linh', 'Linh'],
  ])('%s reads %s', (name, want) => {
    expect(tailWithMiddle(name, dups)).toBe(want);
  });
  it('compares tails without case and across Unicode forms', () => {
    expect([...duplicateTails(['Lê Ngọc ANH', 'Hà Minh anh', 'Mai Hà'.normalize('NFD'), 'Tô Hà'])].sort()).toEqual(['anh', 'hà']);
  });
});

describe('initials', () => {
  it.each([
    ['Nguyễn Minh Anh', 'NA'],
    ['đỗ thị lan', 'ĐL'],
    ['Hoa', 'H'],
    ['Phạm Văn Bình B.', 'PB'],
    ['😀🎉', '?'],
    ['👨‍👩‍👧 🇻🇳', '?'],
    ['1️⃣ Minh', 'M'],
    ['Lan 🌸', 'L'],
    ['Ánh'.normalize('NFD') + ' Dương', 'ÁD'],
    ['', '?'],
  ])('%j → %s', (name, want) => {
    expect(initials(name)).toBe(want);
  });
});

describe('onBoardName', () => {
  it.each([
    ['Học sinh Nguyễn Minh Anh', true, 'Minh Anh'],
    ['HOC SINH Nguyễn Minh Anh', false, 'Nguyễn Minh Anh'],
    ['Học sinh', true, 'Học sinh'],
    ['Nguyễn Minh Anh', true, 'Minh Anh'],
    ['Lan', true, 'Lan'],
  ])('%j student=%s → %j', (name, student, want) => {
    expect(onBoardName(name, student)).toBe(want);
  });
});

describe('plain and matchName', () => {
  it('drops accents and case, đ as d', () => {
    expect(plain('Đỗ Thị Ánh')).toBe('do thi anh');
  });
  it.each([
    ['Nguyễn Minh Anh', '', true],
    ['Nguyễn Minh Anh', '  ', true],
    ['Nguyễn Minh Anh', 'anh', true],
    ['Nguyễn Minh Anh', 'ng an', true],
    ['Nguyễn Minh Anh', 'minh nguyen', true],
    ['Nguyễn Minh Anh', 'nh', false],
    ['Nguyễn Minh Anh', 'anh x', false],
    ['Đỗ Lan', 'do', true],
  ])('%j ~ %j → %s', (name, query, want) => {
    expect(matchName(name, query)).toBe(want);
  });
});

describe('dropTrailingDot', () => {
  it.each([
    ['Bạn ·', 'Bạn'],
    ['Trợ giảng ·', 'Trợ giảng'],
    ['Bạn', 'Bạn'],
    ['A · B', 'A · B'],
  ])('%j → %j', (label, want) => {
    expect(dropTrailingDot(label)).toBe(want);
  });
});
