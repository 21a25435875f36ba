import { describe, expect, it } from 'vitest';
import { formOfAddress, noticeText, SPOKEN_NOTICES, staffLabels } from './notice-text';
import type { UiLevel } from './levels';
import { boardT } from './texts';

const vi = boardT('VI');
const en = boardT('EN');
const note = (key: string, vars: Record<string, string | number> = {}) => ({ key, vars });

describe('noticeText', () => {
  it.each<[string, UiLevel, ReturnType<typeof note>, string | null]>([
    ['a grant by a named teacher at G1_2', 'G1_2', note('bGrantedBy', { name: 'Cô Lan' }), 'Cô Lan cho bạn viết rồi'],
    ['a grant without a name takes the lead', 'G1_2', note('bGranted'), 'Thầy Minh cho bạn viết rồi'],
    ['a grant at G6_12', 'G6_12', note('bGranted'), 'Thầy Minh đã cho bạn viết lên bảng'],
    ['a grant at G3_5 keeps the engine sentence', 'G3_5', note('bGranted'), null],
    ['the invitation is replaced at G3_5', 'G3_5', note('bStageOn'), 'Thầy Minh mời bạn lên bảng'],
    ['the invitation by name', 'G3_5', note('bStageOnBy', { name: 'Trợ giảng Hà' }), 'Trợ giảng Hà mời bạn lên bảng'],
    ['revoke with a lost stroke', 'G1_2', note('bRevokedLost', { count: 1 }), 'Thầy Minh đã tắt quyền viết — nét bạn đang vẽ chưa được lưu'],
    ['back to seat', 'G6_12', note('bStageOff'), 'Đã về chỗ'],
    ['own strokes cleared', 'G1_2', note('bClearedMine'), 'Thầy Minh đã xoá chỗ bạn vẽ'],
    ['page cleared', 'G6_12', note('bPageClearedBy', { name: 'Cô Lan' }), 'Giáo viên đã dọn trang'],
    ['teacher page at G1_2', 'G1_2', note('bTeacherPage', { n: 3 }), 'Thầy Minh chuyển trang bảng — bạn nhìn bảng nhé'],
    ['teacher page at G6_12 keeps the engine sentence', 'G6_12', note('bTeacherPage', { n: 3 }), null],
    ['follow off', 'G1_2', note('bFollowOff'), 'Bạn tự phóng to được rồi'],
    ['view locked', 'G6_12', note('bViewLockedHint'), 'Giáo viên đang điều khiển khung nhìn'],
    ['a notice without a level sentence', 'G1_2', note('bFull'), null],
  ])('%s', (_, level, n, want) => {
    expect(noticeText(vi, level, n, 'Thầy Minh')).toBe(want);
  });

  it('names the teacher’s board when the tab is hidden', () => {
    expect(noticeText(vi, 'G3_5', note('bClearedMineBy', { name: 'Cô Lan' }), 'Cô Lan', { hidden: true })).toBe('Cô Lan đã xoá phần vẽ của bạn trên bảng của giáo viên');
  });

  it('falls back to "Giáo viên" when nobody is known', () => {
    expect(noticeText(vi, 'G1_2', note('bGranted'), '')).toBe('Giáo viên cho bạn viết rồi');
  });

  it('speaks every level sentence but the two about the view', () => {
    expect(SPOKEN_NOTICES.has('bGranted')).toBe(true);
    expect(SPOKEN_NOTICES.has('bStageOff')).toBe(true);
    expect(SPOKEN_NOTICES.has('bFollowOff')).toBe(false);
    expect(SPOKEN_NOTICES.has('bViewLockedHint')).toBe(false);
  });
});

describe('forms of address', () => {
  it.each([
    [vi, 'Minh', 'lead', 'MALE', 'Thầy Minh'],
    [vi, 'Lan', 'lead', 'FEMALE', 'Cô Lan'],
    [vi, 'Phương', 'lead', null, 'Giáo viên Phương'],
    [vi, 'Hà', 'assistant', 'FEMALE', 'Trợ giảng Hà'],
    [vi, '  ', 'lead', 'MALE', 'Giáo viên'],
    [en, 'Lan', 'lead', 'FEMALE', 'Teacher Lan'],
    [en, 'Hà', 'assistant', null, 'Assistant Hà'],
  ] as const)('%#: %s as %s (%s) is %s', (t, name, role, gender, want) => {
    expect(formOfAddress(t, name, role, gender)).toBe(want);
  });

  it('labels the staff by user id', () => {
    const m = staffLabels(vi, [
      { id: 'u1', name: 'Lan', lead: true, gender: 'FEMALE' },
      { id: 'u2', name: 'Hà' },
    ]);
    expect([...m]).toEqual([
      ['u1', 'Cô Lan'],
      ['u2', 'Trợ giảng Hà'],
    ]);
  });
});
