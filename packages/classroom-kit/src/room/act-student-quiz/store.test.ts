import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ActivityClock } from '../activities/clock';
import { HsQuizStore } from './store';
import { ActivityError, type QuizAnswerView, type QuizRunDetailView, type QuizRunItemView, type QuizRunView, type StudentQuizBackend } from '../quiz-stars/types';
import { QUIZ_POS_KEY } from '../quiz-stars/constants';

const T0 = Date.parse('2026-12-01T08:00:00.000Z');
const iso = (ms: number) => new Date(ms).toISOString();

const items: QuizRunItemView[] = [
  { id: 'i1', position: 0, kind: 'SINGLE', prompt: [{ text: 'one', math: null }], choices: [{ id: 'a', runs: [] }, { id: 'b', runs: [] }] },
  { id: 'i2', position: 1, kind: 'SHORT', prompt: [{ text: 'two', math: null }], choices: [] },
  { id: 'i3', position: 2, kind: 'TRUE_FALSE', prompt: [{ text: 'three', math: null }], choices: [] },
];

const run = (over: Partial<QuizRunView> = {}): QuizRunView => ({
  id: 'r1', quizTitle: 'Q', itemCount: 3, state: 'RUNNING', limitS: 0, startedAt: iso(T0), endsAt: null, showAgg: false,
  mySubmitted: false, myAnswered: 0, myAutoSubmitted: false, submitted: 0, total: 0, aggregatePct: [], aggregateN: 0, aggFocus: null, focusItem: null,
  ...over,
});

const detail = (r: QuizRunView, mine: QuizRunDetailView['mine'] = [], myCorrect: number | null = null): QuizRunDetailView => ({ run: r, items, mine, myCorrect });
const pick = (...choiceIds: string[]): QuizAnswerView => ({ choiceIds, tf: null, text: null });
const text = (t: string): QuizAnswerView => ({ choiceIds: [], tf: null, text: t });
const tf = (v: boolean): QuizAnswerView => ({ choiceIds: [], tf: v, text: null });

interface Harness {
  store: HsQuizStore;
  backend: { [K in keyof StudentQuizBackend]: ReturnType<typeof vi.fn> };
  saves: () => [string, QuizAnswerView][];
  input: (r: QuizRunView | null, over?: { offline?: boolean; quickCheckOpen?: boolean; serverNow?: string }) => void;
  storage: Map<string, string>;
  refetch: ReturnType<typeof vi.fn>;
  hide(hidden: boolean): void;
}

function harness(opts: { save?: (item: string, a: QuizAnswerView) => Promise<number>; detailOf?: (r: QuizRunView) => QuizRunDetailView } = {}): Harness {
  const storage = new Map<string, string>();
  const fakeStorage = { getItem: (k: string) => storage.get(k) ?? null, setItem: (k: string, v: string) => void storage.set(k, v) } as unknown as Storage;
  let current = run();
  const backend = {
    quizRun: vi.fn(async () => (opts.detailOf ?? ((r: QuizRunView) => detail(r)))(current)),
    saveQuizAnswer: vi.fn(async (_r: string, item: string, a: QuizAnswerView) => (opts.save ? opts.save(item, a) : 1)),
    submitQuiz: vi.fn(async (_r: string, _last: unknown) => detail({ ...current, mySubmitted: true }, [], 1)),
  };
  const refetch = vi.fn();
  let shown = true;
  const store = new HsQuizStore({ backend, clock: new ActivityClock(() => Date.now()), random: () => 0.5, storage: () => fakeStorage, visible: () => shown, refetch });
  return {
    store,
    backend,
    storage,
    refetch,
    hide: (h: boolean) => void (shown = !h),
    saves: () => backend.saveQuizAnswer.mock.calls.map((c) => [c[1] as string, c[2] as QuizAnswerView]),
    input: (r, over = {}) => {
      if (r) current = r;
      store.sync({ run: r, serverNow: over.serverNow ?? iso(T0), offline: !!over.offline, quickCheckOpen: !!over.quickCheckOpen });
    },
  };
}

async function started(h: Harness, r = run(), over?: Parameters<Harness['input']>[1]) {
  h.input(r, over);
  await vi.advanceTimersByTimeAsync(0);
  expect(h.store.getState().draft?.runId).toBe(r.id);
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(T0);
});
afterEach(() => vi.useRealTimers());

