// In-class quiz runs as students work on them, driven through the control API
// on a clock the test holds.

import { describe, expect, it } from 'vitest';
import { QUIZ_RUN, SAVE_QUIZ_ANSWER, SESSION_ACTIVITIES, SUBMIT_QUIZ } from '../../../src/api';
import type { SchoolServer } from '../server';
import { control } from '../testing/harness';
import { RtTestClient } from '../testing/rt-client';
import { useTestServer } from '../testing/use-server';
import { gql, ok, seat, SESSION, TEACHER } from './testing';
import { QUIZ_AGG_PCT_NONE } from './quiz-engine';

const AN = { token: 'seed.an', device: 'dev-an' };
const BINH = { token: 'seed.binh', device: 'dev-binh' };
let T0 = 0;
let server: SchoolServer;
const sockets: { close(): void }[] = [];
useTestServer((s) => (server = s), {}, () => {
  for (const s of sockets.splice(0)) s.close();
});

interface Started {
  quizRunId: string;
}
const room = <T = Record<string, unknown>>(body: unknown = {}) => control<T>(server, `room/${SESSION}/quiz-run`, body);
const activities = (caller = AN) => ok(server, SESSION_ACTIVITIES, { id: SESSION }, caller).then((d) => d.classSession!.activities);
const detail = (quizRunId: string, caller = AN) => ok(server, QUIZ_RUN, { quizRunId }, caller).then((d) => d.quizRun!);
const save = (quizRunId: string, itemId: string, answer: Record<string, unknown>, caller = AN) => gql(server, SAVE_QUIZ_ANSWER, { quizRunId, itemId, answer }, caller);
const reasonOf = (a: { errors?: { extensions?: Record<string, unknown> }[] }) => a.errors?.[0]?.extensions?.reason ?? null;

async function started(body: Record<string, unknown> = {}) {
  await seat(server, AN.token, AN.device);
  await seat(server, BINH.token, BINH.device);
  T0 = (await control<{ now: number }>(server, 'clock', { frozen: true })).now;
  const { quizRunId } = await room<Started>({ action: 'start', ...body });
  const d = await detail(quizRunId);
  return { quizRunId, items: d.items };
}

