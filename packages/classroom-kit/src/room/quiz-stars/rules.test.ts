import { describe, expect, it } from 'vitest';
import { cleanShortText, hsQuizScreen, quizResultTail, pickChoice, quizKeyApply, quizLoadRetryMs, quizResultKeys, quizResultTone, quizSubmittedSeen } from './rules';
import type { QuizRunView } from './types';

describe('quizResultTone', () => {
  it.each([
    [0, 0, 'mid'],
    [3, 0, 'mid'],
    [0, 5, 'low'],
    [3, 4, 'high'],
    [2, 3, 'mid'],
    [4, 5, 'high'],
    [5, 5, 'high'],
    [1, 5, 'mid'],
  ])('%i of %i → %s', (correct, n, tone) => expect(quizResultTone(correct, n)).toBe(tone));
});

describe('quizResultKeys', () => {
  it.each([
    [5, 5, true, 'qzHsResHigh', 'qzHsResHighSub'],
    [4, 5, true, 'qzHsResHighLittle', 'qzHsResHighSubLittle'],
    [0, 5, true, 'qzHsResLowLittle', 'qzHsResLowSubLittle'],
    [2, 5, false, 'qzHsResMid', 'qzHsResMidSub'],
  ])('%i/%i little=%s', (k, n, little, title, sub) => expect(quizResultKeys(k, n, little)).toEqual({ title, sub }));
});

describe('quizKeyApply', () => {
  it.each([
    ['', '/', '1/'],
    ['3', '/', '3/'],
    ['x', '/', 'x/'],
    ['3+', '/', '3+1/'],
    ['12', '⌫', '1'],
    ['', '⌫', ''],
    ['2', '−', '2-'],
    ['x'.repeat(200), '7', 'x'.repeat(200)],
  ])('%j + %s → %j', (text, key, out) => expect(quizKeyApply(text, key)).toBe(out));
});

describe('short answers and choices', () => {
  it.each([
    ['a zero-width space', '1\u200b/2', '1/2'],
    ['a direction mark and a tab', '\u200fx\ty', 'xy'],
    ['the one-half character is kept', '½', '½'],
  ])('cleaning drops %s', (_, s, out) => expect(cleanShortText(s)).toBe(out));

  it.each([
    ['SINGLE', ['a'], 'b', ['b']],
    ['MULTI', ['a'], 'b', ['a', 'b']],
    ['MULTI', ['b', 'a'], 'b', ['a']],
  ] as const)('%s %j pressing %s → %j', (kind, ids, id, out) => expect(pickChoice(kind, { choiceIds: ids, tf: null, text: null }, id).choiceIds).toEqual(out));
});

describe('quizSubmittedSeen', () => {
  it.each([
    ['no count for students', 0, 0, false, true, 0],
    ['own hand-in not yet in the read', 0, 10, false, true, 1],
    ['own hand-in in the read', 4, 10, true, true, 4],
    ['never above the total', 10, 10, false, true, 10],
    ['not handed in', 3, 10, false, false, 3],
  ])('%s', (_, read, total, readSays, mine, out) => expect(quizSubmittedSeen(read, total, readSays, mine)).toBe(out));
});

describe('hsQuizScreen', () => {
  const run = (over: Partial<QuizRunView>) => ({ id: 'r', state: 'RUNNING', mySubmitted: false, showAgg: false, ...over }) as QuizRunView;
  const base = { hasBackend: true, seen: null, reopened: null, quickCheckOpen: false };
  it.each([
    ['no run', { run: null }, 'none'],
    ['no backend', { run: run({}), hasBackend: false }, 'none'],
    ['the deck is shown', { run: run({ showAgg: true }) }, 'none'],
    ['running', { run: run({}) }, 'answering'],
    ['running, handed in', { run: run({ mySubmitted: true }) }, 'sent'],
    ['ended, not reopened', { run: run({ state: 'ENDED', mySubmitted: true }) }, 'none'],
    ['ended, reopened, handed in', { run: run({ state: 'ENDED', mySubmitted: true }), reopened: 'r' }, 'result'],
    ['ended, reopened, nothing handed in', { run: run({ state: 'ENDED' }), reopened: 'r' }, 'missed'],
    ['ended, reopened, a quick check open', { run: run({ state: 'ENDED' }), reopened: 'r', quickCheckOpen: true }, 'none'],
  ] as const)('%s → %s', (_, over, screen) => expect(hsQuizScreen({ ...base, ...over })).toBe(screen));
});

describe('quizLoadRetryMs', () => {
  it.each([
    [0, 0.5, 1000],
    [1, 0.5, 2000],
    [3, 0.5, 8000],
    [6, 0.5, 8000],
    [0, 0, 500],
    [3, 0.999, 11992],
  ])('attempt %i, random %s → %i ms', (attempt, r, ms) => expect(quizLoadRetryMs(attempt, () => r)).toBe(ms));
});

describe('quizResultTail', () => {
  const END = Date.parse('2026-12-01T08:10:00.000Z');
  const run = { id: 'r', myAutoSubmitted: false, limitS: 600, endsAt: new Date(END).toISOString() };
  it.each([
    ['collected by the teacher', { ...run, myAutoSubmitted: true }, 'r', END - 1, 'qzHsAuto'],
    ['handed in by the clock', run, null, END, 'qzHsTimeUp'],
    ['handed in while time was left', run, 'r', END + 5, null],
    ['before the end', run, null, END - 1, null],
    ['no limit', { ...run, limitS: 0, endsAt: null }, null, END, null],
    ['server time unknown', run, null, null, null],
  ])('%s', (_, r, inTime, now, tail) => expect(quizResultTail(r, inTime, now)).toBe(tail));
});
