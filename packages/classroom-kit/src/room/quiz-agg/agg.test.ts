import { describe, expect, it } from 'vitest';
import { aggPct, aggTone, deckPage, deckVerdict, focusFor, overviewCols, rightCountOf } from './agg';
import type { QuizFocusItemView, QuizMyItemView, QuizRunItemView, QuizRunView } from '../quiz-stars/types';

const item = (id: string, kind: QuizRunItemView['kind'], choices: string[] = []): QuizRunItemView => ({ id, position: 0, kind, prompt: [], choices: choices.map((c) => ({ id: c, runs: [] })) });
const focus = (over: Partial<QuizFocusItemView>): QuizFocusItemView => ({ position: 0, correctChoiceIds: [], correctTf: null, shortAnswers: [], choiceCounts: [], tfCounts: [], shortCounts: [], blank: 0, ...over });

describe('rightCountOf', () => {
  it.each([
    ['single choice from its counts', item('q', 'SINGLE', ['a', 'b', 'c']), focus({ correctChoiceIds: ['b'], choiceCounts: [100, 101, 49] }), 40, 250, 101],
    ['true/false from its counts', item('q', 'TRUE_FALSE'), focus({ correctTf: false, tfCounts: [149, 101] }), 40, 250, 101],
    ['short answers from the merged counts', item('q', 'SHORT'), focus({ shortCounts: [{ text: '1/2', count: 100, correct: true }, { text: '0.5', count: 1, correct: true }, { text: '2', count: 149, correct: false }] }), 40, 250, 101],
    ['multiple choice from the percentage', item('q', 'MULTI', ['a', 'b']), focus({ correctChoiceIds: ['a', 'b'], choiceCounts: [200, 150] }), 40, 250, 100],
    ['no focus details from the percentage', item('q', 'SINGLE', ['a']), null, 50, 10, 5],
  ])('%s', (_, it_, f, pct, n, k) => expect(rightCountOf(it_, f, pct, n)).toBe(k));
});

describe('deckVerdict', () => {
  const items = [item('1', 'SINGLE', ['a']), item('2', 'SINGLE', ['a']), item('3', 'SINGLE', ['a']), item('4', 'SINGLE', ['a']), item('5', 'SINGLE', ['a'])];
  const mine = (...m: [string, boolean, boolean | null][]) =>
    new Map<string, QuizMyItemView>(m.map(([id, answered, correct]) => [id, { itemId: id, answer: { choiceIds: answered ? ['a'] : [], tf: null, text: null }, correct }]));
  it.each([
    ['marked right', mine(['3', true, true]), 2, 'qdMeRight'],
    ['marked wrong', mine(['3', true, false]), 2, 'qdMeWrong'],
    ['blank with a later one answered', mine(['5', true, true], ['3', false, false]), 2, 'qdMeBlank'],
    ['stopped before it', mine(['1', true, true], ['2', true, true]), 2, 'qdMeNotReached'],
    ['answered, not handed in', mine(['3', true, null]), 2, null],
  ])('%s', (_, m, page, v) => expect(deckVerdict(items, m, page)).toBe(v));
});

describe('deck pages', () => {
  const run = (over: Partial<QuizRunView>) => ({ aggregatePct: [10, 20, 30], aggFocus: null, focusItem: null, ...over }) as QuizRunView;
  it.each([
    ['no focus', run({}), null, false],
    ['a question', run({ aggFocus: 1, focusItem: focus({ position: 1 }) }), 1, true],
    ['beyond the questions', run({ aggFocus: 3 }), null, false],
    ['focus details for another question', run({ aggFocus: 2, focusItem: focus({ position: 1 }) }), 2, false],
  ])('%s', (_, r, page, details) => {
    expect(deckPage(r)).toBe(page);
    expect(focusFor(r, deckPage(r)) !== null).toBe(details);
  });

  it.each([
    [255, null],
    [-1, null],
    [101, null],
    [0, 0],
    [100, 100],
  ])('percentage %i draws as %s', (p, out) => expect(aggPct(p)).toBe(out));

  it.each([[70, 'ok'], [69, 'mid'], [40, 'mid'], [39, 'lo']])('tone of %i is %s', (p, t) => expect(aggTone(p)).toBe(t));
  it.each([[6, 1, 28], [7, 2, 20], [12, 2, 20], [13, 3, null]])('%i questions: %i columns, prompts at %s', (n, cols, size) => expect(overviewCols(n)).toEqual({ cols, promptSize: size }));
});
