// A lesson's attendance records: the student's own (`mySessionRecord`), and
// for the subject's teachers and assistants the whole lesson's
// (`sessionRecord`) and one student's (`studentSessionRecord`), all built
// from the same stays, lobby visits and quiz results.

import type { Account, ClassSession, Lesson, Participant, Subject, World } from '../world';
import { seedPastAttendance } from '../review/attendance';
import { pastQuizRunsOf, quizTallyOf, recordQuizzesOf } from '../review/quiz';
import { reviewSettings } from '../review/settings';
import { inClass, iso, isoOrNull, type InClass, type Root } from './common';
import { refusal, type GqlContext } from './endpoint';
import { lessonOfSession, staffOfSubject } from './views';

/** Arriving later than this after the start counts as late. */
const ON_TIME_MS = 5 * 60_000;

function recordStatus(status: string): 'BUILDING' | 'COMPLETED' | 'NOT_STARTED' {
  return status === 'ENDED' ? 'COMPLETED' : status === 'LIVE' ? 'BUILDING' : 'NOT_STARTED';
}

/** Refused while the control route says the record is still being assembled. */
export function readyRecord(ctx: GqlContext, session: ClassSession): void {
  seedPastAttendance(ctx.world, ctx.now);
  if (reviewSettings(ctx.world).building.has(session.id)) throw refusal('BAD_REQUEST', 'Bản ghi buổi học đang được tổng hợp', { reason: 'RECORD_NOT_READY' });
}

export function recordHeader(ctx: GqlContext, s: ClassSession, subject: Subject) {
  const { world } = ctx;
  const lesson = lessonOfSession(world, s);
  const { teacher } = staffOfSubject(world, subject);
  const everyone = world.participants.filter((p) => p.sessionId === s.id);
  const startedAt = everyone.length > 0 ? Math.min(...everyone.map((p) => p.joinedAt)) : null;
  const end = s.endedAt ?? ctx.now;
  return {
    sessionId: s.id,
    classId: subject.id,
    className: subject.className,
    subjectId: subject.id,
    subjectName: subject.name,
    teacherId: teacher?.id ?? null,
    teacherName: teacher?.displayName ?? null,
    teacherGender: teacher?.gender ?? null,
    scheduledStart: iso(lesson.startsAt),
    scheduledEnd: iso(lesson.endsAt),
    startedAt: isoOrNull(startedAt),
    endedAt: isoOrNull(s.endedAt),
    durationSeconds: startedAt !== null ? Math.round((end - startedAt) / 1000) : 0,
    status: recordStatus(s.status),
    abnormalReason: null,
    legacyMissingData: false,
  };
}

interface Attendance {
  stays: Participant[];
  arrival: 'ABSENT' | 'LATE' | 'ON_TIME';
  lateMinutes: number;
  present: boolean;
  firstArrivalAt: string | null;
  secondsInClass: number | null;
}

function attendanceOf(ctx: GqlContext, s: ClassSession, lesson: Lesson, accountId: string): Attendance {
  const stays = ctx.world.participants.filter((p) => p.sessionId === s.id && p.accountId === accountId);
  const end = s.endedAt ?? ctx.now;
  const first = stays[0];
  const late = !!first && first.joinedAt - lesson.startsAt > ON_TIME_MS;
  return {
    stays,
    arrival: !first ? 'ABSENT' : late ? 'LATE' : 'ON_TIME',
    lateMinutes: late ? Math.max(0, Math.floor((first.joinedAt - lesson.startsAt) / 60_000)) : 0,
    present: !!first,
    firstArrivalAt: isoOrNull(first?.joinedAt),
    secondsInClass: first ? stays.reduce((n, p) => n + Math.round(((p.leftAt ?? end) - p.joinedAt) / 1000), 0) : null,
  };
}

function intervalsOf(world: World, accountId: string, stays: readonly Participant[]) {
  return stays.map((p) => ({
    joinedAt: iso(p.joinedAt),
    leftAt: isoOrNull(p.leftAt),
    leftReason: p.leftReason,
    devicePlatform: [...world.devices.values()].find((d) => d.accountId === accountId && d.key === p.deviceKey)?.platform ?? null,
    viaLobby: p.viaLobby,
  }));
}

