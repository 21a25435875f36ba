// Home: the day's lessons, saved works, and a student's record of a lesson.

import { livePages, type BoardState } from '../collab/board-state';
import type { Account, World } from '../world';
import { inClass, iso, isoOrNull, memberOf, schoolDate, studentOnly, viewerOf, type Root } from './common';
import type { GqlContext } from './endpoint';
import { myRecordOf, readyRecord } from './review-records';
import { lessonsOfDay, lessonView, nextLesson } from './schedule';
import { lessonOfSession } from './views';

function subjectsOf(ctx: GqlContext, viewer: Account): Set<string> {
  const scope = ctx.auth?.record.scopeSessionId;
  if (scope) {
    const s = ctx.world.sessions.get(scope);
    return new Set(s ? [s.subjectId] : []);
  }
  return new Set([...ctx.world.subjects.values()].filter((s) => memberOf(s, viewer)).map((s) => s.id));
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
      readyRecord(ctx, c.session);
      return myRecordOf(ctx, c);
    },
  };
}
