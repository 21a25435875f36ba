// The chat store's backend over GraphQL: the class chat of a session, or the
// chat of one group of it. Nothing is cached; every failure becomes a
// ChatRequestError the store understands.
import type { ApolloClient } from '@apollo/client';
import { CHAT_CONTACTS, CHAT_MESSAGES, EDIT_CHAT_MESSAGE, POST_CHAT_MESSAGE, RECALL_CHAT_MESSAGE } from '../../api';
import { ChatRequestError, type ChatBackend, type ChatContact, type ChatMessageDto, type ChatPageDto, type ChatSessionInfo } from '@moravine/classroom-kit/chat/types';
import { classifyError, EmptyResultError, errorReason } from '../errors';

function requestError(e: unknown): ChatRequestError {
  const reason = errorReason(e);
  if (reason) return new ChatRequestError(reason, true);
  const kind = classifyError(e);
  if (kind.kind === 'graphql') return new ChatRequestError(kind.code, true);
  return new ChatRequestError(null, kind.kind === 'server');
}

async function call<T>(run: () => Promise<T | null | undefined>): Promise<T> {
  let out: T | null | undefined;
  try {
    out = await run();
  } catch (e) {
    throw requestError(e);
  }
  if (out === null || out === undefined) throw requestError(new EmptyResultError());
  return out;
}

type Person = { id: string; fullName: string; gender?: 'MALE' | 'FEMALE' | null };
type Raw = Omit<ChatMessageDto, 'sender' | 'recipient' | 'editedAt' | 'groupId'> & {
  sender: Person;
  recipient?: Person | null;
  editedAt?: string | null;
  groupId?: string | null;
};

const person = (p: Person) => ({ id: p.id, fullName: p.fullName, gender: p.gender ?? null });

export function messageOf(m: Raw): ChatMessageDto {
  return {
    ...m,
    sender: person(m.sender),
    recipient: m.recipient ? person(m.recipient) : null,
    editedAt: m.editedAt ?? null,
    groupId: m.groupId ?? null,
  };
}

export function chatBackend(client: ApolloClient, sessionId: string, groupId: string | null = null): ChatBackend {
  const contactOf = (c: { account: Person; role: ChatContact['role']; inRoom: boolean }): ChatContact => ({ person: person(c.account), role: c.role, inRoom: c.inRoom });
  return {
    list: (afterSeq, limit) =>
      call(async () => {
        const r = await client.query({ query: CHAT_MESSAGES, variables: { sessionId, afterSeq, limit, groupId }, fetchPolicy: 'no-cache' });
        const page = r.data?.chatMessages;
        return page ? ({ messages: page.messages.map((m) => messageOf(m as Raw)), hasMore: page.hasMore, lastSeq: page.lastSeq } satisfies ChatPageDto) : null;
      }),
    post: (input) =>
      call(async () => {
        const kind = groupId ? 'GROUP' : input.kind;
        const r = await client.mutate({
          mutation: POST_CHAT_MESSAGE,
          variables: { sessionId, kind, recipientId: input.recipientId, body: input.body, clientMsgId: input.clientMsgId, groupId },
          fetchPolicy: 'no-cache',
        });
        return r.data?.postChatMessage ? messageOf(r.data.postChatMessage as Raw) : null;
      }),
    contacts: () =>
      groupId
        ? Promise.resolve({ teachers: [], classmates: [] })
        : call(async () => {
            const r = await client.query({ query: CHAT_CONTACTS, variables: { sessionId }, fetchPolicy: 'no-cache' });
            const c = r.data?.chatContacts;
            return c ? { teachers: c.teachers.map(contactOf), classmates: c.classmates.map(contactOf) } : null;
          }),
    edit: (messageId, body) =>
      call(async () => {
        const r = await client.mutate({ mutation: EDIT_CHAT_MESSAGE, variables: { sessionId, messageId, body }, fetchPolicy: 'no-cache' });
        return r.data?.editChatMessage ? messageOf(r.data.editChatMessage as Raw) : null;
      }),
    recall: (messageId) =>
      call(async () => {
        const r = await client.mutate({ mutation: RECALL_CHAT_MESSAGE, variables: { sessionId, messageId }, fetchPolicy: 'no-cache' });
        return r.data?.recallChatMessage ? messageOf(r.data.recallChatMessage as Raw) : null;
      }),
  };
}

export interface ChatSessionFields {
  chatEnabled: boolean;
  directScope: ChatSessionInfo['directScope'];
  directEnabled: boolean;
  chatVersion: number;
  chatSeq: number;
  myChat?: 'MUTED' | 'OK' | null;
  status: string;
}

/** The chat part of a session read. */
export function chatSessionOf(s: ChatSessionFields): ChatSessionInfo {
  return {
    chatEnabled: s.chatEnabled,
    directScope: s.directScope,
    directEnabled: s.directEnabled,
    chatVersion: s.chatVersion,
    chatSeq: s.chatSeq,
    muted: s.myChat === 'MUTED',
    ended: s.status === 'ENDED',
  };
}