/** One student's record of the lesson, as they and the class's staff read it. */
export function studentRecordOf(ctx: GqlContext, s: ClassSession, student: Account) {
  const { world } = ctx;
  const lesson = lessonOfSession(world, s);
  const a = attendanceOf(ctx, s, lesson, student.id);
  const visits = world.lobbyOf(s.id).filter((e) => e.accountId === student.id);
  return {
    studentId: student.id,
    displayName: student.displayName,
    arrival: a.arrival,
    lateMinutes: a.lateMinutes,
    leftEarlyMinutes: null,
    present: a.present,
    firstArrivalAt: a.firstArrivalAt,
    firstLobbyAt: isoOrNull(visits[0]?.requestedAt),
    lobbyVisits: visits.map((e) => iso(e.requestedAt)),
    secondsInClass: a.secondsInClass,
    intervals: intervalsOf(world, student.id, a.stays),
    stars: [],
    quizzes: recordQuizzesOf(pastQuizRunsOf(world, s, student.id)),
    groups: [],
    stageTurns: [],
    handsRaised: null,
    transferredOut: false,
  };
}

/** The staff records answer the subject's teachers and assistants only. */
function staffRecordOf(ctx: GqlContext, sessionId: unknown): InClass {
  const c = inClass(ctx, sessionId);
  if (!c.staff) throw refusal('FORBIDDEN', 'Chỉ giáo viên, trợ giảng của môn', { reason: 'PERMISSION_DENIED' });
  readyRecord(ctx, c.session);
  return c;
}

export function reviewRecordsRoot(): Root {
  return {
    sessionRecord({ sessionId }, ctx) {
      const { session: s, subject } = staffRecordOf(ctx, sessionId);
      const { world } = ctx;
      const lesson = lessonOfSession(world, s);
      const students = subject.studentIds.map((id) => world.accounts.get(id)).filter((a): a is Account => !!a);
      const rows = students.map((st) => studentRecordOf(ctx, s, st));
      const staff = subject.teacherIds.map((id) => world.accounts.get(id)).filter((a): a is Account => a?.role === 'TEACHER' || a?.role === 'ASSISTANT');
      const count = (arrival: string) => rows.filter((r) => r.arrival === arrival).length;
      return {
        view: 'TEACHING',
        header: recordHeader(ctx, s, subject),
        summary: {
          totalStudents: rows.length,
          present: rows.filter((r) => r.present).length,
          early: 0,
          onTime: count('ON_TIME'),
          late: count('LATE'),
          leftEarly: rows.filter((r) => r.leftEarlyMinutes !== null).length,
          absent: count('ABSENT'),
          starsTotal: null,
          rosterTotal: 0,
        },
        staff: staff.map((m) => {
          const a = attendanceOf(ctx, s, lesson, m.id);
          return {
            accountId: m.id,
            displayName: m.displayName,
            role: m.role,
            gender: m.gender ?? null,
            arrival: a.arrival,
            lateMinutes: a.lateMinutes,
            leftEarlyMinutes: null,
            present: a.present,
            firstArrivalAt: a.firstArrivalAt,
            lastLeftAt: isoOrNull(a.stays.at(-1)?.leftAt),
            intervals: intervalsOf(world, m.id, a.stays),
          };
        }),
        attendance: rows.map((r) => ({
          studentId: r.studentId,
          displayName: r.displayName,
          arrival: r.arrival,
          lateMinutes: r.lateMinutes,
          leftEarlyMinutes: r.leftEarlyMinutes,
          present: r.present,
          firstArrivalAt: r.firstArrivalAt,
          secondsInClass: r.secondsInClass,
          groupLabels: [],
          stars: null,
          transferredOut: false,
        })),
      };
    },

    studentSessionRecord({ sessionId, studentId }, ctx) {
      const { session: s, subject } = staffRecordOf(ctx, sessionId);
      const student = subject.studentIds.includes(String(studentId)) ? ctx.world.accounts.get(String(studentId)) : undefined;
      if (!student) throw refusal('NOT_FOUND', 'Không có học sinh này trong lớp');
      return studentRecordOf(ctx, s, student);
    },
  };
}

/** The student's own record and its figures. */
export function myRecordOf(ctx: GqlContext, c: InClass) {
  const record = studentRecordOf(ctx, c.session, c.viewer);
  return { header: recordHeader(ctx, c.session, c.subject), record, starsTotal: 0, ...quizTallyOf(record.quizzes), participated: record.present };
}
