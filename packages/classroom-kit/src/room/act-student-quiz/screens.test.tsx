// @vitest-environment jsdom
// What the quiz screens say, from the store's state.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ActivityClock } from '../activities/clock';
import type { QuizMyItemView, QuizRunDetailView, QuizRunItemView, QuizRunView } from '../quiz-stars/types';
import { HsQuizLayer } from './HsQuizLayer';
import { HsQuizStore } from './store';
import type { HsQuizCtl } from './use-hs-quiz';

const NOW = '2026-12-01T08:00:00.000Z';
const t = (k: string, o?: Record<string, unknown>) => (o ? `${k} ${JSON.stringify(o)}` : k);
const item = (i: number): QuizRunItemView => ({ id: `i${i}`, position: i, kind: 'TRUE_FALSE', prompt: [{ text: `P${i}`, math: null }], choices: [] });
const run = (over: Partial<QuizRunView> = {}): QuizRunView => ({
  id: 'r1', quizTitle: 'Q', itemCount: 5, state: 'RUNNING', limitS: 0, startedAt: NOW, endsAt: null, showAgg: false,
  mySubmitted: false, myAnswered: 0, myAutoSubmitted: false, submitted: 0, total: 0, aggregatePct: [], aggregateN: 0, aggFocus: null, focusItem: null, ...over,
});

async function shown(r: QuizRunView, d: Omit<QuizRunDetailView, 'run'>, little = false) {
  const store = new HsQuizStore({ backend: { quizRun: vi.fn(async () => ({ run: r, ...d })), saveQuizAnswer: vi.fn(), submitQuiz: vi.fn() }, clock: new ActivityClock(() => 0) });
  store.sync({ run: r, serverNow: NOW, offline: false, quickCheckOpen: false });
  await act(async () => {});
  if (r.state === 'ENDED') store.reopen('r1');
  const ctl: HsQuizCtl = { store, run: store.run(), screen: store.screen(), touch: false, keypadUp: false, serverNow: NOW, resumed: null };
  render(<HsQuizLayer ctl={ctl} band={little ? 'LITTLE' : undefined} offline={false} yieldResult={false} groupPresenting={false} t={t} />);
}

const mine = (i: number, tf: boolean | null, correct: boolean | null): QuizMyItemView => ({ itemId: `i${i}`, answer: { choiceIds: [], tf, text: null }, correct });

afterEach(cleanup);

describe('the quiz screens', () => {
  it.each([
    ['a run of 4 of 5 questions counts 4', false, 'qzHsTitle {"title":"Q","k":1,"n":4}'],
    ['the little ones see the question number alone', true, 'qzHsQn {"k":1,"n":4}'],
  ])('%s', async (_, little, title) => {
    await shown(run(), { items: [0, 1, 2, 3].map(item), mine: [], myCorrect: null }, little);
    expect(screen.getByRole('heading').textContent).toBe(title);
  });

  it('a blank question in the result shows "–" and no verdict; blank is not wrong', async () => {
    await shown(run({ state: 'ENDED', mySubmitted: true }), { items: [0, 1, 2].map(item), mine: [mine(0, true, true), mine(2, false, false)], myCorrect: 1 });
    const rows = [...document.querySelectorAll('.qz-review > li')].map((li) => [li.querySelector('.qz-mark')!.textContent, li.querySelector('.qz-verdict')?.textContent ?? null]);
    expect(rows).toEqual([['✓', 'qzHsResRight'], ['–', null], ['✗', 'qzHsResWrong']]);
    expect(document.querySelector('[data-part="quiz-score"]')!.textContent).toBe('1/3');
  });

  it('two quick presses on the next button move one question; a press after the guard moves again', async () => {
    const now = vi.spyOn(performance, 'now');
    await shown(run(), { items: [0, 1, 2, 3].map(item), mine: [], myCorrect: null });
    const press = (at: number) => {
      now.mockReturnValue(at);
      fireEvent.click(document.querySelector('[data-part="quiz-next"]')!);
      return JSON.parse(screen.getByRole('heading').textContent!.replace(/^qzHsTitle /, '')).k;
    };
    expect([press(1_000), press(1_399), press(1_400)]).toEqual([2, 2, 3]);
    now.mockRestore();
  });

  it('a run ended with nothing handed in says the teacher ended it', async () => {
    await shown(run({ state: 'ENDED' }), { items: [0].map(item), mine: [], myCorrect: null });
    expect(screen.getByRole('heading').textContent).toBe('qzHsMissed');
  });
});
