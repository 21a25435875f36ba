// The group activity of a session as the school keeps it: its lifecycle
// DRAFT → RUNNING → ENDED with a version that every change raises, the
// groups, who is where, and the disagreements and failures tests inject.

import type { World } from '../../world';

export type GroupStatus = 'DRAFT' | 'RUNNING' | 'ENDED';
export type GroupMethod = 'AUTO' | 'MANUAL' | 'CHOOSE' | 'PRESET' | 'PREVIOUS';

/** Pages the teacher sends with a task: they live on the group's board. */
export interface GroupTaskAttachment {
  id: string;
  kind: 'CURRENT_PAGE' | 'MATERIAL' | 'BLANK';
  title: string;
  pageIds: string[];
}

export interface GroupTask {
  no: number;
  text: string;
  questions: string[];
  assignedAt: number;
  attachments?: GroupTaskAttachment[];
}

export interface GroupRec {
  id: string;
  idx: number;
  name: string;
  members: string[];
  leaderId: string | null;
  boardId: string | null;
  tasks: GroupTask[];
  taskVersion: number;
  micLocked: boolean;
  micVersion: number;
  visitors: { accountId: string; mode: 'OPEN' | 'SILENT' }[];
  hands: Set<string>;
  presentRequestedAt: number | null;
  presentedAt: number | null;
  submittedAt: number | null;
  submittedBy: string | null;
  submissionAssetId: string | null;
  /** Idempotency keys of hand-ins already taken. */
  submitKeys: Set<string>;
}

export interface StudentPlace {
  entered: boolean;
  inviteKind: 'NEW' | 'REOPEN' | null;
  invitedAt: number | null;
  atMainSince: number | null;
  declinedAt: number | null;
}

/** What the next joins of a student answer instead of the truth. */
export type JoinOverride = { room: 'MAIN' | 'GROUP'; groupId: string | null } | 'fail';

export interface GroupActivity {
  id: string;
  sessionId: string;
  status: GroupStatus;
  version: number;
  method: GroupMethod;
  durationMinutes: number;
  endsAt: number | null;
  returnAt: number | null;
  allowReturn: boolean;
  submitRequired: boolean;
  /** Seats per group when students choose. */
  chooseCap: number;
  groups: GroupRec[];
  places: Map<string, StudentPlace>;
  presentingGroupId: string | null;
  broadcasting: boolean;
  nextTask: string | null;
  overrides: Map<string, JoinOverride[]>;
}

const bySession = new WeakMap<World, Map<string, GroupActivity>>();

export function activitiesOf(world: World): Map<string, GroupActivity> {
  let m = bySession.get(world);
  if (!m) bySession.set(world, (m = new Map()));
  return m;
}

export function activityOf(world: World, sessionId: string): GroupActivity | null {
  return activitiesOf(world).get(sessionId) ?? null;
}

let seq = 0;
export const nextId = (p: string): string => `${p}-${(++seq).toString(36)}`;

export function groupOf(a: GroupActivity, accountId: string): GroupRec | null {
  return a.groups.find((g) => g.members.includes(accountId)) ?? null;
}

export function placeOf(a: GroupActivity, accountId: string): StudentPlace {
  let p = a.places.get(accountId);
  if (!p) a.places.set(accountId, (p = { entered: false, inviteKind: null, invitedAt: null, atMainSince: null, declinedAt: null }));
  return p;
}

export function newGroup(idx: number, name: string, members: string[] = []): GroupRec {
  return {
    id: nextId('grp'), idx, name, members, leaderId: members[0] ?? null, boardId: null, tasks: [], taskVersion: 0, micLocked: false, micVersion: 0,
    visitors: [], hands: new Set(), presentRequestedAt: null, presentedAt: null, submittedAt: null, submittedBy: null, submissionAssetId: null,
    submitKeys: new Set(),
  };
}

/** The room the server gives a student at the next token, before any injected disagreement. */
export function truthRoomOf(a: GroupActivity | null, accountId: string): { kind: 'MAIN' | 'GROUP'; groupId: string | null } {
  if (!a || a.status !== 'RUNNING') return { kind: 'MAIN', groupId: null };
  const g = groupOf(a, accountId);
  if (!g || !placeOf(a, accountId).entered) return { kind: 'MAIN', groupId: null };
  return { kind: 'GROUP', groupId: g.id };
}

/** The media room name of a group's breakout room. */
export const groupRoomName = (sessionId: string, groupId: string): string => `${sessionId}.group.${groupId}`;
