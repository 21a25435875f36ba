// One lesson entry's chat: a cursor over the session's chat sequence, pushed
// and pulled messages merged by id and client id, optimistic sends, unread
// counts on this device and the outbox of unsent messages.
import { clock } from '../logic/time';
import { SendTimes } from './compose';
import { newClientId } from './outbox';
import { chatMessageOfRt } from './push';
import { chatPanelOf } from './hooks';
import { studentBadge, studentCanDirect } from './rules';
import {
  CHAT_SESSION_BEFORE_READ,
  ChatRequestError,
  type ChatBackend,
  type ChatContactsDto,
  type ChatItem,
  type ChatMessageDto,
  type ChatOutbox,
  type ChatOutboxEntry,
  type ChatOutcome,
  type ChatPerson,
  type ChatRole,
  type ChatSendTarget,
  type ChatSessionInfo,
  type ChatSnapshot,
  type ChatThread,
  type ChatView,
} from './types';

export const RETRY_MAX_MS = 10_000;
export const JOINED_KEY = 'joined';
const STOP_REASONS = new Set(['SESSION_ENDED', 'NOT_IN_ROOM']);

/** 2, 4, 8, then every 10 s. */
export const chatRetryMs = (attempt: number): number => Math.min(RETRY_MAX_MS, 2_000 * 2 ** attempt);

export interface ChatStoreOptions {
  me: ChatPerson;
  role: ChatRole;
  /** When the student entered (ISO); null for group stores. */
  joinedAt: string | null;
  outbox: ChatOutbox | null;
  rtSpreadMs: number;
  retryMs?: (attempt: number) => number;
  newId?: () => string;
  random?: () => number;
  /** Formats the "you joined at" mark. */
  joinedText?: (hhmm: string) => string;
}

export interface ChatRt {
  type: string;
  [field: string]: unknown;
}

interface MutableThread {
  peer: ChatPerson;
  peerRole: ChatRole;
  items: ChatItem[];
  unread: number;
}

const toError = (e: unknown): ChatRequestError => (e instanceof ChatRequestError ? e : new ChatRequestError(null, false));

function sameSession(a: ChatSessionInfo, b: ChatSessionInfo): boolean {
  return (Object.keys(a) as (keyof ChatSessionInfo)[]).every((k) => a[k] === b[k]);
}

/** Sent items in seq order, unsent ones last. */
function insertBySeq(items: ChatItem[], item: ChatItem): void {
  let i = items.length;
  while (i > 0 && (items[i - 1]!.seq === null || items[i - 1]!.seq! > item.seq!)) i -= 1;
  items.splice(i, 0, item);
}

export class ChatStore {
  readonly sends = new SendTimes();
  private readonly o: Required<Omit<ChatStoreOptions, 'outbox' | 'joinedText'>> & Pick<ChatStoreOptions, 'outbox' | 'joinedText'>;
  private listeners = new Set<() => void>();
  private running = false;
  private cursor = 0;
  private entering = true;
  private pulling: Promise<void> | null = null;
  private again = false;
  private resetWanted = false;
  private halted = false;
  private attempt = 0;
  private retryTimer: ReturnType<typeof setTimeout> | null = null;
  private spreadTimer: ReturnType<typeof setTimeout> | null = null;
  private wantedSeq = 0;
  private inFlight = 0;
  private flightWaiters: (() => void)[] = [];
  private seen = new Set<string>();
  private status: ChatSnapshot['status'] = 'loading';
  private reconnecting = false;
  private classItems: ChatItem[] = [];
  private threads = new Map<string, MutableThread>();
  private classUnread = 0;
  private contacts: ChatContactsDto | null = null;
  private contactsLoading = false;
  private session: ChatSessionInfo = CHAT_SESSION_BEFORE_READ;
  private inRoom: ReadonlySet<string> = new Set();
  private view: ChatView = { open: false, tab: 'all', thread: null };
  private outboxEntries = new Map<string, ChatOutboxEntry>();
  private peek: ChatItem | null = null;
  private snapshot: ChatSnapshot | null = null;

  constructor(
    private readonly backend: ChatBackend,
    options: ChatStoreOptions,
  ) {
    this.o = { retryMs: chatRetryMs, newId: newClientId, random: Math.random, ...options };
  }

  // ---- reading ----

  subscribe = (fn: () => void): (() => void) => {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  };

