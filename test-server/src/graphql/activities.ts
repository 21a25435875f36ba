// Stars and quiz runs of a class in the test school, set by tests through
// /__test/room/<session>/stars and /quiz, and read back through the session's
// activities and the `quizRun` query.

import type { ClassSession, World } from '../world';
import { randomId } from '../world';
import { HttpError, optNum, optStr, str } from '../http-util';
import type { RtHub } from '../rt/hub';
import { iso, viewerOf, type Root } from './common';
import type { GqlContext } from './endpoint';
import { quickActivitiesView } from './quick-activities';
import { engineActivityRun, engineQuizRun } from './quiz-engine';

/** Stars one student may get in one lesson. */
export const STARS_PER_LESSON = 10;

export const STAR_REASONS = ['DID_WELL', 'HELPED_PEER', 'IMPROVED', 'QUIZ_FULL', 'SPOKE_WELL'] as const;

interface Star {
  id: string;
  studentId: string;
  reason: string;
  givenAt: number;
  givenBy: string;
}

interface QuizRun {
  id: string;
  sessionId: string;
  title: string;
  items: number;
  state: 'RUNNING' | 'ENDED';
  startedAt: number;
  /** Per student who submitted: how many items they got right. */
  submitted: Map<string, number>;
}

interface Activities {
  visibility: 'ALL' | 'OFF' | 'SELF';
  stars: Star[];
  quiz: QuizRun | null;
}

const bySession = new WeakMap<World, Map<string, Activities>>();

function activitiesOf(world: World, sessionId: string): Activities {
  let m = bySession.get(world);
  if (!m) bySession.set(world, (m = new Map()));
  let a = m.get(sessionId);
  if (!a) m.set(sessionId, (a = { visibility: 'ALL', stars: [], quiz: null }));
  return a;
}

const starView = (s: Star) => ({ id: s.id, studentId: s.studentId, reason: s.reason, givenAt: iso(s.givenAt), givenBy: s.givenBy });

function runView(q: QuizRun, viewerId: string) {
  return {
    id: q.id,
    quizTitle: q.title,
    itemCount: q.items,
    state: q.state,
    limitS: 0,
    startedAt: iso(q.startedAt),
    endsAt: null,
    showAgg: false,
    mySubmitted: q.submitted.has(viewerId),
    myAnswered: q.submitted.has(viewerId) ? q.items : 0,
    myAutoSubmitted: false,
    submitted: q.submitted.size,
    total: 0,
    aggregatePct: [],
    aggregateN: 0,
    aggFocus: null,
    focusItem: null,
  };
}

/** The `activities` field of a session as this viewer sees it. */
export function activitiesView(world: World, s: ClassSession, viewerId: string, now: number) {
  const a = activitiesOf(world, s.id);
  const counts = new Map<string, number>();
  for (const st of a.stars) counts.set(st.studentId, (counts.get(st.studentId) ?? 0) + 1);
  const mine = a.stars.filter((st) => st.studentId === viewerId);
  const others = a.visibility === 'ALL';
  return {
    serverNow: iso(now),
    ...quickActivitiesView(world, s, viewerId, now),
    studentPlan: [],
    quizRun: engineActivityRun(world, s, viewerId, now) ?? (a.quiz ? runView(a.quiz, viewerId) : null),
    stars: {
      visibility: a.visibility,
      myCount: mine.length,
      counts: others ? [...counts].map(([accountId, count]) => ({ accountId, count })) : [],
      total: a.stars.length,
      recent: others ? a.stars.slice(-10).map(starView) : mine.slice(-10).map(starView),
      mine: a.visibility === 'OFF' ? [] : mine.map(starView),
    },
  };
}

function quizDetail(q: QuizRun, viewerId: string) {
  const right = q.submitted.get(viewerId);
  const items = Array.from({ length: q.items }, (_, i) => ({
    id: `${q.id}-i${i + 1}`,
    position: i + 1,
    kind: 'SINGLE',
    prompt: [{ text: `Câu ${i + 1}`, math: null }],
    choices: [],
  }));
  const mine =
    right === undefined
      ? []
      : items.map((it, i) => ({ itemId: it.id, answer: { choiceIds: [], tf: null, text: null }, correct: i < right }));
  return { run: runView(q, viewerId), items, mine, myCorrect: right ?? null };
}

