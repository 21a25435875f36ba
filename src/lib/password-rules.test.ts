import { describe, expect, it } from 'vitest';
import type { AccountKind } from '../api';
import { firstFailing, passwordRules } from './password-rules';

const failing = (kind: AccountKind | null, full: string, pw: string, slip: string) =>
  passwordRules(kind, full, pw, slip)
    .filter((r) => !r.passed)
    .map((r) => r.id);

describe('a student’s password', () => {
  it.each<[string, string, string[]]>([
    ['seven letters and a digit', 'abcdefg1', []],
    ['eight letters alone', 'abcdefgh', ['mix']],
    ['seven characters', 'abcdef1', ['length']],
    ['the slip itself', 'phieu-dung-7', ['slip']],
    ['empty', '', ['length', 'mix', 'slip']],
    ['letters of another script, counted as code points', 'Дом🙂🙂🙂🙂1', []],
    ['a digit of another script', 'abcdefg٣', []],
  ])('%s', (_what, pw, ids) => {
    expect(failing('STUDENT', 'Võ Tiến Dũng', pw, 'phieu-dung-7')).toEqual(ids);
  });

  it('is also what an account of unknown kind gets', () => {
    expect(failing(null, 'Võ Tiến Dũng', 'abcdefg1', 'x')).toEqual([]);
  });
});

describe('an adult’s password', () => {
  it.each<[string, string, string, string[]]>([
    ['a sound one', 'Lê Thị Hà', 'Maytinh2024x', []],
    ['nine characters', 'Lê Thị Hà', 'Maytin202', ['length']],
    ['no upper case', 'Lê Thị Hà', 'maytinh2024x', ['mix']],
    ['a digit only of another script', 'Lê Thị Hà', 'Maytinhxyz٣', ['mix']],
    ['a two-letter given name inside a longer run', 'Lê Thị Hà', 'Hanoi2024xyz', []],
    ['a two-letter given name as its own run', 'Lê Thị Hà', 'Xyz-ha-2024Q', ['names']],
    ['a two-letter family name after a case change', 'Lê Thị Hà', 'MayLe2024xyz', ['names']],
    ['a longer name anywhere', 'Nguyễn Văn Lan', 'Xnguyenx2024', ['names']],
    ['the slip', 'Lê Thị Hà', 'Phieu-2024-A', ['slip']],
  ])('%s', (_what, full, pw, ids) => {
    expect(failing('TEACHER', full, pw, 'Phieu-2024-A')).toEqual(ids);
  });

  it.each<[string, string, Record<string, string>]>([
    ['Lê Thị Hà', 's16.ruleNames', { family: 'Lê', given: 'Hà' }],
    ['Hà', 's16.ruleName', { family: 'Hà', given: 'Hà' }],
    ['Hà Văn Hà', 's16.ruleName', { family: 'Hà', given: 'Hà' }],
  ])('names %j in the rule as %s', (full, label, params) => {
    const rule = passwordRules('STAFF', full, '', '').find((r) => r.id === 'names')!;
    expect([rule.label, rule.params]).toEqual([label, params]);
  });

  it('the first failing rule gives the fix text', () => {
    expect(firstFailing(passwordRules('PARENT', 'Lê Thị Hà', 'short', 'x'))?.fix).toBe('s16.fixLengthAdult');
    expect(firstFailing(passwordRules('STUDENT', 'A', 'abcdefg1', 'x'))).toBeNull();
  });
});