  getSnapshot = (): ChatSnapshot => {
    if (!this.snapshot) {
      const threads = new Map<string, ChatThread>();
      for (const [id, t] of this.threads) threads.set(id, { ...t, items: [...t.items] });
      this.snapshot = {
        status: this.status,
        reconnecting: this.reconnecting,
        classItems: [...this.classItems],
        threads,
        classUnread: this.classUnread,
        contacts: this.contacts,
        session: this.session,
        inRoom: this.inRoom,
        peek: this.peek,
      };
    }
    return this.snapshot;
  };

  badge(): number {
    return studentBadge(this.getSnapshot());
  }

  /** The student may write privately to this person now (a staff tile's menu asks). */
  canDm(id: string): boolean {
    const snap = this.getSnapshot();
    const contact = [...(snap.contacts?.teachers ?? []), ...(snap.contacts?.classmates ?? [])].find((c) => c.person.id === id);
    return !!contact && studentCanDirect(snap, id, contact.role);
  }

  /** Opens the panel on the private thread with this person. */
  openDm(id: string): void {
    chatPanelOf(this).openChat({ tab: 'dm', thread: id });
  }

  /** Edit and recall are offered while the session is open. */
  canChange(): boolean {
    return !this.session.ended;
  }

  private changed(): void {
    this.snapshot = null;
    for (const fn of [...this.listeners]) fn();
  }

  // ---- life ----

  start(info?: ChatSessionInfo): void {
    if (info) this.setSession(info);
    if (this.running) return;
    this.running = true;
    this.restoreOutbox();
    this.changed();
    void this.pull();
    void this.loadContacts();
  }

  stop(): void {
    this.running = false;
    if (this.retryTimer) clearTimeout(this.retryTimer);
    if (this.spreadTimer) clearTimeout(this.spreadTimer);
    this.retryTimer = this.spreadTimer = null;
    this.listeners.clear();
  }

  /** The retry of the error state, and the repair after a message was shown again. */
  reload(): void {
    this.halted = false;
    if (this.status === 'error') {
      this.status = 'loading';
      this.changed();
    }
    void this.pull();
  }

  setSession(info: ChatSessionInfo): void {
    if (info.chatVersion < this.session.chatVersion && !info.ended) return;
    if (!sameSession(info, this.session)) {
      this.session = info;
      this.changed();
    }
    if (this.running && info.chatSeq > this.cursor) void this.pull();
  }

  setPresence(ids: readonly string[]): void {
    const next = new Set(ids);
    if (next.size === this.inRoom.size && ids.every((id) => this.inRoom.has(id))) return;
    this.inRoom = next;
    this.changed();
  }

  setView(view: ChatView): void {
    this.view = view;
    let dirty = false;
    if (view.open) {
      if (this.peek) {
        this.peek = null;
        dirty = true;
      }
      if (view.tab === 'all' && this.classUnread) {
        this.classUnread = 0;
        dirty = true;
      }
      const t = view.tab === 'dm' && view.thread ? this.threads.get(view.thread) : undefined;
      if (t?.unread) {
        t.unread = 0;
        dirty = true;
      }
      if (view.tab === 'dm' && !this.contacts) void this.loadContacts();
    }
    if (dirty) this.changed();
  }

  // ---- pulling ----

  private pull(): Promise<void> {
    if (this.pulling) {
      this.again = true;
      return this.pulling;
    }
    this.pulling = (async () => {
      try {
        do {
          this.again = false;
          if (this.resetWanted) this.resetLogs();
          await this.pullPages();
        } while (this.again && this.running && !this.halted);
      } finally {
        this.pulling = null;
      }
    })();
    return this.pulling;
  }

  private async pullPages(): Promise<void> {
    while (this.running && !this.halted) {
      let page;
      try {
        page = await this.backend.list(this.cursor, null);
      } catch (e) {
        this.pullFailed(toError(e));
        return;
      }
      if (!this.running) return;
      this.attempt = 0;
      if (this.retryTimer) clearTimeout(this.retryTimer);
      this.retryTimer = null;
      this.absorb(page.messages);
      const last = page.messages.at(-1)?.seq;
      const more = page.hasMore && last !== undefined;
      this.cursor = more ? Math.max(this.cursor, last) : Math.max(this.cursor, page.lastSeq, last ?? 0);
      this.status = 'ready';
      this.reconnecting = false;
      if (!more) this.entering = false;
      this.changed();
      if (!more) return;
    }
  }

