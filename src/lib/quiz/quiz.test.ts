import { describe, expect, it, vi } from 'vitest';
import { CombinedGraphQLErrors } from '@apollo/client';
import { ActivityError, type QuizRunDetailView } from '@moravine/classroom-kit/room/quiz-stars/types';
import { readEndQuizLine } from '@moravine/classroom-kit/logic/notice-page';
import { answerInputOf, endQuizStep, quizBackendFor } from './index';

const refusal = (reason?: string) => new CombinedGraphQLErrors({ errors: [{ message: 'no', extensions: reason ? { code: 'BAD_REQUEST', reason } : { code: 'BAD_REQUEST' } }] });

describe('quiz adapter', () => {
  it.each([
    ['choices', { choiceIds: ['a', 'b'], tf: null, text: null }, { choiceIds: ['a', 'b'] }],
    ['false', { choiceIds: [], tf: false, text: null }, { tf: false }],
    ['a text', { choiceIds: [], tf: null, text: '1/2' }, { text: '1/2' }],
    ['a cleared answer', { choiceIds: [], tf: null, text: '' }, {}],
  ])('answer input of %s', (_, a, out) => expect(answerInputOf(a)).toEqual(out));

  it.each([
    ['a refusal with a reason', refusal('QUIZ_SUBMITTED'), 'QUIZ_SUBMITTED'],
    ['a refusal without one', refusal(), null],
    ['a network failure', new TypeError('fetch failed'), null],
  ])('%s', async (_, err, reason) => {
    const client = { query: vi.fn(), mutate: vi.fn().mockRejectedValue(err) };
    const e = await quizBackendFor(client as never).saveQuizAnswer('r', 'i', { choiceIds: ['a'], tf: null, text: null }).catch((x: unknown) => x);
    expect(e instanceof ActivityError ? e.reason : null).toBe(reason);
    if (!reason) expect(e).toBe(err);
  });

  it('a clearing is sent, not skipped', async () => {
    const client = { query: vi.fn(), mutate: vi.fn().mockResolvedValue({ data: { saveQuizAnswer: 0 } }) };
    await quizBackendFor(client as never).saveQuizAnswer('r', 'i', { choiceIds: [], tf: null, text: '' });
    expect(client.mutate.mock.calls[0]![0].variables).toEqual({ quizRunId: 'r', itemId: 'i', answer: {} });
  });

  it('a hand-in refuses an empty answer before sending', async () => {
    const client = { query: vi.fn(), mutate: vi.fn() };
    await expect(quizBackendFor(client as never).submitQuiz('r', [{ itemId: 'i', answer: { choiceIds: [], tf: null, text: ' ' } }])).rejects.toThrow('submitQuiz: empty');
    expect(client.mutate).not.toHaveBeenCalled();
  });
});

describe('endQuizStep', () => {
  const d = (over: { state?: 'RUNNING' | 'ENDED'; mySubmitted?: boolean; items?: number; myCorrect?: number | null; marks?: boolean[] }): QuizRunDetailView =>
    ({
      run: { quizTitle: 'T', state: over.state ?? 'ENDED', mySubmitted: over.mySubmitted ?? true },
      items: Array.from({ length: over.items ?? 3 }, (_, i) => ({ id: `i${i}` })),
      mine: (over.marks ?? []).map((correct, i) => ({ itemId: `i${i}`, correct })),
      myCorrect: over.myCorrect ?? null,
    }) as unknown as QuizRunDetailView;
  it.each([
    ['running, not handed in, reads left', d({ state: 'RUNNING', mySubmitted: false }), 1, 'retry'],
    ['running, not handed in, no reads left', d({ state: 'RUNNING', mySubmitted: false }), 0, null],
    ['ended, not handed in', d({ mySubmitted: false }), 2, null],
    ['handed in, no items', d({ items: 0 }), 2, null],
    ['the score', d({ myCorrect: 2 }), 0, { title: 'T', correct: 2, n: 3 }],
    ['the score from the marks', d({ marks: [true, false, true] }), 0, { title: 'T', correct: 2, n: 3 }],
  ])('%s', (_, detail, left, out) => expect(endQuizStep(detail, left)).toEqual(out));
});

describe('the ended page reading its quiz line', () => {
  const q = (state: 'RUNNING' | 'ENDED', mySubmitted: boolean) =>
    ({ run: { quizTitle: 'Q', state, mySubmitted }, items: [{ id: 'a' }, { id: 'b' }], mine: [], myCorrect: 1 }) as unknown as QuizRunDetailView;
  it.each([
    ['a run still going is read again until handed in', [q('RUNNING', false), q('RUNNING', false), q('ENDED', true)], 3, { title: 'Q', correct: 1, n: 2 }],
    ['at most three times more, then no line', [q('RUNNING', false), q('RUNNING', false), q('RUNNING', false), q('RUNNING', false), q('ENDED', true)], 4, null],
    ['an ended run without a hand-in is not read again', [q('ENDED', false)], 1, null],
    ['a failed read gives no line', [null], 1, null],
  ])('%s', async (_n, answers, reads, line) => {
    let i = 0;
    const waits: number[] = [];
    const got = await readEndQuizLine(async () => answers[i++] ?? null, async (ms) => void waits.push(ms), endQuizStep);
    expect([got, i, waits.every((w) => w === 2_500)]).toEqual([line, reads, true]);
  });
});
