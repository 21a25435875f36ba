// The router's phase, recomputed from its state on every change.

import { sameRoom, type MyGroupView, type RoomRef } from '../groups/types';

export type GroupPhase = 'none' | 'ended' | 'waiting' | 'joining' | 'retrying' | 'group';

/** Phases in which the room screen shows the group room (when the student has a group). */
export const GROUP_ROOM_PHASES: ReadonlySet<GroupPhase> = new Set<GroupPhase>(['joining', 'retrying', 'group']);

export function groupPhaseOf(s: { my: MyGroupView | null; current: RoomRef; target: RoomRef; roomUp: boolean; failures: number }): GroupPhase {
  const my = s.my;
  if (!my || my.status === 'DRAFT') return 'none';
  if (my.status === 'ENDED') return 'ended';
  if (s.target.kind === 'MAIN') return my.group ? 'none' : 'waiting';
  if (sameRoom(s.current, s.target) && s.roomUp) return 'group';
  return s.failures > 0 ? 'retrying' : 'joining';
}
