// A small staff record of a 40-minute lesson, for the staff view's tests
// and the lab page: students on time, late and absent, a teacher who left
// and came back to stay, an assistant who never came.

import type { ReviewHeader, ReviewStaff, ReviewStudentRow, ReviewSummary } from '../types';

const T0 = Date.parse('2026-11-05T01:00:00Z');
export const fixtureAt = (m: number): string => new Date(T0 + m * 60_000).toISOString();

export const staffHeader: ReviewHeader = {
  subjectName: 'Toán',
  className: '3A',
  scheduledStart: fixtureAt(0),
  scheduledEnd: fixtureAt(40),
  startedAt: fixtureAt(0),
  endedAt: fixtureAt(40),
  durationSeconds: 2400,
  status: 'COMPLETED',
  teacherName: 'Nguyễn Thị Lan',
  teacherGender: 'FEMALE',
};

export const summaryOf = (o: Partial<ReviewSummary> = {}): ReviewSummary => ({
  totalStudents: 30,
  rosterTotal: 0,
  present: 27,
  onTime: 25,
  late: 2,
  leftEarly: 0,
  absent: 3,
  starsTotal: 12,
  ...o,
});

export const studentRow = (studentId: string, displayName: string, o: Partial<ReviewStudentRow> = {}): ReviewStudentRow => ({
  studentId,
  displayName,
  arrival: 'ON_TIME',
  lateMinutes: 0,
  present: true,
  firstArrivalAt: fixtureAt(1),
  secondsInClass: 2340,
  ...o,
});

export const fixtureStudents: ReviewStudentRow[] = [
  studentRow('s1', 'Trần Văn Bình', { groupLabels: ['Nhóm 1'], stars: 2 }),
  studentRow('s2', 'Lê Thị An', { arrival: 'LATE', lateMinutes: 7 }),
  studentRow('s3', 'Phạm Đức', { arrival: 'ABSENT', present: false, firstLobbyAt: fixtureAt(3), firstArrivalAt: null, secondsInClass: null }),
];

export const fixtureStaff: ReviewStaff[] = [
  {
    accountId: 't1',
    displayName: 'Nguyễn Thị Lan',
    role: 'TEACHER',
    arrival: 'ON_TIME',
    lateMinutes: 0,
    present: true,
    firstArrivalAt: fixtureAt(0),
    lastLeftAt: fixtureAt(10),
    intervals: [
      { joinedAt: fixtureAt(0), leftAt: fixtureAt(10) },
      { joinedAt: fixtureAt(20), leftAt: null },
    ],
  },
  { accountId: 't2', displayName: 'Hà Minh', role: 'ASSISTANT', arrival: 'ABSENT', lateMinutes: 0, present: false, intervals: [] },
  { accountId: 'x', displayName: 'Khách', role: 'GUEST', arrival: 'ON_TIME', lateMinutes: 0, present: true, intervals: [] },
];
