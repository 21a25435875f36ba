// Which lesson of a subject is the one of now, and what its room holds for
// one account: the entry state the home cards, room entry and joining share.

import type { Account, ClassSession, Lesson, Subject, World } from '../world';
import { removalBlocks } from './removal';
import { classRoleOf, iso, isStaffRole, schoolClock, schoolDate } from './common';
import type { GqlContext } from './endpoint';
import { OPEN_BEFORE_MS, staffOfSubject } from './views';

export type EntryState = 'ENDED' | 'NOT_YET' | 'NO_LESSON_TODAY' | 'OPEN' | 'REMOVED' | 'ROOM_LOCKED';

export function sessionOfLesson(world: World, lesson: Lesson): ClassSession | undefined {
  for (const s of world.sessions.values()) if (s.lessonId === lesson.id) return s;
  return undefined;
}

function finished(world: World, lesson: Lesson, now: number): boolean {
  const s = sessionOfLesson(world, lesson);
  if (s) return s.status === 'ENDED';
  return now >= lesson.endsAt;
}

/**
 * Lessons of the school day of `now`, plus any still running from before it
 * (a lesson across midnight belongs to the day it is still on).
 */
export function lessonsOfDay(world: World, subjectIds: Set<string>, now: number): Lesson[] {
  const today = schoolDate(now);
  return [...world.lessons.values()]
    .filter((l) => subjectIds.has(l.subjectId))
    .filter((l) => schoolDate(l.startsAt) === today || (l.startsAt <= now && !finished(world, l, now)))
    .sort((a, b) => a.startsAt - b.startsAt);
}

/** The first lesson of the subjects on a later school day. */
export function nextLesson(world: World, subjectIds: Set<string>, now: number): Lesson | undefined {
  const today = schoolDate(now);
  return [...world.lessons.values()]
    .filter((l) => subjectIds.has(l.subjectId) && schoolDate(l.startsAt) > today)
    .sort((a, b) => a.startsAt - b.startsAt)[0];
}

/** Today's lesson of the subject that the room is about: the first not over, else the last. */
export function currentLesson(world: World, subject: Subject, now: number): Lesson | undefined {
  const day = lessonsOfDay(world, new Set([subject.id]), now);
  return day.find((l) => !finished(world, l, now)) ?? day[day.length - 1];
}

export function entryState(world: World, lesson: Lesson | undefined, viewer: Account, now: number): EntryState {
  if (!lesson) return 'NO_LESSON_TODAY';
  const s = sessionOfLesson(world, lesson);
  if (!s) return now >= lesson.endsAt ? 'ENDED' : 'NOT_YET';
  if (s.status === 'ENDED') return 'ENDED';
  if (removalBlocks(s.removed.get(viewer.id), now)) return 'REMOVED';
  if (now < lesson.startsAt - OPEN_BEFORE_MS && !isStaffRole(viewer.role)) return 'NOT_YET';
  if (s.roomLocked && !isStaffRole(viewer.role) && !world.inRoom(s.id, viewer.id)) return 'ROOM_LOCKED';
  return 'OPEN';
}

function lessonStatus(world: World, lesson: Lesson, now: number): 'DONE' | 'ONGOING' | 'UPCOMING' {
  const s = sessionOfLesson(world, lesson);
  if (s?.status === 'ENDED') return 'DONE';
  if (now < lesson.startsAt) return 'UPCOMING';
  if (now < lesson.endsAt || s) return 'ONGOING';
  return 'DONE';
}

/** `Lesson` of the home screen. */
export function lessonView(ctx: GqlContext, lesson: Lesson, viewer: Account) {
  const { world, now } = ctx;
  const subject = world.subjects.get(lesson.subjectId)!;
  const { teacher } = staffOfSubject(world, subject);
  const s = sessionOfLesson(world, lesson);
  const state = entryState(world, lesson, viewer, now);
  return {
    subjectId: subject.id,
    subjectName: subject.name,
    className: subject.className,
    channelSessionId: lesson.channel?.sessionId ?? null,
    title: lesson.title,
    source: lesson.channel ? 'CHANNEL' : 'SCHOOL',
    channelName: lesson.channel?.name ?? null,
    date: schoolDate(lesson.startsAt),
    startTime: schoolClock(lesson.startsAt),
    endTime: schoolClock(lesson.endsAt),
    startsAt: iso(lesson.startsAt),
    endsAt: iso(lesson.endsAt),
    status: lessonStatus(world, lesson, now),
    role: classRoleOf(viewer),
    linkSlug: subject.slug,
    teacher: teacher ? { fullName: teacher.displayName, gender: teacher.gender ?? null } : null,
    entry: {
      state,
      opensAt: state === 'NOT_YET' ? iso(lesson.startsAt - OPEN_BEFORE_MS) : null,
      sessionId: s?.id ?? null,
    },
  };
}

/** The grade's board interface level and age band. */
export function levelsOf(grade: number | null): { boardUiLevel: string; ageBand: string } {
  const g = grade ?? 6;
  return {
    boardUiLevel: g <= 2 ? 'G1_2' : g <= 5 ? 'G3_5' : 'G6_12',
    ageBand: g <= 3 ? 'LITTLE' : g <= 6 ? 'KID' : g <= 9 ? 'TEEN' : 'SENIOR',
  };
}
