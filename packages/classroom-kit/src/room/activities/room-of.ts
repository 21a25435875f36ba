// The activity layers' view of the room props: the activities record the
// app handed over, and the people they name.

import { givenName } from '../../logic/names';
import { teacherCall } from '../../logic/teacher-call';
import type { StudentRoomProps } from '../props';
import type { ActivityRoom, StudentRoomActivities } from './types';

/** While a quick check is open, a quiz runs or the teacher turned them off, reactions are locked. */
export function reactionsLocked(a: Pick<StudentRoomActivities, 'data' | 'reactionsOff'>): boolean {
  const qc = a.data?.quickCheck;
  const quiz = a.data?.quizRun as { state?: string } | null | undefined;
  return !!a.reactionsOff || (!!qc && !qc.ended) || quiz?.state === 'RUNNING';
}

/** The record, when the app filled it. */
export function activitiesOf(bag: StudentRoomProps['activities']): StudentRoomActivities | null {
  return typeof bag.answer === 'function' && typeof bag.refetch === 'function' ? (bag as unknown as StudentRoomActivities) : null;
}

export function activityRoomOf(p: Pick<StudentRoomProps, 'viewer' | 'ageBand' | 'teacher' | 'assistant' | 'hands' | 'language' | 'reconnecting'>): ActivityRoom {
  const call = (t: { fullName: string; gender: string | null }) => teacherCall(p.language, { givenName: givenName(t.fullName, false), gender: t.gender });
  const staff = [
    ...(p.teacher ? [{ id: p.teacher.id, call: call(p.teacher), lead: true }] : []),
    ...(p.assistant ? [{ id: p.assistant.id, call: call(p.assistant), lead: false }] : []),
  ];
  const classmates = p.hands.filter((h) => h.accountId !== p.viewer.id).map((h) => ({ id: h.accountId, fullName: h.fullName }));
  return { viewer: p.viewer, ...(p.ageBand ? { ageBand: p.ageBand } : {}), classmates, staff, flaky: p.reconnecting };
}

/**
 * The pick's classmates: the non-staff participants of the media room under
 * the names they joined with, in the room's order, then anyone else the
 * school named (a raised hand) who is not among them.
 */
export function classmatesOf(
  room: Pick<ActivityRoom, 'viewer' | 'staff' | 'classmates'>,
  participants: readonly { identity: string; name: string; isLocal?: boolean }[],
): ActivityRoom['classmates'] {
  const staff = new Set(room.staff.map((s) => s.id));
  const out: { id: string; fullName: string }[] = [];
  const seen = new Set<string>([room.viewer.id]);
  for (const r of participants) {
    if (r.isLocal || staff.has(r.identity) || seen.has(r.identity)) continue;
    seen.add(r.identity);
    out.push({ id: r.identity, fullName: r.name });
  }
  for (const c of room.classmates) if (!seen.has(c.id) && !staff.has(c.id)) out.push(c), seen.add(c.id);
  return out;
}
