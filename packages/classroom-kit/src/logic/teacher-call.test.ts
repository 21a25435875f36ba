import { describe, expect, it } from 'vitest';
import { callOf, teacherCall, teacherTitle } from './teacher-call';

describe('teacherCall', () => {
  it.each([
    ['VI', 'MALE', 'Thầy Minh'],
    ['VI', 'FEMALE', 'Cô Minh'],
    ['VI', null, 'Giáo viên Minh'],
    ['EN', 'FEMALE', 'Teacher Minh'],
    ['EN', 'MALE', 'Teacher Minh'],
    [null, 'FEMALE', 'Cô Minh'],
  ] as const)('%s, %s → %s', (language, gender, line) => {
    expect(teacherCall(language, { givenName: 'Minh', gender })).toBe(line);
  });
});

describe('callOf and teacherTitle', () => {
  it.each([
    ['VI', '  Trần   Thị  Lan ', 'FEMALE', 'MAIN_TEACHER', 'Cô Trần Thị Lan', 'Cô'],
    ['VI', 'Lê Văn Hùng', 'MALE', 'MAIN_TEACHER', 'Thầy Lê Văn Hùng', 'Thầy'],
    ['VI', 'Lê Hà', 'OTHER', 'MAIN_TEACHER', 'Giáo viên Lê Hà', 'Giáo viên'],
    ['VI', 'Phạm Hà', 'FEMALE', 'ASSISTANT', 'Trợ giảng Phạm Hà', 'Trợ giảng'],
    ['EN', 'Phạm Hà', 'FEMALE', 'ASSISTANT', 'Assistant Phạm Hà', 'Assistant'],
    ['EN', 'Lê Hà', 'MALE', 'MAIN_TEACHER', 'Teacher Lê Hà', 'Teacher'],
    ['VI', '   ', 'MALE', 'MAIN_TEACHER', '', 'Thầy'],
  ] as const)('%s %j %s %s', (language, name, gender, role, call, title) => {
    expect(callOf(language, name, gender, role)).toBe(call);
    expect(teacherTitle(language, gender, role)).toBe(title);
  });
});
