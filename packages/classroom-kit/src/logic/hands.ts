// The hand queue as this device sees it, and the rules that decide what a
// lowered hand means. Pure; the room's hooks clock them.

import type { HandView } from '../room/props';

/** `hands.changed` bursts are merged this long before the list is read again (the paced re-read's). */
export { HANDS_DEBOUNCE_MS } from './rt-pacing';
/** A hand lowered within this of the student's own "lower" is their own doing. */
export const SELF_LOWER_MS = 5_000;
/** Wait before concluding the teacher lowered the hand. */
export const LOWER_SETTLE_MS = 1_500;
/** A board call and a speak invitation this close are one gesture. */
export const STAGE_TOAST_MS = 2_000;
/** A touch on the board pins the question spot this long after raising. */
export const PIN_ARM_MS = 20_000;

/** The server's queue order: by position, ties by the time raised (as text). */
export function orderHands(hands: readonly HandView[]): HandView[] {
  return [...hands].sort((a, b) => a.position - b.position || (a.raisedAt < b.raisedAt ? -1 : a.raisedAt > b.raisedAt ? 1 : 0));
}

/** 1-based place of `accountId` in the queue; 0 when the hand is down. */
export function handNo(hands: readonly HandView[], accountId: string): number {
  return orderHands(hands).findIndex((h) => h.accountId === accountId) + 1;
}

/** What the device knows when the hand goes from up to down. */
export interface LowerFacts {
  now: number;
  /** When the student last pressed "lower", else null. */
  ownLowerAt: number | null;
  atBoard: boolean;
  /** The student's group activity runs or the group router is in a group phase. */
  groups: boolean;
  /** Last speak invitation or board call, else null. */
  calledAt: number | null;
}

/** Whether a dropped hand may be the teacher's doing (then checked again after `LOWER_SETTLE_MS`). */
export function teacherMayHaveLowered(f: LowerFacts): boolean {
  if (f.ownLowerAt !== null && f.now - f.ownLowerAt < SELF_LOWER_MS) return false;
  if (f.atBoard || f.groups) return false;
  return f.calledAt === null || f.now - f.calledAt >= LOWER_SETTLE_MS;
}

export interface GroupsLowerState {
  readonly raised: boolean;
  readonly running: boolean;
  /** The hand dropped before the groups were seen running. */
  readonly pending: boolean;
}

export const GROUPS_LOWER_START: GroupsLowerState = Object.freeze({ raised: false, running: false, pending: false });

/**
 * One update of the hand or the group state (either may come first):
 * `say` when the hand was lowered because the class split into groups.
 */
export function loweredByGroupsStep(s: GroupsLowerState, raised: boolean, running: boolean): { next: GroupsLowerState; say: boolean } {
  const dropped = s.raised && !raised;
  const started = running && !s.running;
  const say = (dropped && running) || (started && s.pending);
  return { next: { raised, running, pending: dropped && !running }, say };
}
