// Group messages of the realtime channel, parsed from its JSON. A message
// without its session, an unknown type or a missing required field is dropped.

import type { GroupStatus, InviteKind, VisitMode } from './types';

export type GroupRt =
  | { type: 'groups.changed'; sessionId: string; activityId: string; status: GroupStatus; groupsVersion: number; changedBy: string | null }
  | { type: 'group.task.changed'; sessionId: string; groupId: string; taskVersion: number; activityId: string | null }
  | { type: 'group.mic.changed'; sessionId: string; groupId: string; locked: boolean; micVersion: number }
  | { type: 'group.hands.changed'; sessionId: string; groupId: string; count: number }
  | { type: 'group.present.changed'; sessionId: string; groupId: string; requested: boolean; presenting: boolean; body: string | null }
  | { type: 'group.broadcast.changed'; sessionId: string; on: boolean }
  | { type: 'group.broadcast.posted'; sessionId: string; messageId: string; body: string; at: number | null }
  | { type: 'group.visit.changed'; sessionId: string; groupId: string; visitors: { accountId: string; mode: VisitMode }[] }
  | { type: 'group.invite'; sessionId: string; groupId: string; inviteKind: InviteKind }
  | { type: 'group.submitted'; sessionId: string; groupId: string }
  | { type: 'chat.posted'; sessionId: string; kind: 'GROUP'; groupId: string; seq: number | null };

type Raw = Record<string, unknown>;

const str = (v: unknown): string | null => (typeof v === 'string' && v !== '' ? v : null);
const num = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);
const bool = (v: unknown): boolean | null => (typeof v === 'boolean' ? v : null);
const STATUSES: readonly string[] = ['DRAFT', 'RUNNING', 'ENDED'];
const INVITES: readonly string[] = ['NEW', 'REOPEN'];

function visitorsOf(v: unknown): { accountId: string; mode: VisitMode }[] | null {
  if (!Array.isArray(v)) return null;
  const out: { accountId: string; mode: VisitMode }[] = [];
  for (const e of v) {
    if (!e || typeof e !== 'object') continue;
    const id = str((e as Raw).account_id);
    const mode = (e as Raw).mode;
    if (id && (mode === 'open' || mode === 'silent')) out.push({ accountId: id, mode: mode === 'open' ? 'OPEN' : 'SILENT' });
  }
  return out;
}

function parse(m: Raw, sessionId: string): GroupRt | null {
  switch (m.type) {
    case 'groups.changed': {
      const activityId = str(m.activity_id);
      const status = str(m.status);
      const v = num(m.groups_version);
      if (!activityId || !status || !STATUSES.includes(status) || v === null) return null;
      return { type: m.type, sessionId, activityId, status: status as GroupStatus, groupsVersion: v, changedBy: str(m.changed_by) };
    }
    case 'group.task.changed': {
      const groupId = str(m.group_id);
      const v = num(m.task_version);
      if (!groupId || v === null) return null;
      return { type: m.type, sessionId, groupId, taskVersion: v, activityId: str(m.activity_id) };
    }
    case 'group.mic.changed': {
      const groupId = str(m.group_id);
      const locked = bool(m.locked);
      const v = num(m.mic_version);
      if (!groupId || locked === null || v === null) return null;
      return { type: m.type, sessionId, groupId, locked, micVersion: v };
    }
    case 'group.hands.changed': {
      const groupId = str(m.group_id);
      const count = num(m.count);
      if (!groupId || count === null) return null;
      return { type: m.type, sessionId, groupId, count };
    }
    case 'group.present.changed': {
      const groupId = str(m.group_id);
      const requested = bool(m.requested);
      const presenting = bool(m.presenting);
      if (!groupId || requested === null || presenting === null) return null;
      return { type: m.type, sessionId, groupId, requested, presenting, body: str(m.body) };
    }
    case 'group.broadcast.changed': {
      const on = bool(m.on);
      return on === null ? null : { type: m.type, sessionId, on };
    }
    case 'group.broadcast.posted': {
      const messageId = str(m.message_id);
      const body = str(m.body);
      if (!messageId || !body) return null;
      return { type: m.type, sessionId, messageId, body, at: num(m.at) };
    }
    case 'group.visit.changed': {
      const groupId = str(m.group_id);
      const visitors = visitorsOf(m.visitors);
      if (!groupId || !visitors) return null;
      return { type: m.type, sessionId, groupId, visitors };
    }
    case 'group.invite': {
      const groupId = str(m.group_id);
      const kind = str(m.invite_kind);
      if (!groupId || !kind || !INVITES.includes(kind)) return null;
      return { type: m.type, sessionId, groupId, inviteKind: kind as InviteKind };
    }
    case 'group.submitted': {
      const groupId = str(m.group_id);
      return groupId ? { type: m.type, sessionId, groupId } : null;
    }
    case 'chat.posted': {
      const groupId = str(m.group_id);
      if (m.kind !== 'GROUP' || !groupId) return null;
      return { type: m.type, sessionId, kind: 'GROUP', groupId, seq: num(m.seq) };
    }
    default:
      return null;
  }
}

export function groupRtOf(json: unknown): GroupRt | null {
  if (!json || typeof json !== 'object') return null;
  const m = json as Raw;
  const sessionId = str(m.session_id);
  return sessionId ? parse(m, sessionId) : null;
}
