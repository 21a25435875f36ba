// The one notice band under the top bar, by precedence: media failed, then
// a flaky connection, then the "you are back" band of a focus session, then
// the lost teacher (as a band on the board screens; the stage tags the
// teacher's tile instead).

import type { AgeBand } from '../../room/props';
import type { HostKind } from '../../logic/mic';

export type BandScreen = 'stage' | 'board' | 'workspace';

export interface BandInputs {
  screen: BandScreen;
  failed: boolean;
  flaky: boolean;
  /** The reconnect veil covers the stage. */
  veilUp: boolean;
  ageBand?: AgeBand;
  /** The rejoin band is within its time: the leave time shown. */
  rejoinedAt: string | null;
  /** The host strip's kind while it shows, else null. */
  host: HostKind | null;
  /** The work board's save pill. */
  savePill: string | null;
  /** The work board shows its own offline or full banner. */
  workBanner: boolean;
}

export type Band =
  | { key: 'mediaDown'; kind: 'warn'; text: 'mediaDownText' }
  | { key: 'offlineVeil' | 'offlineVeilLittle'; kind: 'warn' }
  | { key: 'focusRejoined'; kind: 'info'; t: string }
  | { key: 'hostBannerAssistant' | 'hostBannerContinues'; kind: 'warn'; host: HostKind }
  | { key: 'hostBannerGone'; kind: 'info'; host: HostKind };

export function bandOf(i: BandInputs): Band | null {
  // The work board's own banner speaks for the work screen.
  if (i.screen === 'workspace' && i.workBanner) return null;
  if (i.failed) return { key: 'mediaDown', kind: 'warn', text: 'mediaDownText' };
  if (i.flaky) {
    // The veil, or the save pill saying offline, already tells it.
    if (i.screen === 'stage' ? i.veilUp : i.savePill === 'offline') return null;
    return { key: i.ageBand === 'LITTLE' ? 'offlineVeilLittle' : 'offlineVeil', kind: 'warn' };
  }
  if (i.rejoinedAt !== null) return { key: 'focusRejoined', kind: 'info', t: i.rejoinedAt };
  if (i.host && i.screen !== 'stage') {
    if (i.host === 'teacherGone') return { key: 'hostBannerGone', kind: 'info', host: i.host };
    return { key: i.host === 'assistantHolds' ? 'hostBannerAssistant' : 'hostBannerContinues', kind: 'warn', host: i.host };
  }
  return null;
}

/** The weak-network band shows on a board screen only when the save pill does not say offline. */
export function flakyNoticeShown(flaky: boolean, savePill: string | null): boolean {
  return flaky && savePill !== 'offline';
}
