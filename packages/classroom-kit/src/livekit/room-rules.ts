// The room's pure rules: its states from the SDK's, why it was left, when a
// stuck reconnect counts as lost, and what a media switch that went wrong
// tells the student.

import { ConnectionState, DisconnectReason } from 'livekit-client';
import { roomMediaProblemOf, stalledMediaProblem, type PermissionStateOrNull, type RoomMediaProblem } from '../logic/device-check';

export const MEDIA_ENABLE_TIMEOUT_MS = 8_000;
export const ROSTER_SYNC_MS = 1_500;
export const LOST_HINT_LEAD_MS = 15_000;
export const RECONNECT_WINDOW_MS = 60_000;

export type RoomState = 'idle' | 'connecting' | 'connected' | 'reconnecting' | 'disconnected' | 'failed';
export type LeaveReason = 'client' | 'duplicate' | 'removed' | 'roomDeleted' | 'lost' | 'other';

export function roomStateOf(state: ConnectionState): Exclude<RoomState, 'idle' | 'failed'> {
  switch (state) {
    case ConnectionState.Connecting:
      return 'connecting';
    case ConnectionState.Connected:
      return 'connected';
    case ConnectionState.Reconnecting:
    case ConnectionState.SignalReconnecting:
      return 'reconnecting';
    default:
      return 'disconnected';
  }
}

export function leaveReasonOf(reason: DisconnectReason | undefined): LeaveReason {
  switch (reason) {
    case DisconnectReason.CLIENT_INITIATED:
      return 'client';
    case DisconnectReason.DUPLICATE_IDENTITY:
      return 'duplicate';
    case DisconnectReason.PARTICIPANT_REMOVED:
      return 'removed';
    case DisconnectReason.ROOM_DELETED:
      return 'roomDeleted';
    default:
      return 'other';
  }
}

/**
 * Since when the student counts as gone: the realtime channel's earlier loss
 * may move the mark back, but by at most 15 s.
 */
export function lostMark(since: number, lostHint: number | null | undefined): number {
  if (lostHint === null || lostHint === undefined) return since;
  return Math.min(since, Math.max(lostHint, since - LOST_HINT_LEAD_MS));
}

/** How long from now until a room still reconnecting is left as lost (0: at once). */
export function lostInMs(since: number, lostHint: number | null | undefined, now: number): number {
  return Math.max(0, lostMark(since, lostHint) + RECONNECT_WINDOW_MS - now);
}

export type MediaKind = 'mic' | 'cam';

/** What the outcome of one switch tells: null is fine. */
export type SwitchOutcome =
  | { readonly kind: 'done'; readonly enabled: boolean }
  | { readonly kind: 'stalled' }
  | { readonly kind: 'error'; readonly error: unknown };

export interface SwitchFacts {
  readonly on: boolean;
  /** The machine has an input device of this kind (null: unknown). */
  readonly hasDevice: boolean | null;
  readonly permission: PermissionStateOrNull;
  readonly hasLocalTrack: boolean;
}

export function switchProblem(outcome: SwitchOutcome, facts: SwitchFacts): RoomMediaProblem | null {
  if (outcome.kind === 'done' && outcome.enabled === facts.on) return null;
  if (outcome.kind === 'error') {
    const p = roomMediaProblemOf(outcome.error);
    return p === 'network' && facts.hasDevice === false ? 'none' : p;
  }
  // Finished with the track not switched, or no answer in time.
  if (!facts.on) return 'network';
  if (facts.hasDevice === false) return 'none';
  return stalledMediaProblem(facts.permission, facts.hasLocalTrack);
}
