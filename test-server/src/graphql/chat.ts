// The lesson's chat: one sequence per session shared by class, direct,
// system and group messages, pages of at most 200, posts made idempotent by
// the sender's client id, the rate limit and the refusals of the backend,
// the edit window, hiding and recalling with their notices, contacts and
// the chat settings with their growing version.

import { normalizeCompose } from '../../../packages/classroom-kit/src/chat/compose';
import type { RtHub } from '../rt/hub';
import type { ClassSession, World } from '../world';
import { classRoleOf, inClass, iso, type ClassRole, type InClass, type Ports, type Root } from './common';
import { refusal, type GqlContext } from './endpoint';
import { personView } from './views';
import { groupChatRefusalOf } from './groups/chat-rules';

export const CHAT_PAGE_MAX = 200;
export const CHAT_BODY_MAX = 500;
export const CHAT_RATE_COUNT = 5;
export const CHAT_RATE_WINDOW_MS = 10_000;
export const CHAT_EDIT_WINDOW_MS = 15 * 60_000;

export type ChatKind = 'CLASS' | 'DIRECT' | 'SYSTEM' | 'GROUP';
export type DirectScope = 'NONE' | 'TEACHERS' | 'TEACHERS_AND_CLASSMATES';

export interface ChatMsg {
  id: string;
  seq: number;
  kind: ChatKind;
  senderId: string;
  senderRole: ClassRole;
  recipientId: string | null;
  recipientRole: ClassRole | null;
  body: string;
  createdAt: number;
  hidden: boolean;
  hiddenByRole: ClassRole | null;
  system: string | null;
  clientMsgId: string | null;
  editedAt: number | null;
  recalled: boolean;
  groupId: string | null;
}

export interface ChatState {
  seq: number;
  messages: ChatMsg[];
  chatEnabled: boolean;
  directScope: DirectScope;
  directEnabled: boolean;
  version: number;
  muted: Set<string>;
  posts: Map<string, number[]>;
}

const states = new WeakMap<ClassSession, ChatState>();

export function chatOf(s: ClassSession): ChatState {
  let c = states.get(s);
  if (!c) {
    c = { seq: 0, messages: [], chatEnabled: true, directScope: 'TEACHERS', directEnabled: true, version: 1, muted: new Set(), posts: new Map() };
    states.set(s, c);
  }
  return c;
}

/** The chat fields of the session as the viewer reads it. */
export function chatSessionFields(s: ClassSession, viewerId: string, student: boolean) {
  const c = chatOf(s);
  return {
    chatEnabled: c.chatEnabled,
    directScope: c.directScope,
    directEnabled: c.directEnabled,
    chatVersion: c.version,
    chatSeq: c.seq,
    myChat: student ? (c.muted.has(viewerId) ? 'MUTED' : 'OK') : null,
  };
}

/** The highest seq of one group's messages. */
export function groupChatLastSeq(s: ClassSession, groupId: string): number {
  return chatOf(s).messages.filter((m) => m.groupId === groupId).reduce((n, m) => Math.max(n, m.seq), 0);
}

export function messageView(world: World, m: ChatMsg, forStaff: boolean) {
  const person = (id: string) => {
    const p = personView(world, id);
    return { id: p.id, fullName: p.fullName, gender: p.gender };
  };
  const shown = !m.recalled && (!m.hidden || forStaff);
  return {
    id: m.id,
    seq: m.seq,
    kind: m.kind,
    sender: person(m.senderId),
    senderRole: m.senderRole,
    recipient: m.recipientId ? person(m.recipientId) : null,
    recipientRole: m.recipientRole,
    body: shown ? m.body : null,
    createdAt: iso(m.createdAt),
    hidden: m.hidden,
    hiddenByRole: m.hiddenByRole,
    system: m.system,
    clientMsgId: m.clientMsgId,
    editedAt: m.editedAt === null ? null : iso(m.editedAt),
    recalled: m.recalled,
    groupId: m.groupId,
  };
}

function visibleTo(m: ChatMsg, viewerId: string, staff: boolean, groupId: string | null): boolean {
  if (groupId !== null) return m.kind === 'GROUP' && m.groupId === groupId;
  if (m.kind === 'GROUP') return false;
  if (m.kind === 'DIRECT') return staff || m.senderId === viewerId || m.recipientId === viewerId;
  return true;
}

/** Who hears of a message: the session, or the two ends of a direct thread. */
function fanOut(rt: RtHub, s: ClassSession, m: ChatMsg, type: string, fields: Record<string, unknown>): void {
  const base = { session_id: s.id, kind: m.kind, ...(m.groupId ? { group_id: m.groupId } : {}), ...fields };
  if (m.kind !== 'DIRECT') {
    rt.notifySession(s.id, type, base);
    return;
  }
  for (const id of new Set([m.senderId, m.recipientId!])) rt.emit({ account: id }, type, base);
}

export interface NewMessage {
  kind: ChatKind;
  senderId: string;
  senderRole: ClassRole;
  recipientId?: string | null;
  recipientRole?: ClassRole | null;
  body: string;
  clientMsgId?: string | null;
  groupId?: string | null;
  system?: string | null;
}

