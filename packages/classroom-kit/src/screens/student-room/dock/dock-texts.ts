// Which text a dock part reads, by band, class level and where the page runs.

import type { UiLevel } from '../../../board/screens/levels';

export type MicLock = 'LOCKED' | 'DENIED' | 'GROUP';

/** The blocked-device bubble: the shell points to the device's settings, a browser to the lock by the address. */
export function blockedHintKey(kind: 'mic' | 'cam', level: UiLevel, inShell: boolean): string {
  const app = inShell ? 'App' : '';
  return level === 'G1_2' ? `${kind}BlockedHint${app}_kid` : `mediaBlockedHint${app}`;
}

export function micLockLineKey(lock: MicLock): string {
  return lock === 'LOCKED' ? 'micLockedLine' : lock === 'DENIED' ? 'micDeniedLine' : 'groupsMicLockedNote';
}

/** Which lock the mic shows: in a group room the group's lock wins and the class-wide one stays behind. */
export function micLockOf(myMic: string | null, groupRoom: boolean, groupLocked: boolean): MicLock | null {
  if (groupRoom) return groupLocked ? 'GROUP' : myMic === 'DENIED' ? 'DENIED' : null;
  return myMic === 'LOCKED' || myMic === 'DENIED' ? myMic : null;
}

export interface MessageState {
  classChatOn: boolean;
  /** A private thread with messages from others. */
  directFromOthers: boolean;
  unread: number;
  panelOpen: boolean;
}

/** The young bands' message button shows while there is chat to reach. */
export function msgShownOf(m: MessageState): boolean {
  return m.classChatOn || m.directFromOthers || m.unread > 0 || m.panelOpen;
}
