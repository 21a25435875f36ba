// A message body pushed over the realtime channel, checked before the store
// inserts it: anything unexpected is fetched instead.
import type { ChatKind, ChatMessageDto, ChatPerson, ChatRole } from './types';

const KINDS = new Set<ChatKind>(['CLASS', 'DIRECT', 'SYSTEM', 'GROUP']);
const ROLES = new Set<ChatRole>(['MAIN_TEACHER', 'ASSISTANT', 'STUDENT']);

const s = (v: unknown): string | null => (typeof v === 'string' ? v : null);

function person(v: unknown): ChatPerson | null {
  const p = v as Record<string, unknown> | null;
  if (!p || typeof p !== 'object' || !s(p.id) || typeof p.fullName !== 'string') return null;
  return { id: p.id as string, fullName: p.fullName, gender: p.gender === 'MALE' || p.gender === 'FEMALE' ? p.gender : null };
}

export function chatMessageOfRt(v: unknown): ChatMessageDto | null {
  const m = v as Record<string, unknown> | null;
  if (!m || typeof m !== 'object') return null;
  const sender = person(m.sender);
  if (!s(m.id) || !Number.isInteger(m.seq) || !KINDS.has(m.kind as ChatKind) || !ROLES.has(m.senderRole as ChatRole) || !sender || !s(m.createdAt)) return null;
  return {
    id: m.id as string,
    seq: m.seq as number,
    kind: m.kind as ChatKind,
    sender,
    senderRole: m.senderRole as ChatRole,
    recipient: person(m.recipient),
    recipientRole: ROLES.has(m.recipientRole as ChatRole) ? (m.recipientRole as ChatRole) : null,
    body: s(m.body),
    createdAt: m.createdAt as string,
    hidden: m.hidden === true,
    hiddenByRole: ROLES.has(m.hiddenByRole as ChatRole) ? (m.hiddenByRole as ChatRole) : null,
    system: (s(m.system) as ChatMessageDto['system']) ?? null,
    clientMsgId: s(m.clientMsgId),
    editedAt: s(m.editedAt),
    recalled: m.recalled === true,
    groupId: s(m.groupId),
  };
}
