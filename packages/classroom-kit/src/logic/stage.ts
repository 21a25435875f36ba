// The dock's media buttons speak for the real tracks, not the wish: what a
// mic or camera button shows, and what pressing it does.

import type { RoomMediaProblem } from './device-check';

/** A media button busy this long shows the "allow" hint band. */
export const PERM_HINT_MS = 2_000;
/** A media button busy this long falls back to the retry state. */
export const MEDIA_STUCK_MS = 15_000;
/** The blocked-device bubble stays this long after it pops. */
export const BLOCKED_HINT_MS = 8_000;
/** The locked-mic bubble stays this long. */
export const MIC_HINT_MS = 4_000;
/** The focus-lock leave hint stays this long. */
export const LEAVE_ASK_MS = 6_000;

export interface DockMedia {
  on: boolean;
  busy: boolean;
  /** The device or the web view blocks the device. */
  error: boolean;
  /** The last attempt failed: a press retries instead of toggling. */
  retry: boolean;
}

/** `actual` is null before the room is joined. */
export function dockMedia(wanted: boolean, actual: boolean | null, problem: RoomMediaProblem | null): DockMedia {
  if (actual === null) return { on: wanted, busy: false, error: false, retry: false };
  if (problem && !actual) return { on: false, busy: false, error: problem === 'blocked', retry: true };
  if (wanted && !actual) return { on: false, busy: true, error: false, retry: false };
  return { on: actual, busy: false, error: false, retry: false };
}

/** A busy button stuck too long reads as a failed attempt. */
export function stuckMedia(m: DockMedia): DockMedia {
  return m.busy ? { on: false, busy: false, error: false, retry: true } : m;
}

export type MediaPress = { kind: 'retry' } | { kind: 'set'; on: boolean };

/** A press: a retry in the retry state (the wish set on), else the wish flipped. */
export function mediaPressOf(m: DockMedia, wanted: boolean): MediaPress {
  if (m.retry) return { kind: 'retry' };
  return { kind: 'set', on: !wanted };
}