/** Appends a message under the next seq and tells those who may read it. */
export function appendMessage(ports: Pick<Ports, 'rt'>, world: World, s: ClassSession, now: number, n: NewMessage): ChatMsg {
  const c = chatOf(s);
  c.seq += 1;
  const m: ChatMsg = {
    id: `msg-${s.id}-${c.seq}`,
    seq: c.seq,
    kind: n.kind,
    senderId: n.senderId,
    senderRole: n.senderRole,
    recipientId: n.recipientId ?? null,
    recipientRole: n.recipientRole ?? null,
    body: n.body,
    createdAt: now,
    hidden: false,
    hiddenByRole: null,
    system: n.system ?? null,
    clientMsgId: n.clientMsgId ?? null,
    editedAt: null,
    recalled: false,
    groupId: n.groupId ?? null,
  };
  c.messages.push(m);
  fanOut(ports.rt, s, m, 'chat.posted', { seq: m.seq, message: messageView(world, m, false) });
  return m;
}

export function setHidden(ports: Pick<Ports, 'rt'>, s: ClassSession, messageId: string, hidden: boolean, byRole: ClassRole = 'MAIN_TEACHER'): ChatMsg | null {
  const m = chatOf(s).messages.find((x) => x.id === messageId);
  if (!m) return null;
  m.hidden = hidden;
  m.hiddenByRole = hidden ? byRole : null;
  fanOut(ports.rt, s, m, 'chat.hidden', { message_id: m.id, hidden, seq: m.seq });
  return m;
}

const ended = (s: ClassSession) => s.status === 'ENDED';

function openForStudent(ctx: GqlContext, sessionId: unknown): InClass {
  const c = inClass(ctx, sessionId);
  if (ended(c.session)) throw refusal('FORBIDDEN', 'Buổi học đã kết thúc', { reason: 'SESSION_ENDED' });
  if (!c.staff && !ctx.world.inRoom(c.session.id, c.viewer.id)) throw refusal('FORBIDDEN', 'Bạn chưa vào lớp', { reason: 'NOT_IN_ROOM' });
  return c;
}

function checkBody(raw: unknown): string {
  const body = String(raw ?? '').trim();
  if (!body) throw refusal('BAD_REQUEST', 'Tin nhắn trống');
  if (Array.from(body).length > CHAT_BODY_MAX) throw refusal('BAD_REQUEST', 'Tin dài quá 500 ký tự', { reason: 'BODY_TOO_LONG' });
  const n = normalizeCompose(body);
  if (n.emojiRemoved) throw refusal('BAD_REQUEST', 'Chỉ dùng 6 emoji của lớp', { reason: 'EMOJI_NOT_ALLOWED' });
  return body;
}

function ownChangeable(c: InClass, messageId: unknown, now: number): ChatMsg {
  const m = chatOf(c.session).messages.find((x) => x.id === String(messageId));
  if (!m || !visibleTo(m, c.viewer.id, c.staff, m.groupId)) throw refusal('NOT_FOUND', 'Không có tin này', { reason: 'NOT_FOUND' });
  if (m.senderId !== c.viewer.id || m.recalled || m.hidden || now - m.createdAt > CHAT_EDIT_WINDOW_MS) {
    throw refusal('FORBIDDEN', 'Tin này không sửa được nữa', { reason: 'NOT_EDITABLE' });
  }
  return m;
}

