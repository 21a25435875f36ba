// The demo teacher's quiz (make run): once per lesson, when a student has been
// in class a while, a short timed quiz runs, the teacher ends it, goes over
// the results page by page, and puts the deck away.

import type { ClassSession, World } from '../world';
import type { RtHub } from '../rt/hub';
import { controlQuizRun, sessionRun } from './quiz-engine';

/** A student this long in class gets the lesson's quiz. */
export const DEMO_QUIZ_AFTER_MS = 90_000;
/** The teacher ends the quiz this long after it started. */
export const DEMO_QUIZ_MS = 120_000;
/** Each page of the results stays this long; then the deck goes. */
export const DEMO_QUIZ_PAGE_MS = 10_000;
const DEMO_QUIZ_QUESTIONS = 3;

export interface DemoQuizContext {
  world: World;
  rt: RtHub;
  now: number;
}

/** One look of the demo teacher at the session's quiz. */
export function demoQuiz(c: DemoQuizContext, s: ClassSession, settledSince: number | null): void {
  try {
    const r = sessionRun(c.world, s.id);
    if (!r) {
      if (settledSince !== null && c.now - settledSince >= DEMO_QUIZ_AFTER_MS)
        controlQuizRun(c.world, s, { action: 'start', count: DEMO_QUIZ_QUESTIONS, limitS: 300 }, c.now, c.rt);
      return;
    }
    if (r.state === 'RUNNING') {
      if (c.now - r.startedAt < DEMO_QUIZ_MS) return;
      controlQuizRun(c.world, s, { action: 'end' }, c.now, c.rt);
    }
    // Ended: the overview, then each question, then the deck goes.
    const page = Math.floor((c.now - r.startedAt - DEMO_QUIZ_MS) / DEMO_QUIZ_PAGE_MS);
    const last = r.items.length;
    if (page > last) {
      if (r.showAgg) controlQuizRun(c.world, s, { action: 'show', show: false }, c.now, c.rt);
      return;
    }
    const focus = page <= 0 ? null : page - 1;
    if (!r.showAgg || r.aggFocus !== focus) controlQuizRun(c.world, s, { action: 'show', focus }, c.now, c.rt);
  } catch {
    // An ended lesson: no quiz.
  }
}
