import { describe, expect, it } from 'vitest';
import { containsName, passwordErrors } from './password-rules';

const codes = (...a: Parameters<typeof passwordErrors>) => passwordErrors(...a).map((e) => e.code);

describe('first own password rules', () => {
  it.each([
    // A student: 8 code points, a letter and a digit of any script.
    ['STUDENT', 'Võ Tiến Dũng', 'abcdefg1', []],
    ['STUDENT', 'Võ Tiến Dũng', 'đăngđăng1', []],
    ['STUDENT', 'Võ Tiến Dũng', 'abcdefgh', ['LETTER_AND_DIGIT']],
    ['STUDENT', 'Võ Tiến Dũng', 'ab1', ['TOO_SHORT']],
    ['STUDENT', 'Võ Tiến Dũng', 'phieu-dung-7', ['SAME_AS_SLIP']],
    ['STUDENT', 'Võ Tiến Dũng', '', ['TOO_SHORT', 'LETTER_AND_DIGIT', 'SAME_AS_SLIP']],
    // A student's name is no concern of the rules.
    ['STUDENT', 'Võ Tiến Dũng', 'dung12345', []],
    // An adult: 10 characters, upper, lower, an ASCII digit, none of the names.
    ['PARENT', 'Lê Thị Hà', 'Sangmai2024', []],
    ['PARENT', 'Lê Thị Hà', 'sangmai2024', ['MIXED_CASE_AND_DIGIT']],
    ['PARENT', 'Lê Thị Hà', 'Sangmai٢٠٢٤', ['MIXED_CASE_AND_DIGIT']],
    ['PARENT', 'Lê Thị Hà', 'Sang2024', ['TOO_SHORT']],
    ['PARENT', 'Lê Thị Hà', 'Le-Sang2024', ['CONTAINS_NAME']],
    ['TEACHER', 'Nguyễn Thị Lan', 'XnguyenX2024', ['CONTAINS_NAME']],
    ['STAFF', 'Đinh Thu Trang', 'Ngaytrang99x', ['CONTAINS_NAME']],
    ['PARENT', 'Lê Thị Hà', 'phieu-ha-5', ['MIXED_CASE_AND_DIGIT', 'CONTAINS_NAME', 'SAME_AS_SLIP']],
  ] as const)('%s %s: %s → %j', (kind, name, pw, want) => {
    const slip = name === 'Lê Thị Hà' ? 'phieu-ha-5' : 'phieu-dung-7';
    expect(codes(kind, name, slip, pw)).toEqual(want);
  });

  it('names the family and given name in the adult name message', () => {
    const [e] = passwordErrors('PARENT', 'Lê Thị Hà', 'x', 'HaNoi-20245');
    expect(e).toEqual({
      field: 'newPassword',
      code: 'CONTAINS_NAME',
      message: 'Mật khẩu đang chứa họ “Lê” hoặc tên “Hà” — đổi phần đó rồi bấm Lưu lại.',
    });
  });
});

describe('containsName', () => {
  it.each([
    // Short parts count only as a run of their own.
    ['Lehanoi2024X', ['Lê', 'Hà'], false],
    ['Le-hanoi2024', ['Lê', 'Hà'], true],
    ['NhaLe2024', ['Lê', 'Hà'], true],
    ['2024ha!', ['Lê', 'Hà'], true],
    ['Chao2024', ['Lê', 'Hà'], false],
    // Three letters and more count anywhere, without diacritics or case.
    ['abcTRANGxyz', ['Đinh', 'Trang'], true],
    ['xxdinhxx', ['Đinh', 'Trang'], true],
    ['Tran2024', ['Đinh', 'Trang'], false],
  ] as const)('%s with %j: %s', (pw, parts, want) => {
    expect(containsName(pw, [...parts])).toBe(want);
  });
});