  private pullFailed(e: ChatRequestError): void {
    if (e.reason && STOP_REASONS.has(e.reason)) {
      this.halted = true;
      if (this.status === 'loading') this.status = 'error';
      if (e.reason === 'SESSION_ENDED') this.session = { ...this.session, ended: true };
    } else if (this.status !== 'ready') {
      this.status = 'error';
    } else {
      this.reconnecting = true;
      if (!this.retryTimer) {
        this.retryTimer = setTimeout(() => {
          this.retryTimer = null;
          void this.pull();
        }, this.o.retryMs(this.attempt));
        this.attempt += 1;
      }
    }
    this.changed();
  }

  /** Before a reload from the start: sent messages go, unsent ones, peers and counts stay. */
  private resetLogs(): void {
    this.resetWanted = false;
    this.cursor = 0;
    this.classItems = this.classItems.filter((i) => i.state !== 'sent' && i.kind !== 'JOINED');
    for (const t of this.threads.values()) t.items = t.items.filter((i) => i.state !== 'sent');
  }

  private findItem(id: string): { list: ChatItem[]; index: number } | null {
    let index = this.classItems.findIndex((i) => i.key === id);
    if (index >= 0) return { list: this.classItems, index };
    for (const t of this.threads.values()) {
      index = t.items.findIndex((i) => i.key === id);
      if (index >= 0) return { list: t.items, index };
    }
    return null;
  }

  private removeLocal(clientMsgId: string): void {
    const found = this.findItem(`local:${clientMsgId}`);
    if (found) found.list.splice(found.index, 1);
    this.outboxEntries.delete(clientMsgId);
  }

  private itemOf(m: ChatMessageDto): ChatItem {
    return {
      key: m.id,
      seq: m.seq,
      kind: m.kind,
      sender: m.sender,
      senderRole: m.senderRole,
      recipient: m.recipient,
      recipientRole: m.recipientRole,
      body: m.hidden || m.recalled ? null : m.body,
      createdAt: m.createdAt,
      hidden: m.hidden,
      hiddenByRole: m.hiddenByRole,
      system: m.system,
      state: 'sent',
      clientMsgId: m.clientMsgId,
      mine: m.sender.id === this.o.me.id,
      edited: !!m.editedAt,
      recalled: m.recalled,
    };
  }

  private thread(peer: ChatPerson, role: ChatRole): MutableThread {
    let t = this.threads.get(peer.id);
    if (!t) {
      t = { peer, peerRole: role, items: [], unread: 0 };
      this.threads.set(peer.id, t);
    }
    return t;
  }

  /** A batch in ascending seq. */
  private absorb(messages: readonly ChatMessageDto[]): void {
    let unsentChanged = false;
    for (const m of messages) {
      if (this.findItem(m.id)) continue;
      const fresh = !this.seen.has(m.id) && !this.entering;
      this.seen.add(m.id);
      if (m.clientMsgId && this.outboxEntries.has(m.clientMsgId)) unsentChanged = true;
      if (m.clientMsgId) this.removeLocal(m.clientMsgId);
      const item = this.itemOf(m);
      const counts = !item.mine && fresh && !m.hidden && !m.recalled;
      if (m.kind === 'DIRECT') {
        const other = item.mine ? m.recipient : m.sender;
        const role = item.mine ? m.recipientRole : m.senderRole;
        if (!other || !role) continue;
        const t = this.thread(other, role);
        insertBySeq(t.items, item);
        const shown = this.view.open && this.view.tab === 'dm' && this.view.thread === other.id;
        if (counts && !shown) {
          t.unread += 1;
          if (!this.view.open) this.peek = item;
        }
      } else {
        insertBySeq(this.classItems, item);
        const shown = this.view.open && this.view.tab === 'all';
        if (counts && (m.kind === 'CLASS' || m.kind === 'GROUP') && !shown) {
          this.classUnread += 1;
          if (!this.view.open) this.peek = item;
        }
      }
    }
    if (unsentChanged) this.saveOutbox();
    this.placeJoinedMark();
  }

