// Whom the group room follows when a teacher shares their screen, and what
// the view-only connection to the main room may receive: the sharer's screen,
// its sound and, when not heard already, the sharer's microphone. Nothing else.

import type { ShareSlot } from '../../share/model';
import type { GroupVisitor } from '../groups/types';
import { STAFF_IDENTITY } from '../student-group/group-room-rules';

/** Delays before the view-only connection is tried again (s). */
export const FOLLOW_RETRY_S: readonly number[] = [2, 4, 8];

export interface MainShareTarget {
  shareId: string;
  sharerId: string;
  /** Also the sharer's microphone. */
  withMic: boolean;
}

export interface FollowInput {
  inGroupRoom: boolean;
  slot: Pick<ShareSlot, 'shareId' | 'sharerId' | 'role'> | null;
  viewerId: string;
  /** A teacher speaks to all groups. */
  broadcasting: boolean;
  visitors: readonly GroupVisitor[];
}

export function groupFollowTarget(s: FollowInput): MainShareTarget | null {
  const slot = s.slot;
  if (!s.inGroupRoom || !slot || slot.role === 'STUDENT' || slot.sharerId === s.viewerId) return null;
  // Their voice already reaches the group (speaking to all, or in the room): twice would echo.
  const here = s.visitors.some((v) => v.id === slot.sharerId && v.mode === 'OPEN');
  return { shareId: slot.shareId, sharerId: slot.sharerId, withMic: !s.broadcasting && !here };
}

/** Delay after `failures` failed tries in a row (ms). */
export function followRetryMs(failures: number): number {
  return FOLLOW_RETRY_S[Math.min(Math.max(failures, 1), FOLLOW_RETRY_S.length) - 1]! * 1000;
}

export type PubSource = 'camera' | 'microphone' | 'screen_share' | 'screen_share_audio' | 'unknown';

/** The sharer's media identity may carry the staff prefix. */
export const isSharer = (identity: string, sharerId: string): boolean => identity === sharerId || identity === STAFF_IDENTITY + sharerId;

/** Whether the view-only connection subscribes to one publication. */
export function followSubscribes(identity: string, source: PubSource, target: MainShareTarget): boolean {
  if (!isSharer(identity, target.sharerId)) return false;
  if (source === 'screen_share' || source === 'screen_share_audio') return true;
  return source === 'microphone' && target.withMic;
}
