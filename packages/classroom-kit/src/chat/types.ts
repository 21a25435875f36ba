// The chat's records as the kit sees them; the app maps the server's answers
// onto these and hands the store a `ChatBackend`.

export type ChatRole = 'MAIN_TEACHER' | 'ASSISTANT' | 'STUDENT';
export type ChatKind = 'CLASS' | 'DIRECT' | 'SYSTEM' | 'GROUP';
export type ChatSystemCode = 'CHAT_OFF' | 'CHAT_ON' | 'DIRECT_OFF' | 'DIRECT_ON';
export type ChatDirectScope = 'NONE' | 'TEACHERS' | 'TEACHERS_AND_CLASSMATES';

export interface ChatPerson {
  id: string;
  fullName: string;
  gender: 'MALE' | 'FEMALE' | null;
}

export interface ChatMessageDto {
  id: string;
  seq: number;
  kind: ChatKind;
  sender: ChatPerson;
  senderRole: ChatRole;
  recipient: ChatPerson | null;
  recipientRole: ChatRole | null;
  body: string | null;
  createdAt: string;
  hidden: boolean;
  hiddenByRole: ChatRole | null;
  system: ChatSystemCode | null;
  clientMsgId: string | null;
  editedAt: string | null;
  recalled: boolean;
  groupId: string | null;
}

export interface ChatPageDto {
  messages: ChatMessageDto[];
  hasMore: boolean;
  lastSeq: number;
}

export interface ChatContact {
  person: ChatPerson;
  role: ChatRole;
  inRoom: boolean;
}

export interface ChatContactsDto {
  teachers: ChatContact[];
  classmates: ChatContact[];
}

export interface ChatPostInput {
  kind: 'CLASS' | 'DIRECT';
  recipientId: string | null;
  body: string;
  clientMsgId: string;
}

export interface ChatSessionInfo {
  chatEnabled: boolean;
  directScope: ChatDirectScope;
  directEnabled: boolean;
  chatVersion: number;
  chatSeq: number;
  muted: boolean;
  ended: boolean;
}

export const CHAT_SESSION_BEFORE_READ: ChatSessionInfo = {
  chatEnabled: true,
  directScope: 'TEACHERS',
  directEnabled: false,
  chatVersion: 0,
  chatSeq: 0,
  muted: false,
  ended: false,
};

export type ChatItemState = 'sent' | 'sending' | 'error';

export interface ChatItem {
  /** Message id, or "local:" + client id while unsent. */
  key: string;
  seq: number | null;
  kind: ChatKind | 'JOINED';
  sender: ChatPerson;
  senderRole: ChatRole;
  recipient: ChatPerson | null;
  recipientRole: ChatRole | null;
  body: string | null;
  createdAt: string;
  hidden: boolean;
  hiddenByRole: ChatRole | null;
  system: ChatSystemCode | null;
  state: ChatItemState;
  clientMsgId: string | null;
  mine: boolean;
  edited: boolean;
  recalled: boolean;
  /** Why an unsent message failed: absent = the network. */
  failure?: 'server' | 'rejected';
  rejectReason?: string;
}

export interface ChatThread {
  peer: ChatPerson;
  peerRole: ChatRole;
  items: ChatItem[];
  unread: number;
}

export interface ChatSnapshot {
  status: 'loading' | 'ready' | 'error';
  reconnecting: boolean;
  classItems: ChatItem[];
  threads: ReadonlyMap<string, ChatThread>;
  classUnread: number;
  contacts: ChatContactsDto | null;
  session: ChatSessionInfo;
  inRoom: ReadonlySet<string>;
  /** The newest incoming message that raised an unread count while the panel was closed. */
  peek: ChatItem | null;
}

export interface ChatView {
  open: boolean;
  tab: 'all' | 'dm';
  thread: string | null;
}

/** A refused or failed chat request. */
export class ChatRequestError extends Error {
  constructor(
    /** The refusal's reason; null for a network failure or a server fault. */
    readonly reason: string | null,
    /** The server answered, with an error. */
    readonly server: boolean,
  ) {
    super(reason ?? (server ? 'server error' : 'network error'));
  }
}

export interface ChatBackend {
  list(afterSeq: number, limit: number | null): Promise<ChatPageDto>;
  post(input: ChatPostInput): Promise<ChatMessageDto>;
  contacts(): Promise<ChatContactsDto>;
  edit(messageId: string, body: string): Promise<ChatMessageDto>;
  recall(messageId: string): Promise<ChatMessageDto>;
}

export interface ChatOutboxEntry {
  input: ChatPostInput;
  recipient: ChatPerson | null;
  recipientRole: ChatRole | null;
  createdAt: string;
}

export interface ChatOutbox {
  load(): ChatOutboxEntry[];
  save(entries: ChatOutboxEntry[]): void;
}

export type ChatSendTarget = { kind: 'CLASS' } | { kind: 'DIRECT'; peer: ChatPerson; role: ChatRole };

export type ChatOutcome = { ok: true } | { ok: false; reason: string | null; text?: string };
