// The chat under /__test/room/<session>/: a teacher (or anyone of the class)
// writes, hides and shows messages, switches the chat and mutes a student.

import { HttpError, optStr, str } from '../http-util';
import type { ClassSession } from '../world';
import { appendMessage, changeChatSettings, chatOf, messageView, setHidden, setMuted, type ChatKind, type DirectScope } from './chat';
import { classRoleOf, type Ports } from './common';
import type { World } from '../world';

const SCOPES = new Set(['NONE', 'TEACHERS', 'TEACHERS_AND_CLASSMATES']);
const KINDS = new Set(['CLASS', 'DIRECT', 'GROUP']);

function optBool(v: unknown, name: string): boolean | undefined {
  if (v === undefined) return undefined;
  if (typeof v !== 'boolean') throw new HttpError(400, `${name} must be true or false`);
  return v;
}

function memberOfSession(world: World, s: ClassSession, id: string): void {
  if (!world.staffOf(s.id).has(id) && !world.studentsOf(s.id).has(id)) throw new HttpError(400, `${id} is not of the class`);
}

/** Answers the action's result, or undefined when it is no chat action. */
export function handleChatControl(c: Pick<Ports, 'rt'> & { world: World; now: number }, s: ClassSession, action: string | undefined, method: string, body: Record<string, unknown>): unknown {
  const { world, now } = c;
  const teacher = () => world.subjectOfSession(s.id)?.teacherIds[0] ?? '';
  if (action !== 'chat' && method !== 'POST') return undefined;
  switch (action) {
    case 'chat': {
      if (method !== 'GET') return undefined;
      const st = chatOf(s);
      return { seq: st.seq, chatEnabled: st.chatEnabled, directEnabled: st.directEnabled, directScope: st.directScope, chatVersion: st.version, muted: [...st.muted], messages: st.messages.map((m) => messageView(world, m, true)) };
    }
    case 'chat-post': {
      const from = optStr(body.from, 'from') ?? teacher();
      memberOfSession(world, s, from);
      const kind = optStr(body.kind, 'kind') ?? 'CLASS';
      if (!KINDS.has(kind)) throw new HttpError(400, 'kind must be CLASS, DIRECT or GROUP');
      const to = kind === 'DIRECT' ? str(body.to, 'to') : null;
      if (to) memberOfSession(world, s, to);
      const toAccount = to ? world.accounts.get(to) : undefined;
      const m = appendMessage(c, world, s, now, {
        kind: kind as ChatKind,
        senderId: from,
        senderRole: classRoleOf(world.accounts.get(from)!),
        recipientId: to,
        recipientRole: toAccount ? classRoleOf(toAccount) : null,
        body: str(body.body, 'body'),
        clientMsgId: optStr(body.clientMsgId, 'clientMsgId') ?? null,
        groupId: kind === 'GROUP' ? str(body.groupId, 'groupId') : null,
      });
      return messageView(world, m, true);
    }
    case 'chat-hide': {
      const m = setHidden(c, s, str(body.messageId, 'messageId'), optBool(body.hidden, 'hidden') ?? true);
      if (!m) throw new HttpError(404, 'no such message');
      return messageView(world, m, true);
    }
    case 'chat-settings': {
      const directScope = optStr(body.directScope, 'directScope');
      if (directScope !== undefined && !SCOPES.has(directScope)) throw new HttpError(400, 'directScope must be NONE, TEACHERS or TEACHERS_AND_CLASSMATES');
      const st = changeChatSettings(c, world, s, now, {
        chatEnabled: optBool(body.chatEnabled, 'chatEnabled'),
        directEnabled: optBool(body.directEnabled, 'directEnabled'),
        directScope: directScope as DirectScope | undefined,
      }, teacher());
      return { chatEnabled: st.chatEnabled, directEnabled: st.directEnabled, directScope: st.directScope, chatVersion: st.version };
    }
    case 'chat-mute': {
      const accountId = str(body.accountId, 'accountId');
      if (!world.studentsOf(s.id).has(accountId)) throw new HttpError(400, 'accountId must be a student of the class');
      const st = setMuted(c, s, accountId, optBool(body.muted, 'muted') ?? true);
      return { muted: [...st.muted], chatVersion: st.version };
    }
    default:
      return undefined;
  }
}
