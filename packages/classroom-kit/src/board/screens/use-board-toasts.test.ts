import { describe, expect, it } from 'vitest';
import type { UiLevel } from './levels';
import { boardT } from './texts';
import { boardToastOf } from './use-board-toasts';

const note = (key: string, vars: Record<string, string | number> = {}) => ({ key, vars, tone: 'info' as const, long: true, seq: 1 });

// The student tables reuse these engine keys for level sentences; every level
// must still name whoever acted, and keep the engine's page number.
describe('board toasts name the teacher at every level', () => {
  const cases: [string, ReturnType<typeof note>, Record<UiLevel, string>, Record<UiLevel, string>][] = [
    [
      'a named grant',
      note('bGrantedBy', { name: 'Cô Lan' }),
      { G1_2: 'Cô Lan cho bạn viết rồi', G3_5: 'Cô Lan đã cho bạn viết lên bảng', G6_12: 'Cô Lan đã cho bạn viết lên bảng' },
      { G1_2: 'Cô Lan says you can write now', G3_5: 'Cô Lan let you write on the board', G6_12: 'Cô Lan let you write on the board' },
    ],
    [
      'a grant by nobody named',
      note('bGranted'),
      { G1_2: 'Thầy Minh cho bạn viết rồi', G3_5: 'Giáo viên cho bạn viết lên bảng', G6_12: 'Thầy Minh đã cho bạn viết lên bảng' },
      { G1_2: 'Teacher Minh says you can write now', G3_5: 'Your teacher let you write on the board', G6_12: 'Teacher Minh let you write on the board' },
    ],
    [
      'a named revoke',
      note('bRevokedBy', { name: 'Cô Lan' }),
      { G1_2: 'Cô Lan đã tắt quyền viết — bạn xem bảng nhé', G3_5: 'Cô Lan đã tắt quyền viết của bạn', G6_12: 'Cô Lan đã tắt quyền viết của bạn' },
      { G1_2: 'Cô Lan turned off writing — watch the board', G3_5: 'Cô Lan took back writing access', G6_12: 'Cô Lan took back your writing access' },
    ],
    [
      'a page turn',
      note('bTeacherPage', { n: 3 }),
      { G1_2: 'Thầy Minh chuyển trang bảng — bạn nhìn bảng nhé', G3_5: 'Giáo viên chuyển sang trang 3', G6_12: 'Giáo viên chuyển sang trang 3' },
      { G1_2: 'Teacher Minh turned the page — look at the board', G3_5: 'Your teacher moved to page 3', G6_12: 'Your teacher moved to page 3' },
    ],
  ];
  const levels: UiLevel[] = ['G1_2', 'G3_5', 'G6_12'];
  const rows = cases.flatMap(([what, n, vi, en]) =>
    levels.flatMap((level) => [
      [what, level, 'VI', n, vi[level]] as const,
      [what, level, 'EN', n, en[level]] as const,
    ]),
  );

  it.each(rows)('%s at %s in %s', (_, level, language, n, want) => {
    const lead = language === 'VI' ? 'Thầy Minh' : 'Teacher Minh';
    const toast = boardToastOf(n, { t: boardT(language), level, language, lead, hidden: false });
    expect(toast.text).toBe(want);
    expect(toast.text.startsWith(' ')).toBe(false);
  });
});
