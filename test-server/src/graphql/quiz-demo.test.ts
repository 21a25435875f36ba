// The demo teacher's quiz, on a clock the test holds.

import { describe, expect, it } from 'vitest';
import { SESSION_ACTIVITIES } from '../../../src/api';
import { control, testServer } from '../testing/harness';
import { ok, seat, SESSION } from './testing';
import { DEMO_QUIZ_AFTER_MS, DEMO_QUIZ_MS, DEMO_QUIZ_PAGE_MS } from './quiz-demo';

const AN = { token: 'seed.an', device: 'dev-an' };

describe("the demo teacher's quiz", () => {
  it('runs a short quiz once per lesson, ends it, steps through the results and puts them away', async () => {
    const demo = await testServer({ demoTeacher: { tickMs: 0, boardEveryMs: 0, lessonEveryMs: 0, inviteAfterMs: 0 } });
    try {
      await control(demo, 'clock', { frozen: true });
      await seat(demo, AN.token, AN.device);
      const look = async (ms: number) => {
        await control(demo, 'clock', { advanceMs: ms });
        demo.demoTeacher!.tick();
        const r = (await ok(demo, SESSION_ACTIVITIES, { id: SESSION }, AN)).classSession!.activities.quizRun;
        return r ? [r.state, r.showAgg, r.aggFocus] : null;
      };
      const steps: [number, unknown][] = [
        [DEMO_QUIZ_AFTER_MS - 1, null],
        [1, ['RUNNING', false, null]],
        [DEMO_QUIZ_MS, ['ENDED', true, null]],
        [DEMO_QUIZ_PAGE_MS, ['ENDED', true, 0]],
        [DEMO_QUIZ_PAGE_MS * 2, ['ENDED', true, 2]],
        [DEMO_QUIZ_PAGE_MS, ['ENDED', false, null]],
        [DEMO_QUIZ_AFTER_MS * 3, ['ENDED', false, null]],
      ];
      for (const [ms, want] of steps) expect(await look(ms)).toEqual(want);
    } finally {
      await demo.close();
    }
  });
});
