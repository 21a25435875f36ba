// Home: the day's lessons, saved works, and a student's record of a lesson.

import { livePages, type BoardState } from '../collab/board-state';
import type { Account, Participant, World } from '../world';
import { inClass, iso, isoOrNull, memberOf, schoolDate, studentOnly, viewerOf, type Root } from './common';
import { refusal, type GqlContext } from './endpoint';
import { reviewSettings } from '../review/settings';
import { seedPastAttendance } from '../review/attendance';
import { pastQuizRunsOf, quizTallyOf, recordQuizzesOf } from '../review/quiz';
import { lessonsOfDay, lessonView, nextLesson } from './schedule';
import { lessonOfSession, staffOfSubject } from './views';

/** Arriving later than this after the start counts as late. */
const ON_TIME_MS = 5 * 60_000;

function subjectsOf(ctx: GqlContext, viewer: Account): Set<string> {
  const scope = ctx.auth?.record.scopeSessionId;
  if (scope) {
    const s = ctx.world.sessions.get(scope);
    return new Set(s ? [s.subjectId] : []);
  }
  return new Set([...ctx.world.subjects.values()].filter((s) => memberOf(s, viewer)).map((s) => s.id));
}

function recordStatus(status: string): 'BUILDING' | 'COMPLETED' | 'NOT_STARTED' {
  return status === 'ENDED' ? 'COMPLETED' : status === 'LIVE' ? 'BUILDING' : 'NOT_STARTED';
}

/** The owner's devices that still hold unsent parts of a work, by their names. */
function unsentLabels(world: World, b: BoardState): string[] {
  const devices = [...world.devices.values()].filter((d) => d.accountId === b.ownerUid);
  return [...b.unsent.keys()].map((key) => devices.find((d) => d.key === key)?.label ?? 'Máy không tên');
}

export function homeRoot(): Root {
  return {
    myDay(_args, ctx) {
      const viewer = viewerOf(ctx);
      const subjects = subjectsOf(ctx, viewer);
      const scope = ctx.auth?.record.scopeSessionId;
      let lessons = lessonsOfDay(ctx.world, subjects, ctx.now);
      if (scope) lessons = lessons.filter((l) => ctx.world.sessions.get(scope)?.lessonId === l.id);
      const next = scope ? undefined : nextLesson(ctx.world, subjects, ctx.now);
      return {
        date: schoolDate(ctx.now),
        enrolled: subjects.size > 0,
        lessons: lessons.map((l) => lessonView(ctx, l, viewer)),
        next: next ? lessonView(ctx, next, viewer) : null,
      };
    },

    savedWorks(_args, ctx) {
      const viewer = viewerOf(ctx);
      const { world } = ctx;
      if (ctx.auth?.record.scopeSessionId) return [];
      const works = [];
      for (const b of world.boards.values()) {
        if (b.kind !== 'WORKSPACE' || b.ownerUid !== viewer.id) continue;
        const s = world.sessions.get(b.sessionId);
        const subject = s && world.subjects.get(s.subjectId);
        if (!s || !subject || s.status !== 'ENDED') continue;
        const lesson = lessonOfSession(world, s);
        const pages = livePages(b);
        works.push({
          workspaceId: b.id,
          sessionId: s.id,
          subjectId: subject.id,
          subjectName: subject.name,
          className: subject.className,
          title: lesson.title,
          startsAt: iso(lesson.startsAt),
          pageCount: pages.length,
          firstPageId: pages[0]?.id ?? null,
          savedAt: isoOrNull(b.log[b.log.length - 1]?.serverTs ?? s.endedAt),
          pendingDeviceLabels: unsentLabels(world, b),
          at: lesson.startsAt,
        });
      }
      return works.sort((a, b) => b.at - a.at).map(({ at: _at, ...w }) => w);
    },

    mySessionRecord({ sessionId }, ctx) {
      if (!ctx.world.sessions.has(String(sessionId))) {
        viewerOf(ctx);
        return null;
      }
      const c = inClass(ctx, sessionId);
      studentOnly(c);
      seedPastAttendance(ctx.world, ctx.now);
      if (reviewSettings(ctx.world).building.has(c.session.id)) throw refusal('BAD_REQUEST', 'Bản ghi buổi học đang được tổng hợp', { reason: 'RECORD_NOT_READY' });
      const { world } = ctx;
      const { session: s, subject, viewer } = c;
      const lesson = lessonOfSession(world, s);
      const { teacher } = staffOfSubject(world, subject);
      const stays = world.participants.filter((p) => p.sessionId === s.id && p.accountId === viewer.id);
      const visits = world.lobbyOf(s.id).filter((e) => e.accountId === viewer.id);
      const end = s.endedAt ?? ctx.now;
      const seconds = (p: Participant) => Math.round(((p.leftAt ?? end) - p.joinedAt) / 1000);
      const first = stays[0];
      const lateMinutes = first ? Math.max(0, Math.floor((first.joinedAt - lesson.startsAt) / 60_000)) : 0;
      const everyone = world.participants.filter((p) => p.sessionId === s.id);
      const startedAt = everyone.length > 0 ? Math.min(...everyone.map((p) => p.joinedAt)) : null;
      const quizzes = recordQuizzesOf(pastQuizRunsOf(world, s, viewer.id));
      return {
        header: {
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
        },
        record: {
          studentId: viewer.id,
          displayName: viewer.displayName,
          arrival: !first ? 'ABSENT' : first.joinedAt - lesson.startsAt > ON_TIME_MS ? 'LATE' : 'ON_TIME',
          lateMinutes: first && first.joinedAt - lesson.startsAt > ON_TIME_MS ? lateMinutes : 0,
          leftEarlyMinutes: null,
          present: !!first,
          firstArrivalAt: isoOrNull(first?.joinedAt),
          firstLobbyAt: isoOrNull(visits[0]?.requestedAt),
          lobbyVisits: visits.map((e) => iso(e.requestedAt)),
          secondsInClass: first ? stays.reduce((n, p) => n + seconds(p), 0) : null,
          intervals: stays.map((p) => ({
            joinedAt: iso(p.joinedAt),
            leftAt: isoOrNull(p.leftAt),
            leftReason: p.leftReason,
            devicePlatform: [...world.devices.values()].find((d) => d.accountId === viewer.id && d.key === p.deviceKey)?.platform ?? null,
            viaLobby: p.viaLobby,
          })),
          stars: [],
          quizzes,
          groups: [],
          stageTurns: [],
          handsRaised: null,
          transferredOut: false,
        },
        starsTotal: 0,
        ...quizTallyOf(quizzes),
        participated: !!first,
      };
    },
  };
}
