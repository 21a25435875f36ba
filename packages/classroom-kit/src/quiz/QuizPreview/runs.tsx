// Rich runs of a quiz question: text as it is, formulas as their source for now.

import type { RichRunView } from '../../room/quiz-stars/types';

export function RichRuns({ runs, size }: { runs: readonly RichRunView[]; size?: number }) {
  return (
    <>
      {runs.map((r, i) =>
        r.math ? (
          <span key={i} className="qz-math" data-math={r.math} style={size ? { fontSize: size } : undefined}>
            {r.math}
          </span>
        ) : (
          <span key={i}>{r.text ?? ''}</span>
        ),
      )}
    </>
  );
}

/** The characters a run list shows: each run's text, else its formula. */
export const runsChars = (runs: readonly RichRunView[]): number => runs.reduce((n, r) => n + (r.text ?? r.math ?? '').length, 0);
