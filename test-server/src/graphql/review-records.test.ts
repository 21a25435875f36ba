// A past lesson's records as the subject's staff read them, and the
// refusals for everyone else.

import { describe, expect, it } from 'vitest';
import { MY_SESSION_RECORD, SESSION_CARD_SUMMARY, SESSION_RECORD, STUDENT_SESSION_RECORD } from '../../../src/api';
import type { SchoolServer } from '../server';
import { control } from '../testing/harness';
import { useTestServer } from '../testing/use-server';
import { AN, gql, ok, TEACHER } from './testing';

const PAST = 'ses-toan-11';
const ASSISTANT = 'seed.tg-minh';
let server: SchoolServer;
useTestServer((s) => (server = s));

const record = async (token: string) => (await ok(server, SESSION_RECORD, { sessionId: PAST }, { token })).sessionRecord!;

describe('the staff records of a past lesson', () => {
  it('gives the subject’s teacher the figures, the staff and every student of the roster', async () => {
    const r = await record(TEACHER);
    expect(r.header).toMatchObject({ sessionId: PAST, status: 'COMPLETED', teacherName: 'Nguyễn Thị Lan' });
    expect(r.summary).toMatchObject({ totalStudents: 4, present: 3, onTime: 2, late: 1, absent: 1, leftEarly: 0 });
    expect(r.attendance.map((a) => [a.displayName, a.arrival, a.present])).toEqual([
      ['Nguyễn Văn An', 'ON_TIME', true],
      ['Trần Thị Bình', 'LATE', true],
      ['Lê Minh Chi', 'ABSENT', false],
      ['Võ Tiến Dũng', 'ON_TIME', true],
    ]);
    expect(r.staff.map((s) => [s.displayName, s.role])).toEqual([
      ['Nguyễn Thị Lan', 'TEACHER'],
      ['Phạm Quang Minh', 'ASSISTANT'],
    ]);
    expect((await record(ASSISTANT)).summary).toEqual(r.summary);
    expect((await ok(server, SESSION_CARD_SUMMARY, { sessionId: PAST }, { token: TEACHER })).sessionRecord?.summary).toMatchObject({ totalStudents: 4, present: 3 });
  });

  it('gives one student’s record as the student reads it', async () => {
    const an = (await ok(server, STUDENT_SESSION_RECORD, { sessionId: PAST, studentId: 'u-an' }, { token: TEACHER })).studentSessionRecord!;
    const own = (await ok(server, MY_SESSION_RECORD, { sessionId: PAST }, { token: AN })).mySessionRecord!.record;
    expect(an).toEqual(own);
    expect(an.quizzes?.map((q) => [q.correctCount, q.itemCount])).toEqual([[1, 2]]);
  });

  // `whole`: the lesson's record is refused too, not only the student's.
  it.each([
    ['a student of the class', AN, 'u-an', true, { code: 'FORBIDDEN', reason: 'PERMISSION_DENIED' }],
    ['a teacher of another class', 'seed.nv-trang', 'u-an', true, { code: 'FORBIDDEN' }],
    ['a parent', 'seed.ph-tuan', 'u-an', true, { code: 'FORBIDDEN' }],
    ['nobody signed in', null, 'u-an', true, { code: 'UNAUTHENTICATED' }],
    ['the teacher, for a student not in the class', TEACHER, 'u-huy', false, { code: 'NOT_FOUND' }],
  ])('refuses %s', async (_who, token, studentId, whole, extensions) => {
    const asked: Promise<{ data: object | null; errors?: { extensions?: Record<string, unknown> }[] }>[] = [gql(server, STUDENT_SESSION_RECORD, { sessionId: PAST, studentId }, { token })];
    if (whole) asked.push(gql(server, SESSION_RECORD, { sessionId: PAST }, { token }));
    for (const a of await Promise.all(asked)) {
      expect(Object.values(a.data ?? {}).filter(Boolean)).toEqual([]);
      expect(a.errors?.[0]?.extensions).toMatchObject(extensions);
    }
  });

  it('answers RECORD_NOT_READY while the record is assembled', async () => {
    await control(server, `room/${PAST}/review`, { building: true });
    const answers = await Promise.all([
      gql(server, SESSION_RECORD, { sessionId: PAST }, { token: TEACHER }),
      gql(server, STUDENT_SESSION_RECORD, { sessionId: PAST, studentId: 'u-an' }, { token: TEACHER }),
    ]);
    expect(answers.map((a) => a.errors?.[0]?.extensions?.reason)).toEqual(['RECORD_NOT_READY', 'RECORD_NOT_READY']);
  });
});
