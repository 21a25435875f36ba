// When a finished quiz gives the stage back: a resting screen steps aside once
// the teacher changes what is on the stage after the screen came to rest.

export interface QuizYieldMark {
  resting: boolean;
  scope: readonly unknown[];
  /** The stage's sequence number when the screen came to rest; null until known. */
  since: number | null;
}

export const NO_YIELD_MARK: QuizYieldMark = { resting: false, scope: [], since: null };

const sameScope = (a: readonly unknown[], b: readonly unknown[]) => a.length === b.length && a.every((x, i) => Object.is(x, b[i]));

/** The mark after a look: renewed when resting flips or the scope changes; `since` taken the first moment the sequence is known. */
export function nextQuizYieldMark(prev: QuizYieldMark, resting: boolean, scope: readonly unknown[], seq: number | null): QuizYieldMark {
  const renewed = prev.resting !== resting || !sameScope(prev.scope, scope);
  const base = renewed ? { resting, scope, since: null } : prev;
  return base.resting && base.since === null && seq !== null ? { ...base, since: seq } : base;
}

export interface QuizYieldInput {
  mark: QuizYieldMark;
  seq: number | null;
  /** Another student's work is shown, or a group overlay is up. */
  covered: boolean;
}

/** Whether the resting screen steps aside; an answering screen never does. */
export function quizYields({ mark, seq, covered }: QuizYieldInput): boolean {
  if (!mark.resting) return false;
  return covered || (mark.since !== null && seq !== null && seq > mark.since);
}
