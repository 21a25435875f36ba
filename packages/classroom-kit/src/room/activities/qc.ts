// The options of a quick check and the class chart's numbers.

import type { AgeBand } from '../props';
import { QC_LATE_ENDED_MS, QC_SHARED_MS, QC_THANKS_MS } from './constants';
import type { ActQuickCheckView } from './types';

export type QcTone = 'ok' | 'mid' | 'low';

export interface QcOption {
  /** 1-based position, the value sent. */
  value: number;
  /** A text key of the room table, or the mark itself. */
  textKey: string | null;
  mark: string;
  picture?: string;
  tone?: QcTone;
  /** Ring size 1–5 of the confidence scale. */
  ring?: number;
}

const EMOJI3: QcOption[] = [
  { value: 1, textKey: 'actQcGot', mark: '1', picture: 'smiling-face-with-smiling-eyes', tone: 'ok' },
  { value: 2, textKey: 'actQcUnsure', mark: '2', picture: 'neutral-face', tone: 'mid' },
  { value: 3, textKey: 'actQcLost', mark: '3', picture: 'confused-face', tone: 'low' },
];
const CONF5 = ['actQcConfLow', 'actQcConf2', 'actQcConf3', 'actQcConf4', 'actQcConfHigh'];

/** The card's options; null draws no card (an unknown kind, a count out of range, the scale for the youngest). */
export function qcOptions(kind: string, optionCount: number, band?: AgeBand): QcOption[] | null {
  switch (kind) {
    case 'EMOJI3':
      return EMOJI3;
    case 'CONFIDENCE5':
      if (band === 'LITTLE') return null;
      return CONF5.map((textKey, i) => ({ value: i + 1, textKey, mark: String(i + 1), ring: i + 1 }));
    case 'NUMBER':
    case 'LETTER': {
      if (!Number.isInteger(optionCount) || optionCount < 2 || optionCount > 8) return null;
      return Array.from({ length: optionCount }, (_, i) => ({
        value: i + 1,
        textKey: null,
        mark: kind === 'NUMBER' ? String(i + 1) : String.fromCodePoint(64 + i + 1),
      }));
    }
    default:
      return null;
  }
}

export interface QcBar {
  value: number;
  count: number;
  pct: number;
  /** 0…1 of the track; the tallest column fills it. */
  fill: number;
}

export function qcBars(options: readonly QcOption[], counts: readonly number[]): QcBar[] {
  const all = counts.reduce((a, b) => a + (b > 0 ? b : 0), 0);
  const max = Math.max(0, ...options.map((o) => counts[o.value - 1] ?? 0));
  return options.map((o) => {
    const count = Math.max(0, counts[o.value - 1] ?? 0);
    return { value: o.value, count, pct: all > 0 ? Math.round((count / all) * 100) : 0, fill: max > 0 ? count / max : 0 };
  });
}

/** The option with strictly the most votes, else null (a tie, or nobody). */
export function qcTop(counts: readonly number[]): number | null {
  let best = 0;
  let at: number | null = null;
  let tie = false;
  counts.forEach((c, i) => {
    if (c > best) {
      best = c;
      at = i + 1;
      tie = false;
    } else if (c === best && c > 0) tie = true;
  });
  return tie ? null : at;
}

/** Counts the student may see: once they answered, or once the check ended. */
export function visibleCounts(qc: Pick<ActQuickCheckView, 'myValue' | 'ended' | 'counts'>): readonly number[] {
  return qc.myValue > 0 || qc.ended ? qc.counts : [];
}

/** A digit key 1…n chooses, unless a modifier is held or the student types in a field. */
export function qcKeyValue(e: { key: string; ctrlKey: boolean; metaKey: boolean; altKey: boolean }, n: number, typing: boolean): number | null {
  if (e.ctrlKey || e.metaKey || e.altKey || typing) return null;
  if (!/^[1-9]$/.test(e.key)) return null;
  const v = Number(e.key);
  return v <= n ? v : null;
}

export type QcEnd = { kind: 'late'; ms: number } | { kind: 'thanks'; chart: boolean; ms: number } | { kind: 'shared'; ms: number } | null;

/** The card when a check this device saw open ends (or its result is shared after the end). */
export function qcEndCard(o: { sawOpen: boolean; chosen: boolean; failed: boolean; shared: boolean; hasCounts: boolean }): QcEnd {
  if (!o.sawOpen) return null;
  if (o.failed) return { kind: 'late', ms: QC_LATE_ENDED_MS };
  const chart = o.shared && o.hasCounts;
  if (o.chosen) return { kind: 'thanks', chart, ms: chart ? QC_SHARED_MS : QC_THANKS_MS };
  return chart ? { kind: 'shared', ms: QC_SHARED_MS } : null;
}
