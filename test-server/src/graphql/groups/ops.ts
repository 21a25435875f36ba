// What the teacher does with groups, and what every change tells the class.

import type { RtHub } from '../../rt/hub';
import type { World } from '../../world';
import { activitiesOf, activityOf, groupOf, groupRoomName, newGroup, nextId, placeOf, type GroupActivity, type GroupMethod, type GroupRec, type GroupTaskAttachment, type JoinOverride } from './state';

export interface GroupPorts {
  world: World;
  rt: RtHub;
  now: number;
}

export class GroupRefusal extends Error {
  constructor(readonly status: number, readonly code: string, readonly reason: string, message: string) {
    super(message);
  }
}

const refuse = (status: number, code: string, reason: string, message: string) => new GroupRefusal(status, code, reason, message);

/** Every change raises the version; class-wide ones tell the session. */
export function bump(p: GroupPorts, a: GroupActivity, tell = true, changedBy?: string): void {
  a.version += 1;
  if (tell) p.rt.notifySession(a.sessionId, 'groups.changed', { activity_id: a.id, status: a.status, groups_version: a.version, ...(changedBy ? { changed_by: changedBy } : {}) });
}

export function invite(p: GroupPorts, a: GroupActivity, accountId: string, kind: 'NEW' | 'REOPEN', agoMs = 0): void {
  const g = groupOf(a, accountId);
  if (!g) return;
  const place = placeOf(a, accountId);
  Object.assign(place, { entered: false, inviteKind: kind, invitedAt: p.now - Math.max(0, agoMs), declinedAt: null });
  p.rt.notifyAccount(accountId, 'group.invite', { session_id: a.sessionId, group_id: g.id, invite_kind: kind });
}

export interface StartOptions {
  method?: GroupMethod;
  /** Named groups with their members; else `count` groups filled in turn (none when students choose). */
  groups?: { name?: string; members?: string[] }[];
  count?: number;
  students: string[];
  durationMinutes?: number;
  allowReturn?: boolean;
  submitRequired?: boolean;
  chooseCap?: number;
  /** Put the students straight in (no invitation). */
  entered?: boolean;
  /** The invitations went out this long before now (s). */
  invitedAgoS?: number;
  task?: string;
  boardOf?: (g: GroupRec) => string | null;
}

export function startGroups(p: GroupPorts, sessionId: string, o: StartOptions): GroupActivity {
  const old = activityOf(p.world, sessionId);
  if (old?.status === 'RUNNING') throw refuse(409, 'FAILED_PRECONDITION', 'GROUPS_RUNNING', 'Các nhóm đang làm');
  const method = o.method ?? 'AUTO';
  const count = o.groups?.length ?? Math.max(1, o.count ?? 2);
  const groups = Array.from({ length: count }, (_, i) => newGroup(i + 1, o.groups?.[i]?.name ?? `Nhóm ${i + 1}`, [...(o.groups?.[i]?.members ?? [])]));
  if (!o.groups && method !== 'CHOOSE') o.students.forEach((s, i) => groups[i % count]!.members.push(s));
  for (const g of groups) {
    g.leaderId = g.members[0] ?? null;
    g.boardId = o.boardOf?.(g) ?? null;
    if (o.task) g.tasks.push({ no: 1, text: o.task, questions: [], assignedAt: p.now });
    g.taskVersion = o.task ? 1 : 0;
  }
  const a: GroupActivity = {
    id: nextId('act'), sessionId, status: 'RUNNING', version: (old?.version ?? 0), method, durationMinutes: o.durationMinutes ?? 10,
    endsAt: p.now + (o.durationMinutes ?? 10) * 60_000, returnAt: null, allowReturn: o.allowReturn ?? true, submitRequired: o.submitRequired ?? false,
    chooseCap: method === 'CHOOSE' ? Math.max(1, o.chooseCap ?? 4) : 0, groups, places: new Map(), presentingGroupId: null, broadcasting: false,
    nextTask: null, overrides: old?.overrides ?? new Map(),
  };
  activitiesOf(p.world).set(sessionId, a);
  for (const g of groups) for (const m of g.members) {
    if (o.entered) Object.assign(placeOf(a, m), { entered: true });
    else invite(p, a, m, 'NEW', (o.invitedAgoS ?? 0) * 1000);
  }
  bump(p, a);
  return a;
}

export function running(world: World, sessionId: string): GroupActivity {
  const a = activityOf(world, sessionId);
  if (!a || a.status !== 'RUNNING') throw refuse(409, 'FAILED_PRECONDITION', 'GROUPS_NOT_RUNNING', 'Chưa có hoạt động nhóm');
  return a;
}

function groupById(a: GroupActivity, id: unknown): GroupRec {
  const g = a.groups.find((x) => x.id === id);
  if (!g) throw refuse(404, 'NOT_FOUND', 'NO_GROUP', 'Không có nhóm này');
  return g;
}

/** Moves a student to a group (null: out of every group), as the teacher does mid-activity. */
export function moveStudent(p: GroupPorts, sessionId: string, accountId: string, groupId: string | null, enter = true): void {
  const a = running(p.world, sessionId);
  const to = groupId === null ? null : groupById(a, groupId);
  for (const g of a.groups) g.members = g.members.filter((m) => m !== accountId);
  const place = placeOf(a, accountId);
  if (to) {
    to.members.push(accountId);
    if (enter) Object.assign(place, { entered: true, inviteKind: null });
    else invite(p, a, accountId, 'NEW');
  } else Object.assign(place, { entered: false, inviteKind: null });
  bump(p, a);
}