describe('HsQuizStore saves', () => {
  it.each([
    ['a choice is saved at once', (s: HsQuizStore) => s.setAnswer(pick('b')), 0, [['i1', pick('b')]]],
    ['a short answer 500 ms after the last key', (s: HsQuizStore) => { s.go(1); s.setAnswer(text('1')); s.setAnswer(text('1/2')); }, 499, []],
    ['the short answer once the pause is over', (s: HsQuizStore) => { s.go(1); s.setAnswer(text('1')); s.setAnswer(text('1/2')); }, 500, [['i2', text('1/2')]]],
    ['a short answer is cleaned of invisible characters', (s: HsQuizStore) => { s.go(1); s.setAnswer(text('1\u200b/2\u200e')); }, 500, [['i2', text('1/2')]]],
    ['a short answer left by moving is saved without waiting', (s: HsQuizStore) => { s.go(1); s.setAnswer(text('x')); s.go(1); }, 0, [['i2', text('x')]]],
    ['clearing an answer is sent as a blank', (s: HsQuizStore) => { s.go(1); s.setAnswer(text('x')); s.go(1); s.go(-1); s.setAnswer(text('')); }, 500, [['i2', text('x')], ['i2', text('')]]],
    ['moving off an untouched question sends nothing', (s: HsQuizStore) => { s.go(1); s.go(1); }, 0, []],
  ] as const)('%s', async (_, act, waitMs, want) => {
    const h = harness();
    await started(h);
    act(h.store);
    await vi.advanceTimersByTimeAsync(waitMs);
    expect(h.saves()).toEqual(want);
  });

  it('flushes one save at a time, in the order given', async () => {
    const gates: (() => void)[] = [];
    const h = harness({ save: () => new Promise((ok) => gates.push(() => ok(1))) });
    await started(h);
    h.store.setAnswer(pick('a'));
    h.store.go(1);
    h.store.go(1);
    h.store.setAnswer(tf(true));
    h.store.go(-1);
    h.store.setAnswer(text('7'));
    h.store.go(-1);
    expect(h.saves()).toEqual([['i1', pick('a')]]);
    for (let i = 0; i < 3; i++) {
      gates.shift()!();
      await vi.advanceTimersByTimeAsync(0);
    }
    expect(h.saves().map((s) => s[0])).toEqual(['i1', 'i3', 'i2']);
    expect(h.store.pending()).toEqual([]);
  });

  it.each([
    ['QUIZ_SUBMITTED', new ActivityError('QUIZ_SUBMITTED'), 0],
    ['QUIZ_NOT_RUNNING', new ActivityError('QUIZ_NOT_RUNNING'), 0],
    ['QUIZ_GONE', new ActivityError('QUIZ_GONE'), 0],
    ['another refusal', new ActivityError('QUIZ_BAD_ANSWER'), 1],
    ['a network failure', new Error('offline'), 1],
  ])('a save failing with %s keeps what is left', async (_, err, left) => {
    const h = harness({ save: () => Promise.reject(err) });
    await started(h);
    h.store.setAnswer(pick('a'));
    await vi.advanceTimersByTimeAsync(0);
    expect(h.store.pending()).toHaveLength(left);
  });

  it('a save failing while online is flushed again a few seconds later', async () => {
    let fail = true;
    const h = harness({ save: () => (fail ? Promise.reject(new Error('down')) : Promise.resolve(1)) });
    await started(h);
    h.store.setAnswer(pick('a'));
    await vi.advanceTimersByTimeAsync(0);
    fail = false;
    expect(h.saves()).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(3_000);
    expect(h.saves()).toHaveLength(2);
    expect(h.store.pending()).toEqual([]);
  });

  it('a save failing while offline waits for the return', async () => {
    let fail = true;
    const h = harness({ save: () => (fail ? Promise.reject(new Error('down')) : Promise.resolve(1)) });
    await started(h, run(), { offline: true });
    h.store.setAnswer(pick('a'));
    await vi.advanceTimersByTimeAsync(10_000);
    expect(h.saves()).toHaveLength(1);
    fail = false;
    h.input(run(), { offline: false });
    await vi.advanceTimersByTimeAsync(0);
    expect(h.saves()).toHaveLength(2);
    expect(h.store.getState().resumed?.k).toBe(1);
    await vi.advanceTimersByTimeAsync(4_000);
    expect(h.store.getState().resumed).toBeNull();
  });
});

