// A removed student's way back: the teacher's readmission opens a two-minute
// pass in which the next join seats the student at once (no lobby, no lock);
// after it a join is refused as REMOVED until the teacher readmits again.

import type { ClassSession, Removal } from '../world';

export const READMIT_PASS_MS = 120_000;

export function passOpen(r: Removal, now: number): boolean {
  return r.readmitted && r.readmittedAt !== undefined && now - r.readmittedAt <= READMIT_PASS_MS;
}

/** Whether the removal still keeps the student out. */
export function removalBlocks(r: Removal | undefined, now: number): boolean {
  return !!r && !passOpen(r, now);
}

/** Takes the pass when it is open: the student is no longer removed. */
export function usePass(s: ClassSession, accountId: string, now: number): boolean {
  const r = s.removed.get(accountId);
  if (!r || !passOpen(r, now)) return false;
  s.removed.delete(accountId);
  return true;
}

export function readmit(r: Removal, now: number): void {
  r.readmitted = true;
  r.readmittedAt = now;
}