export function callBack(p: GroupPorts, sessionId: string, inS: number | null): void {
  const a = running(p.world, sessionId);
  a.returnAt = inS === null ? null : p.now + Math.max(0, inS) * 1000;
  bump(p, a);
}

export function endGroups(p: GroupPorts, sessionId: string): void {
  const a = running(p.world, sessionId);
  a.status = 'ENDED';
  a.returnAt = null;
  a.presentingGroupId = null;
  a.broadcasting = false;
  for (const place of a.places.values()) Object.assign(place, { entered: false, inviteKind: null });
  bump(p, a);
}

export function reopenGroups(p: GroupPorts, sessionId: string, durationMinutes?: number): void {
  const a = activityOf(p.world, sessionId);
  if (!a || a.status !== 'ENDED') throw refuse(409, 'FAILED_PRECONDITION', 'GROUPS_NOT_ENDED', 'Hoạt động nhóm chưa kết thúc');
  a.status = 'RUNNING';
  a.endsAt = p.now + (durationMinutes ?? a.durationMinutes) * 60_000;
  for (const g of a.groups) for (const m of g.members) invite(p, a, m, 'REOPEN');
  bump(p, a);
}

export function setTask(p: GroupPorts, sessionId: string, groupId: string | null, text: string, questions: string[] = [], attachments: Omit<GroupTaskAttachment, 'id'>[] = []): void {
  const a = running(p.world, sessionId);
  for (const g of groupId ? [groupById(a, groupId)] : a.groups) {
    g.tasks.push({ no: g.tasks.length + 1, text, questions, assignedAt: p.now, attachments: attachments.map((x) => ({ ...x, id: nextId('att') })) });
    g.taskVersion += 1;
    p.rt.notifySession(sessionId, 'group.task.changed', { group_id: g.id, task_version: g.taskVersion, activity_id: a.id });
  }
  bump(p, a, false);
}

/** The media server takes (or gives back) the microphone right of everyone in a group's room. */
export type GroupMicGrant = (world: World, room: string, locked: boolean) => void;

const micGrants = new WeakMap<RtHub, GroupMicGrant>();

/** The server wires its media control here, once per realtime hub. */
export function setGroupMicGrant(rt: RtHub, grant: GroupMicGrant): void {
  micGrants.set(rt, grant);
}

export function setMic(p: GroupPorts, sessionId: string, groupId: string, locked: boolean): void {
  const g = groupById(running(p.world, sessionId), groupId);
  g.micLocked = locked;
  g.micVersion += 1;
  // The right goes first: the notice only tells the devices what already holds.
  micGrants.get(p.rt)?.(p.world, groupRoomName(sessionId, g.id), locked);
  p.rt.notifySession(sessionId, 'group.mic.changed', { group_id: g.id, locked, mic_version: g.micVersion });
}

export function setVisitors(p: GroupPorts, sessionId: string, groupId: string, visitors: { accountId: string; mode: 'OPEN' | 'SILENT' }[]): void {
  const a = running(p.world, sessionId);
  const g = groupById(a, groupId);
  g.visitors = visitors;
  bump(p, a, false);
  p.rt.notifySession(sessionId, 'group.visit.changed', { group_id: g.id, visitors: visitors.map((v) => ({ account_id: v.accountId, mode: v.mode.toLowerCase() })) });
}

export function setBroadcast(p: GroupPorts, sessionId: string, on: boolean): void {
  const a = running(p.world, sessionId);
  a.broadcasting = on;
  bump(p, a, false);
  p.rt.notifySession(sessionId, 'group.broadcast.changed', { on });
}

export function postNote(p: GroupPorts, sessionId: string, body: string): string {
  running(p.world, sessionId);
  if (!body.trim()) throw refuse(400, 'BAD_REQUEST', 'EMPTY_BODY', 'Lời nhắn trống');
  const id = nextId('cast');
  p.rt.notifySession(sessionId, 'group.broadcast.posted', { message_id: id, body, at: p.now });
  return id;
}

export function setPresenting(p: GroupPorts, sessionId: string, groupId: string | null): void {
  const a = running(p.world, sessionId);
  const prev = a.presentingGroupId ? groupById(a, a.presentingGroupId) : null;
  const g = groupId ? groupById(a, groupId) : null;
  a.presentingGroupId = g?.id ?? null;
  if (g) g.presentedAt = p.now;
  bump(p, a, false);
  if (prev && prev !== g) p.rt.notifySession(sessionId, 'group.present.changed', { group_id: prev.id, requested: false, presenting: false });
  if (g) p.rt.notifySession(sessionId, 'group.present.changed', { group_id: g.id, requested: g.presentRequestedAt !== null, presenting: true, body: g.name });
}

/** The next joins of a student answer these rooms (or fail) instead of the truth. */
export function scriptJoins(world: World, sessionId: string, accountId: string, answers: JoinOverride[]): void {
  const a = activityOf(world, sessionId);
  if (!a) throw refuse(409, 'FAILED_PRECONDITION', 'GROUPS_NOT_RUNNING', 'Chưa có hoạt động nhóm');
  a.overrides.set(accountId, [...answers]);
}