describe('HsQuizStore hand-in', () => {
  it.each([
    ['the open question answered goes in last', (s: HsQuizStore) => { s.go(1); s.go(1); s.setAnswer(tf(false)); }, [['i3', tf(false)]]],
    ['an open short answer still waiting for its pause goes too', (s: HsQuizStore) => { s.go(1); s.setAnswer(text('4')); }, [['i2', text('4')]]],
    ['an unanswered open question is not sent', (s: HsQuizStore) => { s.go(1); s.go(1); }, []],
  ] as const)('%s', async (_, act, want) => {
    const h = harness({ save: () => new Promise(() => {}) });
    await started(h);
    act(h.store);
    await h.store.submit();
    const last = h.backend.submitQuiz.mock.calls[0]![1] as { itemId: string; answer: QuizAnswerView }[];
    expect(last.map((e) => [e.itemId, e.answer])).toEqual(want);
    expect(h.store.getState().inTime).toBe('r1');
  });

  it('a failed hand-in puts every answer back, newer answers winning, and a refusal re-reads', async () => {
    const h = harness({ save: () => new Promise(() => {}) });
    await started(h);
    h.store.go(1);
    h.store.setAnswer(text('5'));
    h.backend.submitQuiz.mockRejectedValueOnce(new ActivityError('QUIZ_NOT_RUNNING'));
    const reads = h.backend.quizRun.mock.calls.length;
    await h.store.submit();
    expect(h.store.pending().map((e) => e.itemId)).toEqual(['i2']);
    expect(h.store.getState().sending).toBe(false);
    await vi.advanceTimersByTimeAsync(0);
    expect(h.backend.quizRun.mock.calls.length).toBe(reads + 1);
  });

  it('a short-answer save due after the hand-in began does nothing', async () => {
    let finish: (d: QuizRunDetailView) => void = () => {};
    const h = harness();
    await started(h);
    h.store.go(1);
    h.store.setAnswer(text('9'));
    h.backend.submitQuiz.mockReturnValueOnce(new Promise((ok) => (finish = ok)));
    void h.store.submit();
    await vi.advanceTimersByTimeAsync(1_000);
    expect(h.saves()).toEqual([]);
    finish(detail(run({ mySubmitted: true })));
  });

  it.each([
    ['two answers given: the clock hands in at endsAt', true, 60_000, 1, 0],
    ['nothing answered: no hand-in, re-reads at endsAt + 5 s and every 3 s', false, 65_000 + 6_000, 0, 3],
  ])('%s', async (_, answer, waitMs, submits, rereads) => {
    const r = run({ limitS: 300, endsAt: iso(T0 + 60_000) });
    const h = harness();
    await started(h, r);
    if (answer) {
      h.store.setAnswer(pick('a'));
      h.store.go(1);
      h.store.setAnswer(text('2'));
    }
    const reads = h.backend.quizRun.mock.calls.length;
    await vi.advanceTimersByTimeAsync(waitMs - 1);
    expect(h.backend.submitQuiz).toHaveBeenCalledTimes(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.backend.submitQuiz).toHaveBeenCalledTimes(submits);
    if (submits) expect(h.store.getState().inTime).toBeNull();
    else expect(h.backend.quizRun.mock.calls.length - reads).toBe(rereads);
  });
});

describe('HsQuizStore run and screens', () => {
  it('resumes at the remembered index, else the first unanswered question, with the band', async () => {
    const mine = [{ itemId: 'i1', answer: pick('a'), correct: null }];
    const cases: [string | null, number][] = [[null, 1], [JSON.stringify({ r1: 2 }), 2], [JSON.stringify({ r1: 7 }), 1]];
    for (const [stored, index] of cases) {
      const h = harness({ detailOf: (r) => detail(r, mine) });
      if (stored) h.storage.set(QUIZ_POS_KEY, stored);
      await started(h);
      expect([h.store.getState().draft!.index, h.store.getState().resumed?.k]).toEqual([index, index + 1]);
    }
  });

  it('remembers the open question of the latest run only', async () => {
    const h = harness();
    h.storage.set(QUIZ_POS_KEY, JSON.stringify({ old: 3 }));
    await started(h);
    h.store.go(1);
    expect(JSON.parse(h.storage.get(QUIZ_POS_KEY)!)).toEqual({ r1: 1 });
  });

  it('an ended run closes itself and tells the room whether this device handed in', async () => {
    const h = harness();
    const ended: boolean[] = [];
    h.store.onEnded = (s) => ended.push(s);
    await started(h);
    await h.store.submit();
    expect(h.store.screen()).toBe('sent');
    h.input(run({ state: 'ENDED', mySubmitted: true }));
    expect([h.store.screen(), h.store.getState().seen, ended]).toEqual(['none', 'r1', [true]]);
    h.store.reopen();
    expect(h.store.screen()).toBe('result');
    h.input(run({ state: 'ENDED', mySubmitted: true }), { quickCheckOpen: true });
    h.input(run({ state: 'ENDED', mySubmitted: true }));
    expect(h.store.screen()).toBe('none');
  });

  it('the waiting screen re-reads the activities every 10 s while the page is visible, and stops at the end', async () => {
    const h = harness();
    await started(h);
    await h.store.submit();
    h.input(run({ mySubmitted: true }));
    await vi.advanceTimersByTimeAsync(20_000);
    expect(h.refetch).toHaveBeenCalledTimes(2);
    h.hide(true);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(h.refetch).toHaveBeenCalledTimes(2);
    h.hide(false);
    h.input(run({ state: 'ENDED', mySubmitted: true }));
    await vi.advanceTimersByTimeAsync(30_000);
    expect(h.refetch).toHaveBeenCalledTimes(2);
  });

  it('a failed run read is retried with a growing delay until it succeeds', async () => {
    const h = harness();
    h.backend.quizRun.mockRejectedValueOnce(new Error('x')).mockRejectedValueOnce(new Error('x'));
    h.input(run());
    await vi.advanceTimersByTimeAsync(999);
    expect(h.backend.quizRun).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.backend.quizRun).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(2_000);
    expect(h.backend.quizRun).toHaveBeenCalledTimes(3);
    expect(h.store.getState().draft).not.toBeNull();
  });

  it('a refused run read is not retried', async () => {
    const h = harness();
    h.backend.quizRun.mockRejectedValue(new ActivityError('QUIZ_GONE'));
    h.input(run());
    await vi.advanceTimersByTimeAsync(30_000);
    expect(h.backend.quizRun).toHaveBeenCalledTimes(1);
  });
});
