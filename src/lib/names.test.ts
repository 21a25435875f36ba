import { describe, expect, it } from 'vitest';
import type { AccountKind } from '../api';
import { containsName, familyName, givenName, plain } from './names';

describe('givenName', () => {
  it.each<[string, AccountKind | null, string]>([
    ['Nguyễn Minh Anh', 'STUDENT', 'Minh Anh'],
    ['Trần Thị Hoa', 'STUDENT', 'Hoa'],
    ['Lê VĂN Nam', 'STUDENT', 'Nam'],
    ['Võ Tiến Dũng', 'STUDENT', 'Tiến Dũng'],
    ['Võ Tiến Dũng', 'TEACHER', 'Dũng'],
    ['Phạm Thị Lan', 'PARENT', 'Lan'],
    ['An', 'STUDENT', 'An'],
    ['Nguyễn Minh Anh (lớp 3A)', 'STUDENT', 'Minh Anh'],
    ['Nguyễn Minh Anh B.', 'STUDENT', 'Minh Anh'],
    ['Đỗ Hà T. K.', 'STUDENT', 'Đỗ Hà'],
    ['K.', 'STUDENT', 'K.'],
    ['  ', 'STUDENT', ''],
  ])('%j (%s) → %j', (full, kind, given) => {
    expect(givenName(full, kind)).toBe(given);
  });

  it('the family name is the first word, none for a single word', () => {
    expect(familyName('Nguyễn Minh Anh')).toBe('Nguyễn');
    expect(familyName('An')).toBe('');
  });
});

describe('plain', () => {
  it('drops Vietnamese marks, whether typed composed or combining', () => {
    expect(plain('Đặng Thị Ngọc Ánh')).toBe('Dang Thi Ngoc Anh');
    expect(plain('Ha\u0300 Nô\u0323i')).toBe('Ha Noi');
  });
});

describe('containsName', () => {
  it.each<[string, string[], boolean]>([
    // Three letters or more: anywhere, any case and marks.
    ['xxnguyenxx', ['Nguyễn'], true],
    ['NGUYEN2024', ['Nguyễn'], true],
    ['ducanh', ['Đức'], true],
    ['anh123', ['Lan'], false],
    // Shorter parts only as a run of their own.
    ['hanoi2024', ['Hà'], false],
    ['ha2024nam', ['Hà'], true],
    ['2024-ha', ['Hà'], true],
    ['myHaNoi9', ['Hà'], true],
    ['MyhanoI9', ['Hà'], false],
    ['Vuonghoa1', ['Vũ', 'Hà'], false],
    ['Vu.Nhat.Minh1', ['Vũ', 'Hà'], true],
    ['', ['Hà'], false],
    ['abc', [''], false],
  ])('%j against %j → %s', (pw, parts, hit) => {
    expect(containsName(pw, parts)).toBe(hit);
  });
});
