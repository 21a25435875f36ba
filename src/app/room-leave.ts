// Ways out of a class: leaving by choice, and being removed by the teacher.
// Both release the focus lock themselves rather than trusting the room
// screen's unmount to do it: a removed student must get the machine back
// even when the screen that replaces the class keeps the component tree.

import { focusHolds, type StudentFocus } from '@moravine/classroom-kit/logic/focus';
import { settleWithin } from '@moravine/classroom-kit/logic/reconnect';
import { CLOSE_LEAVE_MS } from './window-close';

export interface LeavePorts {
  focus(): StudentFocus;
  unlockAll(opts?: { offline?: boolean }): Promise<void>;
  leaveSession(sessionId: string): Promise<unknown>;
  goHome(): unknown;
  clearJoin(): void;
}

/** The focus lock keeps the student in class. */
export function leaveRefused(focus: StudentFocus): boolean {
  return focusHolds(focus);
}

/**
 * The confirmed leave: refused (false) while focus is locking or on;
 * otherwise unlock, tell the school (waiting at most `ms`; without network
 * the media server reports the leave when the connection closes), go home,
 * then clear the join.
 */
export async function leaveByChoice(sessionId: string, p: LeavePorts, ms: number = CLOSE_LEAVE_MS): Promise<boolean> {
  if (leaveRefused(p.focus())) return false;
  await p.unlockAll().catch(() => undefined);
  await settleWithin(Promise.resolve().then(() => p.leaveSession(sessionId)), ms, undefined);
  await Promise.resolve(p.goHome()).catch(() => undefined);
  p.clearJoin();
  return true;
}

export interface RemovalPorts {
  unlockAll(opts?: { offline?: boolean }): Promise<void>;
  clearTicket(): void;
  clearJoin(): void;
  setBlock(block: 'REMOVED'): void;
}

/** `participant.removed`: the lock goes first, then the stay; the removed page replaces the class. */
export function removedFromClass(p: RemovalPorts): void {
  void p.unlockAll().catch(() => undefined);
  p.clearTicket();
  p.clearJoin();
  p.setBlock('REMOVED');
}
