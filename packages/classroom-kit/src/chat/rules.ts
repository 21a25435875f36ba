// Who may message whom and what counts as unread, derived from a snapshot.
import type { ChatRole, ChatSessionInfo, ChatSnapshot, ChatThread } from './types';

export const isTeacherRole = (r: ChatRole | null): boolean => r === 'MAIN_TEACHER' || r === 'ASSISTANT';

export const dmOff = (s: ChatSessionInfo): boolean => !s.directEnabled || s.directScope === 'NONE';

/** A teacher wrote to the student in this thread (a recalled message does not count). */
export function teacherOpened(t: ChatThread): boolean {
  return isTeacherRole(t.peerRole) && t.items.some((i) => i.kind === 'DIRECT' && !i.mine && !i.recalled && i.state === 'sent');
}

/**
 * With private messages off nobody can be written to, not even a teacher who
 * wrote first: the thread stays readable, its composer locked.
 */
export function studentCanDirect(snap: ChatSnapshot, peerId: string, role: ChatRole): boolean {
  if (dmOff(snap.session)) return false;
  const t = snap.threads.get(peerId);
  if (t && teacherOpened(t)) return true;
  return isTeacherRole(role) || snap.session.directScope === 'TEACHERS_AND_CLASSMATES';
}

export function studentDirectTab(snap: ChatSnapshot): boolean {
  return !dmOff(snap.session) || [...snap.threads.values()].some(teacherOpened);
}

export function hasIncomingDirect(snap: ChatSnapshot): boolean {
  return [...snap.threads.values()].some((t) => t.unread > 0 || t.items.some((i) => i.kind === 'DIRECT' && !i.mine));
}

export function dmUnread(snap: ChatSnapshot): number {
  const off = dmOff(snap.session);
  let n = 0;
  for (const t of snap.threads.values()) if (!off || teacherOpened(t)) n += t.unread;
  return n;
}

export const studentBadge = (snap: ChatSnapshot): number => snap.classUnread + dmUnread(snap);
