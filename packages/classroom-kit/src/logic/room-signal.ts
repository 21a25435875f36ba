// What the top bar's network signal shows: nothing when media failed, the
// "video paused" pill while the weak-network fallback holds video back,
// else bars with their text in the tooltip.

import type { NetLevel } from './device-check';

export type RoomSignal =
  | { kind: 'none' }
  | { kind: 'paused'; text: 'videoPausedPill'; tip: 'weakToast' }
  | { kind: 'bars'; level: NetLevel; busy: boolean; text: 'netGood' | 'netMid' | 'netWeak' | 'measuring' }
  | { kind: 'offline'; text: 'wsNoNet' };

export interface SignalFacts {
  failed: boolean;
  flaky: boolean;
  loading: boolean;
  /** Fallback level: 0 all video, 1 speaker only, 2 none. */
  level: 0 | 1 | 2;
  quality: NetLevel | null;
  /** The work board shows its offline or full banner. */
  workOffline?: boolean;
}

const TEXT = { 3: 'netGood', 2: 'netMid', 1: 'netWeak' } as const;

export function roomSignalOf(f: SignalFacts): RoomSignal {
  if (f.workOffline) return { kind: 'offline', text: 'wsNoNet' };
  if (f.failed) return { kind: 'none' };
  if (f.level > 0 && !f.flaky) return { kind: 'paused', text: 'videoPausedPill', tip: 'weakToast' };
  if (f.flaky) return { kind: 'bars', level: 1, busy: false, text: 'netWeak' };
  if (f.loading) return { kind: 'bars', level: 1, busy: true, text: 'measuring' };
  const level = f.quality ?? 3;
  return { kind: 'bars', level, busy: false, text: TEXT[level] };
}