  private placeJoinedMark(): void {
    const at = this.classItems.findIndex((i) => i.kind === 'JOINED');
    if (at >= 0) this.classItems.splice(at, 1);
    const joinedAt = this.o.joinedAt;
    if (this.o.role !== 'STUDENT' || !joinedAt) return;
    const joined = Date.parse(joinedAt);
    let after = -1;
    this.classItems.forEach((i, n) => {
      if (i.state === 'sent' && Date.parse(i.createdAt) <= joined) after = n;
    });
    if (after < 0) return;
    const hhmm = clock(joined);
    this.classItems.splice(after + 1, 0, {
      key: JOINED_KEY, seq: null, kind: 'JOINED', sender: this.o.me, senderRole: this.o.role, recipient: null, recipientRole: null,
      body: this.o.joinedText ? this.o.joinedText(hhmm) : hhmm, createdAt: joinedAt, hidden: false, hiddenByRole: null, system: null,
      state: 'sent', clientMsgId: null, mine: false, edited: false, recalled: false,
    });
  }

  private async loadContacts(): Promise<void> {
    if (this.contactsLoading || !this.running) return;
    this.contactsLoading = true;
    try {
      const c = await this.backend.contacts();
      if (!this.running) return;
      this.contacts = c;
      this.changed();
    } catch {
      // The direct tab behaves as not loaded and asks again when opened.
    } finally {
      this.contactsLoading = false;
    }
  }

  // ---- realtime ----

  onRt(m: ChatRt): void {
    if (!this.running) return;
    switch (m.type) {
      case 'chat.posted':
        return this.posted(Number(m.seq));
      case 'chat.message': {
        const seq = Number(m.seq);
        if (!(seq > this.cursor)) return;
        const msg = chatMessageOfRt(m.message);
        if (this.entering || !msg || msg.seq !== seq || seq !== this.cursor + 1) return this.posted(seq);
        this.absorb([msg]);
        this.cursor = seq;
        return this.changed();
      }
      case 'chat.hidden': {
        const id = String(m.message_id);
        if (m.hidden === false) {
          // Shown again: every device of the class reloads, spread like a new message.
          this.resetWanted = true;
          return this.spread();
        }
        return this.patch(id, { hidden: true, body: null });
      }
      case 'chat.recalled':
        return this.patch(String(m.message_id), { recalled: true, body: null });
      case 'chat.edited':
        return void this.reread(String(m.message_id), Number(m.seq));
      default:
    }
  }

  private patch(id: string, change: Partial<ChatItem>): void {
    const found = this.findItem(id);
    if (!found) return;
    found.list[found.index] = { ...found.list[found.index]!, ...change };
    if (this.peek?.key === id) this.peek = null;
    this.changed();
  }

  private async reread(id: string, seq: number): Promise<void> {
    if (!this.findItem(id) || !Number.isInteger(seq)) return;
    try {
      const page = await this.backend.list(seq - 1, 1);
      const m = page.messages.find((x) => x.id === id);
      const found = m && this.findItem(id);
      if (!found) return;
      found.list[found.index] = this.itemOf(m);
      this.changed();
    } catch {
      // The old text stays.
    }
  }

  private posted(seq: number): void {
    if (!(seq > this.cursor)) return;
    this.wantedSeq = Math.max(this.wantedSeq, seq);
    this.spread();
  }

  private spread(): void {
    if (this.spreadTimer) return;
    const wait = Math.floor(this.o.random() * this.o.rtSpreadMs);
    this.spreadTimer = setTimeout(() => {
      this.spreadTimer = null;
      void this.afterSpread();
    }, wait);
  }

  private async afterSpread(): Promise<void> {
    while (this.inFlight > 0) await new Promise<void>((r) => this.flightWaiters.push(r));
    if (!this.running) return;
    if (this.resetWanted || this.wantedSeq > this.cursor) {
      this.halted = false;
      await this.pull();
    }
  }

  // ---- sending ----

  private entryOf(item: ChatItem, input: ChatOutboxEntry['input']): ChatOutboxEntry {
    return { input, recipient: item.recipient, recipientRole: item.recipientRole, createdAt: item.createdAt };
  }

  private saveOutbox(): void {
    this.o.outbox?.save([...this.outboxEntries.values()]);
  }

  private localItem(input: ChatOutboxEntry['input'], recipient: ChatPerson | null, recipientRole: ChatRole | null, createdAt: string, state: ChatItem['state']): ChatItem {
    return {
      key: `local:${input.clientMsgId}`, seq: null, kind: input.kind, sender: this.o.me, senderRole: this.o.role, recipient, recipientRole,
      body: input.body, createdAt, hidden: false, hiddenByRole: null, system: null, state, clientMsgId: input.clientMsgId,
      mine: true, edited: false, recalled: false,
    };
  }

