import { describe, expect, it } from 'vitest';
import { nextQuizYieldMark, NO_YIELD_MARK, quizYields, type QuizYieldMark } from './yield';

type Step = [resting: boolean, scope: unknown[], seq: number | null, covered: boolean, yields: boolean];

/** Runs the looks in turn, answering whether the screen stepped aside at each. */
function play(steps: Step[]): boolean[] {
  let mark: QuizYieldMark = NO_YIELD_MARK;
  return steps.map(([resting, scope, seq, covered]) => {
    mark = nextQuizYieldMark(mark, resting, scope, seq);
    return quizYields({ mark, seq, covered });
  });
}

describe('quizYields', () => {
  it.each<[string, Step[]]>([
    ['answering never yields', [[false, ['r'], 3, false, false], [false, ['r'], 4, true, false]]],
    ['a result stays until the stage changes after it came to rest', [[true, ['r'], 3, false, false], [true, ['r'], 3, false, false], [true, ['r'], 4, false, true]]],
    ['the mark waits while the sequence is unknown', [[true, ['r'], null, false, false], [true, ['r'], 5, false, false], [true, ['r'], 6, false, true]]],
    ['a new scope renews the mark', [[true, ['b1', 'r'], 3, false, false], [true, ['b2', 'r'], 4, false, false], [true, ['b2', 'r'], 5, false, true]]],
    ['another student’s work shown', [[true, ['r'], 3, true, true]]],
    ['resting again after answering starts over', [[true, ['r'], 3, false, false], [false, ['r'], 4, false, false], [true, ['r'], 4, false, false]]],
  ])('%s', (_, steps) => expect(play(steps)).toEqual(steps.map((s) => s[4])));
});
