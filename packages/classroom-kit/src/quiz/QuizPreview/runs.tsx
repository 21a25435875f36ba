// Rich runs of a quiz question: text as it is, formulas drawn by the formula module.

import { RichText } from '../../math-text/RichText';
import type { RichRunView } from '../../room/quiz-stars/types';

export function RichRuns({ runs, size, lines }: { runs: readonly RichRunView[]; size?: number; lines?: boolean }) {
  return <RichText runs={runs} size={size} lines={lines} />;
}

/** The characters a run list shows: each run's text, else its formula. */
export const runsChars = (runs: readonly RichRunView[]): number => runs.reduce((n, r) => n + (r.text ?? r.math ?? '').length, 0);
