// The random pick's name shuffle: which name shows at each step.

import { REVEAL_STEPS } from './constants';

/** The student's full name first, then the others, once each. */
export function pickNames(me: string, others: readonly string[]): string[] {
  const out = [me];
  for (const n of others) if (n && !out.includes(n)) out.push(n);
  return out;
}

/** Shuffle at all: two names at least and motion allowed. */
export const pickShuffles = (names: readonly string[], reducedMotion: boolean): boolean => names.length >= 2 && !reducedMotion;

/** The name at step k (0-based) of the shuffle; past the last step, the picked one. */
export function pickStepName(names: readonly string[], k: number, picked: string): string {
  if (k >= REVEAL_STEPS || names.length === 0) return picked;
  return names[k % names.length] ?? picked;
}

/** Runs only for a pick id that is new after the first read. */
export function pickRuns(firstId: string | null | undefined, lastId: string | null, id: string | null): boolean {
  if (firstId === undefined || id === null) return false;
  return id !== firstId && id !== lastId;
}

export type ActPill = 'speaking' | 'called';

/**
 * The one pill of the top bar's activity place: the student's open speaking
 * turn takes the place of the "called" pill of a standing pick naming them.
 */
export function actPillsOf(s: { called: boolean; speaking: boolean }): ActPill | null {
  if (s.speaking) return 'speaking';
  return s.called ? 'called' : null;
}