export function activitiesRoot(rt?: RtHub): Root {
  return {
    quizRun({ quizRunId }, ctx: GqlContext) {
      const run = engineQuizRun(ctx, quizRunId, rt);
      if (run) return run;
      const viewer = viewerOf(ctx);
      const m = bySession.get(ctx.world);
      for (const a of m?.values() ?? []) if (a.quiz?.id === String(quizRunId)) return quizDetail(a.quiz, viewer.id);
      return null;
    },
  };
}

/**
 * POST /__test/room/<session>/stars {accountId, reason?, givenBy?, visibility?} or {takeBack: starId},
 * and /quiz {title?, items?, state?, submitted?}.
 */
export function controlActivities(world: World, s: ClassSession, action: 'stars' | 'quiz', body: Record<string, unknown>, now: number, rt?: RtHub): unknown {
  const a = activitiesOf(world, s.id);
  if (action === 'stars') {
    const vis = optStr(body.visibility, 'visibility');
    if (vis !== undefined) {
      if (vis !== 'ALL' && vis !== 'OFF' && vis !== 'SELF') throw new HttpError(400, 'visibility must be ALL, OFF or SELF', 'BAD_REQUEST', 'BAD_VISIBILITY');
      if (vis !== a.visibility) {
        a.visibility = vis;
        rt?.notifySession(s.id, 'activity.star.visibility.changed', { visibility: vis });
      }
    }
    const back = optStr(body.takeBack, 'takeBack');
    if (back !== undefined) {
      const at = a.stars.findIndex((st) => st.id === back);
      if (at < 0) throw new HttpError(404, `no star ${back}`, 'NOT_FOUND', 'NO_STAR');
      const [st] = a.stars.splice(at, 1);
      rt?.notifySession(s.id, 'activity.star.changed', { student_id: st!.studentId, star_id: st!.id, reason: st!.reason, delta: -1 });
    }
    let given: Star | null = null;
    if (body.accountId !== undefined) {
      const studentId = str(body.accountId, 'accountId');
      const reason = optStr(body.reason, 'reason') ?? 'DID_WELL';
      if (!(STAR_REASONS as readonly string[]).includes(reason)) throw new HttpError(400, `reason must be one of ${STAR_REASONS.join(', ')}`, 'BAD_REQUEST', 'BAD_REASON');
      if (!world.studentsOf(s.id).has(studentId)) throw new HttpError(400, `${studentId} is not a student of the class`, 'BAD_REQUEST', 'NOT_A_STUDENT');
      const givenBy = optStr(body.givenBy, 'givenBy') ?? world.subjectOfSession(s.id)?.teacherIds[0] ?? 'system';
      if (body.givenBy !== undefined && !world.staffOf(s.id).has(givenBy)) throw new HttpError(400, 'givenBy must be staff of the session', 'BAD_REQUEST', 'NOT_STAFF');
      if (a.stars.filter((st) => st.studentId === studentId).length >= STARS_PER_LESSON)
        throw new HttpError(409, `at most ${STARS_PER_LESSON} stars per student in a lesson`, 'BAD_REQUEST', 'STAR_LIMIT');
      given = { id: `star-${randomId(8)}`, studentId, reason, givenAt: now, givenBy };
      a.stars.push(given);
      rt?.notifySession(s.id, 'activity.star.changed', { student_id: studentId, star_id: given.id, reason, delta: 1 });
    }
    return { visibility: a.visibility, stars: a.stars.length, ...(given ? { starId: given.id } : {}) };
  }
  const submitted = body.submitted ?? {};
  if (typeof submitted !== 'object' || submitted === null || Array.isArray(submitted)) throw new HttpError(400, 'submitted must map account ids to correct counts');
  const state = optStr(body.state, 'state') ?? 'ENDED';
  if (state !== 'RUNNING' && state !== 'ENDED') throw new HttpError(400, 'state must be RUNNING or ENDED');
  const items = optNum(body.items, 'items') ?? 5;
  a.quiz = {
    id: a.quiz?.id ?? `qr-${randomId(8)}`,
    sessionId: s.id,
    title: optStr(body.title, 'title') ?? 'Quiz',
    items,
    state,
    startedAt: now,
    submitted: new Map(Object.entries(submitted as Record<string, unknown>).map(([k, v]) => [k, Math.max(0, Math.min(items, Number(v) || 0))])),
  };
  return { quizRunId: a.quiz.id };
}