describe('the quiz engine', () => {
  it('serves items of the four kinds without right answers, some with formulas', async () => {
    const { items } = await started();
    expect(items.map((i) => i.kind)).toEqual(['SINGLE', 'MULTI', 'TRUE_FALSE', 'SHORT']);
    expect(items.some((i) => i.prompt.some((r) => r.math))).toBe(true);
    expect(JSON.stringify(items)).not.toMatch(/correct/);
  });

  it.each([
    [0, null],
    [300, 300_000],
    [600, 600_000],
  ])('a limit of %i s ends %s ms after the start', async (limitS, after) => {
    await started({ limitS });
    const r = (await activities()).quizRun!;
    expect([r.limitS, r.endsAt]).toEqual([limitS, after === null ? null : new Date(T0 + after).toISOString()]);
  });

  it('refuses a limit it does not offer', async () => {
    const res = await fetch(`${server.url}/__test/room/${SESSION}/quiz-run`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ action: 'start', limitS: 120 }) });
    expect([res.status, ((await res.json()) as { reason: string }).reason]).toEqual([400, 'BAD_LIMIT']);
  });

  it('checks every save and refuses with the reason', async () => {
    const { quizRunId, items } = await started();
    const [single, multi, tf, short] = items as [(typeof items)[0], (typeof items)[0], (typeof items)[0], (typeof items)[0]];
    const cases: [string, Promise<{ errors?: { extensions?: Record<string, unknown> }[] }>, string | null][] = [
      ['a choice', save(quizRunId, single.id, { choiceIds: [single.choices[0]!.id] }), null],
      ['two choices of a single-answer question', save(quizRunId, single.id, { choiceIds: [single.choices[0]!.id, single.choices[1]!.id] }), 'QUIZ_BAD_ANSWER'],
      ['a choice of another question', save(quizRunId, multi.id, { choiceIds: [single.choices[0]!.id] }), 'QUIZ_NO_CHOICE'],
      ['a choice twice', save(quizRunId, multi.id, { choiceIds: [multi.choices[0]!.id, multi.choices[0]!.id] }), 'QUIZ_BAD_ANSWER'],
      ['true/false given a text', save(quizRunId, tf.id, { text: 'x' }), 'QUIZ_BAD_ANSWER'],
      ['a text too long', save(quizRunId, short.id, { text: 'x'.repeat(201) }), 'QUIZ_TEXT_TOO_LONG'],
      ['no such question', save(quizRunId, 'nope', { tf: true }), 'QUIZ_NO_ITEM'],
      ['no such run', save('qr-none', short.id, { text: '1' }), 'QUIZ_GONE'],
      ['a teacher', save(quizRunId, tf.id, { tf: true }, { token: TEACHER } as never), null],
    ];
    for (const [what, p, reason] of cases) {
      const a = await p;
      if (what === 'a teacher') expect(a.errors?.[0]?.extensions?.code, what).toBe('FORBIDDEN');
      else expect(reasonOf(a), what).toBe(reason);
    }
  });

  it('an empty answer clears a question to blank', async () => {
    const { quizRunId, items } = await started();
    const short = items[3]!;
    expect((await save(quizRunId, short.id, { text: '1/2' })).data?.saveQuizAnswer).toBe(1);
    expect((await save(quizRunId, short.id, {})).data?.saveQuizAnswer).toBe(0);
    expect((await detail(quizRunId)).mine).toEqual([]);
  });

  it('grades a hand-in, counts it, and refuses more work after it', async () => {
    const { quizRunId, items } = await started();
    await save(quizRunId, items[0]!.id, { choiceIds: [items[0]!.choices[0]!.id] });
    const last = [{ itemId: items[3]!.id, answer: { text: ' 1 / 2 ' } }, { itemId: items[2]!.id, answer: { tf: false } }];
    const handed = await ok(server, SUBMIT_QUIZ, { quizRunId, last }, AN);
    expect(handed.submitQuiz.myCorrect).toBe(2);
    expect(Object.fromEntries(handed.submitQuiz.mine.map((m) => [m.itemId, m.correct]))).toEqual({ [items[0]!.id]: true, [items[2]!.id]: false, [items[3]!.id]: true });
    expect(handed.submitQuiz.run).toMatchObject({ mySubmitted: true, submitted: 1, total: 4, myAutoSubmitted: false });
    expect(reasonOf(await save(quizRunId, items[1]!.id, { choiceIds: [items[1]!.choices[0]!.id] }))).toBe('QUIZ_SUBMITTED');
  });

  it('the teacher’s end collects the work of those who answered and did not hand in', async () => {
    const rt = await RtTestClient.watching(server.url, BINH.token, SESSION);
    sockets.push(rt);
    const { quizRunId, items } = await started();
    await save(quizRunId, items[2]!.id, { tf: true }, BINH);
    await room({ action: 'end' });
    await rt.nextWhere((m) => m.type === 'activity.quiz.changed' && m.state === 'ENDED');
    const b = await detail(quizRunId, BINH);
    expect([b.run.state, b.run.mySubmitted, b.run.myAutoSubmitted, b.myCorrect]).toEqual(['ENDED', true, true, 1]);
    const a = await detail(quizRunId, AN);
    expect([a.run.mySubmitted, a.myCorrect]).toEqual([false, null]);
    expect(reasonOf(await save(quizRunId, items[2]!.id, { tf: true }))).toBe('QUIZ_NOT_RUNNING');
  });

  it('a timed-out run takes saves through the grace and closes on the first read after it', async () => {
    const { quizRunId, items } = await started({ limitS: 300 });
    await control(server, 'clock', { now: T0 + 305_000, frozen: true });
    expect(reasonOf(await save(quizRunId, items[2]!.id, { tf: true }))).toBeNull();
    expect((await activities()).quizRun?.state).toBe('RUNNING');
    await control(server, 'clock', { now: T0 + 305_001, frozen: true });
    expect((await activities()).quizRun).toMatchObject({ state: 'ENDED', mySubmitted: true, myAutoSubmitted: true });
  });

  it('steps the results: the overview, then each question with its counts, 255 where nobody handed in', async () => {
    const { quizRunId, items } = await started();
    await room({ action: 'show' });
    expect((await activities()).quizRun).toMatchObject({ showAgg: true, aggregatePct: [QUIZ_AGG_PCT_NONE, QUIZ_AGG_PCT_NONE, QUIZ_AGG_PCT_NONE, QUIZ_AGG_PCT_NONE], aggFocus: null, focusItem: null });
    const tf = items[2]!;
    await ok(server, SUBMIT_QUIZ, { quizRunId, last: [{ itemId: tf.id, answer: { tf: true } }, { itemId: items[3]!.id, answer: { text: '\\frac{1}{2}' } }] }, AN);
    await ok(server, SUBMIT_QUIZ, { quizRunId, last: [{ itemId: tf.id, answer: { tf: false } }, { itemId: items[3]!.id, answer: { text: '2' } }] }, BINH);
    await room({ action: 'show', focus: 2 });
    let r = (await activities()).quizRun!;
    expect([r.aggregatePct, r.aggregateN, r.aggFocus]).toEqual([[0, 0, 50, 50], 2, 2]);
    expect(r.focusItem).toMatchObject({ position: 2, correctTf: true, tfCounts: [1, 1], blank: 0 });
    await room({ action: 'show', focus: 3 });
    r = (await activities()).quizRun!;
    expect(r.focusItem).toMatchObject({ position: 3, shortCounts: [{ text: '\\frac{1}{2}', count: 1, correct: true }, { text: '2', count: 1, correct: false }] });
    await room({ action: 'show', show: false });
    expect((await activities()).quizRun).toMatchObject({ showAgg: false, focusItem: null });
  });

  it('runs some of a quiz’s questions', async () => {
    const { items } = await started({ count: 3 });
    expect([items.length, (await activities()).quizRun?.itemCount]).toEqual([3, 4]);
  });
});
