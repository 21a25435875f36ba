// Words and formulas inline: quiz questions and choices, answers, review lines.

import type { ReactNode } from 'react';
import { CHIP_SIZE } from './chip-box';
import { MathChip } from './MathChip';
import { runKeys, runsHaveContent, type RichRun } from './runs';
import './math-text.css';

export interface RichTextProps {
  runs: readonly RichRun[];
  /** The formulas' em in CSS pixels. */
  size?: number;
  /** Shown when there is nothing to show. */
  empty?: ReactNode;
  /** Keep the line breaks as typed (full question texts). */
  lines?: boolean;
}

export function RichText({ runs, size = CHIP_SIZE, empty, lines }: RichTextProps) {
  if (!runsHaveContent(runs)) return <>{empty ?? null}</>;
  const keys = runKeys(runs);
  return (
    <span className="mt-rich" data-lines={lines ? '' : undefined}>
      {runs.map((r, i) => (r.math ? <MathChip key={keys[i]} latex={r.math} size={size} /> : <span key={keys[i]}>{r.text ?? ''}</span>))}
    </span>
  );
}
