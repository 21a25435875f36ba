// The demo teacher's group work, once per lesson: when a student has been in
// class a while, the students in the room go into groups (invited), later
// the teacher calls them back and the groups end.

import type { RtHub } from '../../rt/hub';
import type { ClassSession, World } from '../../world';
import { callBack, endGroups, startGroups } from './ops';
import { activityOf } from './state';

// After the demo quiz and its pages are over.
export const DEMO_GROUPS_AFTER_MS = 300_000;
export const DEMO_GROUPS_FOR_MS = 120_000;
/** The call-back countdown before the groups end. */
export const DEMO_GROUPS_BACK_S = 10;

export interface DemoGroupsState {
  /** Per session: when its groups started, or -1 once they ended. */
  opened: Map<string, number>;
}

export function demoGroups(c: { world: World; rt: RtHub; now: number }, s: ClassSession, st: DemoGroupsState, afterMs: number, forMs: number): void {
  const p = { world: c.world, rt: c.rt, now: c.now };
  const opened = st.opened.get(s.id);
  if (opened === -1) return;
  if (opened === undefined) {
    const students = c.world.studentsOf(s.id);
    const settled = c.world.participants.filter((x) => x.sessionId === s.id && x.leftAt === null && students.has(x.accountId) && c.now - x.joinedAt >= afterMs);
    if (settled.length === 0 || activityOf(c.world, s.id)?.status === 'RUNNING') return;
    const inRoom = [...students].filter((id) => c.world.inRoom(s.id, id));
    startGroups(p, s.id, {
      students: inRoom,
      count: Math.max(1, Math.ceil(inRoom.length / 3)),
      durationMinutes: Math.ceil(forMs / 60_000),
      task: 'Cùng nhau giải bài 3 trên bảng nhóm',
      boardOf: () => [...c.world.boards.values()].find((b) => b.sessionId === s.id && b.kind === 'GROUP')?.id ?? null,
    });
    st.opened.set(s.id, c.now);
    return;
  }
  const a = activityOf(c.world, s.id);
  if (!a || a.status !== 'RUNNING') {
    st.opened.set(s.id, -1);
    return;
  }
  if (a.returnAt === null && c.now - opened >= forMs) callBack(p, s.id, DEMO_GROUPS_BACK_S);
  else if (a.returnAt !== null && c.now >= a.returnAt) {
    endGroups(p, s.id);
    st.opened.set(s.id, -1);
  }
}