  private listFor(recipient: ChatPerson | null, role: ChatRole | null): ChatItem[] {
    return recipient && role ? this.thread(recipient, role).items : this.classItems;
  }

  private restoreOutbox(): void {
    for (const e of this.o.outbox?.load() ?? []) {
      if (this.outboxEntries.has(e.input.clientMsgId)) continue;
      if (e.input.kind === 'DIRECT' && !e.recipient) continue;
      this.outboxEntries.set(e.input.clientMsgId, e);
      const item = this.localItem(e.input, e.recipient, e.recipientRole, e.createdAt, 'error');
      this.listFor(e.recipient, e.recipientRole).push(item);
    }
  }

  async send(target: ChatSendTarget, text: string): Promise<ChatOutcome> {
    const body = text.trim();
    const direct = target.kind === 'DIRECT';
    const input = { kind: target.kind, recipientId: direct ? target.peer.id : null, body, clientMsgId: this.o.newId() };
    const item = this.localItem(input, direct ? target.peer : null, direct ? target.role : null, new Date().toISOString(), 'sending');
    this.listFor(item.recipient, item.recipientRole).push(item);
    this.outboxEntries.set(input.clientMsgId, this.entryOf(item, input));
    this.saveOutbox();
    this.changed();
    return this.post(item, input, text);
  }

  async retry(key: string): Promise<ChatOutcome> {
    const found = this.findItem(key);
    const item = found?.list[found.index];
    const entry = item?.clientMsgId ? this.outboxEntries.get(item.clientMsgId) : undefined;
    if (!found || !item || item.state !== 'error' || !entry) return { ok: false, reason: null };
    const again: ChatItem = { ...item, state: 'sending', failure: undefined, rejectReason: undefined };
    found.list[found.index] = again;
    this.changed();
    return this.post(again, entry.input, entry.input.body);
  }

  private async post(item: ChatItem, input: ChatOutboxEntry['input'], text: string): Promise<ChatOutcome> {
    this.inFlight += 1;
    try {
      const m = await this.backend.post(input);
      if (!this.running) return { ok: true };
      this.absorb([m]);
      this.removeLocal(input.clientMsgId);
      this.saveOutbox();
      if (m.seq === this.cursor + 1) this.cursor = m.seq;
      this.changed();
      return { ok: true };
    } catch (err) {
      const e = toError(err);
      const found = this.findItem(item.key);
      if (e.reason) {
        this.removeLocal(input.clientMsgId);
        this.saveOutbox();
        this.changed();
        return { ok: false, reason: e.reason, text };
      }
      if (found) found.list[found.index] = { ...item, state: 'error', failure: e.server ? 'server' : undefined };
      this.changed();
      return { ok: false, reason: null };
    } finally {
      this.inFlight -= 1;
      if (this.inFlight === 0) for (const w of this.flightWaiters.splice(0)) w();
    }
  }

  // ---- own messages ----

  private ownSent(key: string): ChatItem | null {
    const found = this.findItem(key);
    const item = found?.list[found.index];
    return item && item.mine && item.state === 'sent' && !item.hidden && !item.recalled ? item : null;
  }

  edit(key: string, text: string): Promise<ChatOutcome> {
    return this.changeOwn(key, () => this.backend.edit(key, text.trim()));
  }

  recall(key: string): Promise<ChatOutcome> {
    return this.changeOwn(key, () => this.backend.recall(key));
  }

  /** An edit or a recall of an own sent message: the school's answer replaces the item. */
  private async changeOwn(key: string, ask: () => Promise<ChatMessageDto>): Promise<ChatOutcome> {
    if (!this.ownSent(key) || !this.canChange()) return { ok: false, reason: 'NOT_EDITABLE' };
    try {
      const m = await ask();
      const found = this.findItem(key);
      if (found) found.list[found.index] = this.itemOf(m);
      this.changed();
      return { ok: true };
    } catch (err) {
      return { ok: false, reason: toError(err).reason };
    }
  }

  /** Whether the message can still be edited or recalled (not hidden, recalled or gone). */
  changeable(key: string): boolean {
    return this.ownSent(key) !== null && this.canChange();
  }
}
