// The school's rules for a first own password, checked again here because
// the client's checks can be skipped: a student's are short and friendly,
// an adult's stricter and free of their own name.

import type { AccountKind } from './views';

export interface FieldError {
  field: 'newPassword';
  code: 'TOO_SHORT' | 'LETTER_AND_DIGIT' | 'MIXED_CASE_AND_DIGIT' | 'CONTAINS_NAME' | 'SAME_AS_SLIP';
  message: string;
}

/** Lower case without Vietnamese diacritics (đ → d). */
function plain(s: string): string {
  return s.normalize('NFD').replace(/\p{M}/gu, '').replace(/đ/g, 'd').replace(/Đ/g, 'D').toLowerCase();
}

/**
 * Whether the password holds a part of the name: one of 3 letters or more
 * anywhere, a shorter one only as a run of its own (split at non-letters and
 * where lower case turns upper).
 */
export function containsName(password: string, parts: string[]): boolean {
  const flat = plain(password);
  const runs = password
    .split(/[^\p{L}]+/u)
    .flatMap((w) => w.split(/(?<=\p{Ll})(?=\p{Lu})/u))
    .filter(Boolean)
    .map(plain);
  return parts
    .map(plain)
    .filter(Boolean)
    .some((p) => ([...p].length >= 3 ? flat.includes(p) : runs.includes(p)));
}

/** Family name (the first word) and given name (the last word). */
function nameParts(fullName: string): string[] {
  const words = fullName.replace(/\([^)]*\)/g, ' ').split(/\s+/).filter(Boolean);
  return words.length === 0 ? [] : [...new Set([words[0]!, words[words.length - 1]!])];
}

export function passwordErrors(kind: AccountKind, fullName: string, slip: string, pw: string): FieldError[] {
  const errors: FieldError[] = [];
  const add = (code: FieldError['code'], message: string) => errors.push({ field: 'newPassword', code, message });
  const length = [...pw].length;
  if (kind === 'STUDENT') {
    if (length < 8) add('TOO_SHORT', 'Cần ít nhất 8 chữ hoặc số — gõ thêm.');
    if (!/\p{L}/u.test(pw) || !/\p{N}/u.test(pw)) add('LETTER_AND_DIGIT', 'Cần có cả chữ và số — thêm phần còn thiếu.');
  } else {
    if (length < 10) add('TOO_SHORT', 'Cần ít nhất 10 ký tự — gõ thêm rồi bấm Lưu lại.');
    if (!/\p{Lu}/u.test(pw) || !/\p{Ll}/u.test(pw) || !/[0-9]/.test(pw)) {
      add('MIXED_CASE_AND_DIGIT', 'Cần đủ chữ hoa, chữ thường và số — thêm phần còn thiếu.');
    }
    const parts = nameParts(fullName);
    if (containsName(pw, parts)) {
      const [family, given] = [parts[0]!, parts[parts.length - 1]!];
      add('CONTAINS_NAME', `Mật khẩu đang chứa họ “${family}” hoặc tên “${given}” — đổi phần đó rồi bấm Lưu lại.`);
    }
  }
  if (pw === '' || pw === slip) add('SAME_AS_SLIP', 'Mật khẩu này giống mật khẩu trên phiếu — đặt mật khẩu khác.');
  return errors;
}