export function chatRoot(ports: Ports): Root {
  return {
    chatMessages({ sessionId, afterSeq, limit, groupId }, ctx) {
      const c = inClass(ctx, sessionId);
      const st = chatOf(c.session);
      const after = typeof afterSeq === 'number' ? afterSeq : 0;
      const max = Math.max(1, Math.min(CHAT_PAGE_MAX, typeof limit === 'number' ? limit : CHAT_PAGE_MAX));
      const group = typeof groupId === 'string' ? groupId : null;
      const visible = st.messages.filter((m) => m.seq > after && visibleTo(m, c.viewer.id, c.staff, group));
      return { messages: visible.slice(0, max).map((m) => messageView(ctx.world, m, c.staff)), hasMore: visible.length > max, lastSeq: st.seq };
    },

    chatContacts({ sessionId }, ctx) {
      const c = inClass(ctx, sessionId);
      const contact = (id: string) => {
        const a = ctx.world.accounts.get(id);
        const p = personView(ctx.world, id);
        return { account: p, role: a ? classRoleOf(a) : 'STUDENT', inRoom: !!ctx.world.inRoom(c.session.id, id) };
      };
      const teachers = [...ctx.world.staffOf(c.session.id)].map(contact);
      const classmates = [...ctx.world.studentsOf(c.session.id)].filter((id) => id !== c.viewer.id).map(contact);
      return { teachers, classmates };
    },

    postChatMessage({ sessionId, kind, recipientId, body, clientMsgId, groupId }, ctx) {
      const c = openForStudent(ctx, sessionId);
      const s = c.session;
      const st = chatOf(s);
      const clientId = String(clientMsgId);
      const earlier = st.messages.find((m) => m.senderId === c.viewer.id && m.clientMsgId === clientId);
      if (earlier) return messageView(ctx.world, earlier, c.staff);
      const text = checkBody(body);
      const role = classRoleOf(c.viewer);
      if (!c.staff && st.muted.has(c.viewer.id)) throw refusal('FORBIDDEN', 'Giáo viên đã tắt chat của bạn', { reason: 'CHAT_MUTED' });
      let recipient: { id: string; role: ClassRole } | null = null;
      if (kind === 'CLASS') {
        if (!c.staff && !st.chatEnabled) throw refusal('FORBIDDEN', 'Giáo viên đang tắt chat cả lớp', { reason: 'CHAT_OFF' });
      } else if (kind === 'DIRECT') {
        const to = ctx.world.accounts.get(String(recipientId ?? ''));
        const staffTo = !!to && ctx.world.staffOf(s.id).has(to.id);
        const mateTo = !!to && ctx.world.studentsOf(s.id).has(to.id) && to.id !== c.viewer.id;
        if (!to || (!staffTo && !mateTo)) throw refusal('NOT_FOUND', 'Không có người nhận này', { reason: 'NOT_FOUND' });
        if (!c.staff) {
          const off = !st.directEnabled || st.directScope === 'NONE' || (mateTo && st.directScope !== 'TEACHERS_AND_CLASSMATES');
          if (off) throw refusal('FORBIDDEN', 'Giáo viên đang tắt nhắn riêng', { reason: 'DIRECT_OFF' });
        }
        recipient = { id: to.id, role: classRoleOf(to) };
      } else if (kind === 'GROUP') {
        if (typeof groupId !== 'string' || !groupId) throw refusal('BAD_REQUEST', 'Thiếu nhóm');
        const refused = c.staff ? null : groupChatRefusalOf(ctx.world, s.id, c.viewer.id, groupId);
        if (refused) throw refusal('FORBIDDEN', 'Bạn chưa nhắn được cho nhóm này', { reason: refused });
      } else throw refusal('BAD_REQUEST', 'Không gửi được loại tin này');
      const recent = (st.posts.get(c.viewer.id) ?? []).filter((t) => ctx.now - t < CHAT_RATE_WINDOW_MS);
      if (!c.staff && recent.length >= CHAT_RATE_COUNT) throw refusal('RATE_LIMITED', 'Bạn gửi hơi nhanh', { reason: 'CHAT_RATE' });
      st.posts.set(c.viewer.id, [...recent, ctx.now]);
      const m = appendMessage(ports, ctx.world, s, ctx.now, {
        kind: kind as ChatKind,
        senderId: c.viewer.id,
        senderRole: role,
        recipientId: recipient?.id ?? null,
        recipientRole: recipient?.role ?? null,
        body: text,
        clientMsgId: clientId,
        groupId: kind === 'GROUP' ? String(groupId) : null,
      });
      return messageView(ctx.world, m, c.staff);
    },

    editChatMessage({ sessionId, messageId, body }, ctx) {
      const c = openForStudent(ctx, sessionId);
      const m = ownChangeable(c, messageId, ctx.now);
      m.body = checkBody(body);
      m.editedAt = ctx.now;
      fanOut(ports.rt, c.session, m, 'chat.edited', { message_id: m.id, seq: m.seq });
      return messageView(ctx.world, m, c.staff);
    },

    recallChatMessage({ sessionId, messageId }, ctx) {
      const c = openForStudent(ctx, sessionId);
      const m = ownChangeable(c, messageId, ctx.now);
      m.recalled = true;
      fanOut(ports.rt, c.session, m, 'chat.recalled', { message_id: m.id, seq: m.seq });
      return messageView(ctx.world, m, c.staff);
    },
  };
}

const SYSTEM_CODES = { chatEnabled: ['CHAT_OFF', 'CHAT_ON'], directEnabled: ['DIRECT_OFF', 'DIRECT_ON'] } as const;

/** A teacher switches class chat, private messages or their scope: a system line, a new version. */
export function changeChatSettings(
  ports: Pick<Ports, 'rt'>,
  world: World,
  s: ClassSession,
  now: number,
  change: { chatEnabled?: boolean; directEnabled?: boolean; directScope?: DirectScope },
  teacherId: string,
): ChatState {
  const st = chatOf(s);
  for (const key of ['chatEnabled', 'directEnabled'] as const) {
    const next = change[key];
    if (next === undefined || next === st[key]) continue;
    st[key] = next;
    appendMessage(ports, world, s, now, { kind: 'SYSTEM', senderId: teacherId, senderRole: 'MAIN_TEACHER', body: '', system: SYSTEM_CODES[key][next ? 1 : 0] });
  }
  if (change.directScope) st.directScope = change.directScope;
  st.version += 1;
  ports.rt.notifySession(s.id, 'chat.settings.changed');
  return st;
}

export function setMuted(ports: Pick<Ports, 'rt'>, s: ClassSession, accountId: string, muted: boolean): ChatState {
  const st = chatOf(s);
  if (muted) st.muted.add(accountId);
  else st.muted.delete(accountId);
  st.version += 1;
  ports.rt.notifySession(s.id, 'chat.settings.changed');
  return st;
}
