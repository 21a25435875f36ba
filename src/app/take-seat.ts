// Taking the seat after an admission: a whole class may be admitted at once,
// so the retries are jittered and stay within the server's admission hold.

import { jitteredMs } from '@moravine/classroom-kit/logic/rt-pacing';
import type { Step } from './entry-steps';

export const TAKE_SEAT_RETRIES = 3;

/** 1 s, 2 s, 4 s, each times 0.5 to 1.5. */
export function takeSeatRetryMs(attempt: number, r: number = Math.random()): number {
  return jitteredMs(1_000 * 2 ** attempt, r);
}

export type SeatAction =
  | { kind: 'enter'; step: Extract<Step, { step: 'room' }> }
  | { kind: 'ended' }
  | { kind: 'blocked'; step: Extract<Step, { step: 'blocked' }> }
  | { kind: 'newTicket'; step: Extract<Step, { step: 'lobby' }> }
  | { kind: 'retry'; afterMs: number }
  /** `gaveUp`: the retries ran out on failures. */
  | { kind: 'waiting'; gaveUp?: true };

/** What the lobby does with one seat-taking answer. */
export function seatAction(step: Step, attempt: number, r: number = Math.random()): SeatAction {
  switch (step.step) {
    case 'room':
      return { kind: 'enter', step };
    case 'flash':
      return { kind: 'ended' };
    case 'blocked':
      return { kind: 'blocked', step };
    case 'lobby':
      return { kind: 'newTicket', step };
    case 'error':
      return attempt < TAKE_SEAT_RETRIES ? { kind: 'retry', afterMs: takeSeatRetryMs(attempt, r) } : { kind: 'waiting', gaveUp: true };
    default:
      return { kind: 'waiting' };
  }
}

/** The band of the class that tells a student they came back after quitting during focus. */
export function rejoinedAt(entry: { reason: string; requestedAt: string; leftAt: string | null }): string | null {
  return entry.reason === 'LEFT_FOCUS' ? (entry.leftAt ?? entry.requestedAt) : null;
}
