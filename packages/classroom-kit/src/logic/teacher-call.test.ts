import { describe, expect, it } from 'vitest';
import { teacherCall } from './teacher-call';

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
