import { describe, expect, it } from 'vitest';
import { copyLevelOf, endedLine, endedTitleKey, levelKey, lockedAskButton, nextWhen, quizLineOf, quizWorthRereading, removedStateOf, shownStars, type QuizDetailLike } from './notice-page';

const EN = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];

describe('wording level of the blocked screens', () => {
  it.each([
    ['G1_2', 2, null, 'G1_2'],
    ['G1_2', 3, null, 'G3_5'],
    ['G1_2', null, 4, 'G3_5'],
    ['G1_2', null, null, 'G1_2'],
    ['G6_12', 1, null, 'G6_12'],
    [null, null, null, 'G3_5'],
  ] as const)('board %s, grade %s, hint %s reads as %s', (level, grade, hint, want) => {
    expect(copyLevelOf(level, grade, hint)).toBe(want);
  });

  it('uses a _g12 key only where the table has one', () => {
    expect([levelKey('removedTitle', 'G1_2'), levelKey('removedRejoin', 'G1_2'), levelKey('removedTitle', 'G3_5')]).toEqual(['removedTitle_g12', 'removedRejoin', 'removedTitle']);
  });
});

describe('the ended page', () => {
  it('fills the next lesson on Monday 3 November at 14:00 school time', () => {
    // 14:00 in Vietnam is 07:00 UTC.
    expect(nextWhen({ date: '2025-11-03', startsAt: '2025-11-03T07:00:00.000Z' }, (d) => EN[d]!)).toBe('Mon 3/11 · 14:00');
    expect(nextWhen({ date: 'soon', startsAt: 'x' }, (d) => EN[d]!)).toBeNull();
  });

  it.each([
    [null, null, 'endedTHs', 'endedAt'],
    ['LITTLE', null, 'endedTHsLittle', 'none'],
    ['TEEN', 'Mon 3/11 · 14:00', 'endedTHsTeen', 'next'],
    [null, 'Mon 3/11 · 14:00', 'endedTHs', 'next'],
  ] as const)('band %s with next %s: %s then %s', (band, next, title, line) => {
    expect([endedTitleKey(band), endedLine(band, next)]).toEqual([title, line]);
  });

  it.each([
    [{ visibility: 'ALL', myCount: 2, mine: [] }, true],
    [{ visibility: 'OFF', myCount: 2, mine: [] }, false],
    [{ visibility: 'SELF', myCount: 0, mine: [] }, false],
    [null, false],
  ])('stars %j shown: %s', (stars, shown) => {
    expect(shownStars(stars) !== null).toBe(shown);
  });

  const quiz = (over: Partial<QuizDetailLike['run']>, rest: Partial<QuizDetailLike> = {}): QuizDetailLike => ({
    run: { quizTitle: 'Phép nhân', state: 'ENDED', mySubmitted: true, ...over },
    items: [1, 2, 3, 4],
    mine: [{ correct: true }, { correct: false }, { correct: true }],
    myCorrect: null,
    ...rest,
  });
  it.each([
    ['counts own items marked correct', quiz({}), { title: 'Phép nhân', correct: 2, n: 4 }, false],
    ['prefers myCorrect', quiz({}, { myCorrect: 3 }), { title: 'Phép nhân', correct: 3, n: 4 }, false],
    ['no line without a submission, and a running one is read again', quiz({ mySubmitted: false, state: 'RUNNING' }), null, true],
    ['no line for a quiz without items', quiz({}, { items: [] }), null, false],
  ])('%s', (_n, q, line, again) => {
    expect([quizLineOf(q), quizWorthRereading(q)]).toEqual([line, again]);
  });
});

describe('the blocked screens', () => {
  it.each([
    [false, false, 'waiting'],
    [true, false, 'readmitted'],
    [true, true, 'expired'],
    [false, true, 'expired'],
  ])('readmitted %s, expired %s: %s', (readmitted, expired, want) => {
    expect(removedStateOf({ readmitted, expired })).toBe(want);
  });

  it('never hides the ask while the lock state is unknown', () => {
    expect([lockedAskButton('unlocked'), lockedAskButton('unknown'), lockedAskButton('locked')]).toEqual(['primary', 'secondary', null]);
  });
});
