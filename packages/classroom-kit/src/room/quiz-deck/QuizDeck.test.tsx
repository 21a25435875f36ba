// @vitest-environment jsdom
// What the correction deck draws for the teacher's page on show.
import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { QuizFocusItemView, QuizRunItemView, QuizRunView } from '../quiz-stars/types';
import { QuizDeck } from './QuizDeck';

const t = (k: string, o?: Record<string, unknown>) => (o ? `${k} ${JSON.stringify(o)}` : k);
const item = (i: number): QuizRunItemView => ({ id: `i${i}`, position: i, kind: 'SINGLE', prompt: [{ text: `P${i}`, math: null }], choices: ['a', 'b'].map((c) => ({ id: `i${i}${c}`, runs: [{ text: c, math: null }] })) });
const focus = (position: number): QuizFocusItemView => ({ position, correctChoiceIds: [`i${position}a`], correctTf: null, shortAnswers: [], choiceCounts: [3, 1], tfCounts: [], shortCounts: [], blank: 0 });
const run = (over: Partial<QuizRunView>): QuizRunView => ({
  id: 'r', quizTitle: 'Q', itemCount: 3, state: 'ENDED', limitS: 0, startedAt: '', endsAt: null, showAgg: true, mySubmitted: true, myAnswered: 3, myAutoSubmitted: false,
  submitted: 4, total: 5, aggregatePct: [75, 255, 40], aggregateN: 4, aggFocus: null, focusItem: null, ...over,
});

function draw(r: QuizRunView, n = r.aggregatePct.length) {
  render(<QuizDeck run={r} items={Array.from({ length: n }, (_, i) => item(i))} host={null} mine={new Map()} myCorrect={2} t={t} />);
  const q = (s: string) => [...document.querySelectorAll(s)].map((e) => e.textContent);
  return q;
}

afterEach(cleanup);

describe('QuizDeck', () => {
  it.each<[string, QuizRunView, number | undefined, string, string[]]>([
    ['the overview shows "—" for a question nobody handed in', run({}), undefined, '.qd-row-pct', ['75%', '—', '40%']],
    ['a focus page for another question: options without counts or right tags', run({ aggFocus: 1, focusItem: focus(0) }), undefined, '.qd-count, .qd-tag', []],
    ['the focus page: counts and the right tag', run({ aggFocus: 0, focusItem: focus(0) }), undefined, '.qd-count, .qd-tag', ['qdRight', '3', '1']],
    ['no hand-ins counted: no percentage', run({ aggFocus: 2, aggregateN: 0 }), undefined, '.qd-stats', ['quizAggFocusNoPct']],
    ['the foot follows the page', run({ aggFocus: 2 }), undefined, '.qd-foot', ['quizAggFocusOf {"k":3,"n":3}']],
  ])('%s', (_, r, n, sel, want) => expect(draw(r, n)(sel)).toEqual(want));

  it.each([
    [6, '1', 6],
    [12, '2', 12],
    [13, '3', 0],
  ])('%i questions: %s columns, %i prompts', (n, cols, prompts) => {
    draw(run({ aggregatePct: Array(n).fill(50) }), n);
    expect([document.querySelector('.qd-rows')!.getAttribute('data-cols'), document.querySelectorAll('.qd-row-prompt').length]).toEqual([cols, prompts]);
  });

  it('the overview rows are named with their percentage', () => {
    draw(run({}));
    expect([...document.querySelectorAll('.qd-row')].map((e) => e.getAttribute('aria-label'))).toEqual([
      'quizAggItem {"k":1}: qdPctAria {"pct":75}',
      'quizAggItem {"k":2}: quizAggFocusNoPct',
      'quizAggItem {"k":3}: qdPctAria {"pct":40}',
    ]);
  });
});
