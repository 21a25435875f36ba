import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ChatStore, chatRetryMs } from './store';
import { ChatRequestError, type ChatBackend, type ChatMessageDto, type ChatPostInput } from './types';

const ME = { id: 'u-an', fullName: 'Nguyễn Văn An', gender: null };
const LAN = { id: 'u-gv-lan', fullName: 'Trần Thị Lan', gender: 'FEMALE' as const };

function msg(seq: number, more: Partial<ChatMessageDto> = {}): ChatMessageDto {
  return {
    id: `m${seq}`, seq, kind: 'CLASS', sender: LAN, senderRole: 'MAIN_TEACHER', recipient: null, recipientRole: null, body: `tin ${seq}`,
    createdAt: new Date(Date.UTC(2026, 2, 10, 3, 0, seq)).toISOString(), hidden: false, hiddenByRole: null, system: null,
    clientMsgId: null, editedAt: null, recalled: false, groupId: null, ...more,
  };
}

/** A school holding messages in memory; `gate` holds answers back until released. */
function school() {
  const messages: ChatMessageDto[] = [];
  const calls: string[] = [];
  let fail: ChatRequestError | null = null;
  let posts: ((m: ChatMessageDto) => void)[] = [];
  let holdPosts = false;
  const backend: ChatBackend = {
    async list(after, limit) {
      calls.push(`list ${after}`);
      if (fail) throw fail;
      const rest = messages.filter((m) => m.seq > after);
      const page = rest.slice(0, limit ?? 200);
      return { messages: page, hasMore: rest.length > page.length, lastSeq: messages.at(-1)?.seq ?? 0 };
    },
    async post(input: ChatPostInput) {
      calls.push(`post ${input.clientMsgId}`);
      if (fail) throw fail;
      const m = msg(messages.length + 1, { sender: ME, senderRole: 'STUDENT', body: input.body, clientMsgId: input.clientMsgId });
      messages.push(m);
      if (holdPosts) await new Promise<void>((r) => posts.push(() => r()));
      return m;
    },
    contacts: async () => ({ teachers: [], classmates: [] }),
    edit: async () => msg(1),
    recall: async () => msg(1),
  };
  return {
    backend,
    messages,
    calls,
    lists: () => calls.filter((c) => c.startsWith('list')).length,
    failWith: (e: ChatRequestError | null) => (fail = e),
    holdPosts: () => (holdPosts = true),
    releasePosts: () => {
      for (const p of posts.splice(0)) p(msg(0));
      posts = [];
    },
  };
}

let ids = 0;
function storeOf(s: ReturnType<typeof school>, random = 0.5) {
  return new ChatStore(s.backend, { me: ME, role: 'STUDENT', joinedAt: null, outbox: null, rtSpreadMs: 500, random: () => random, newId: () => `c${++ids}` });
}

async function started(s: ReturnType<typeof school>, random?: number) {
  const store = storeOf(s, random);
  store.start();
  await vi.advanceTimersByTimeAsync(0);
  return store;
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('realtime messages', () => {
  it('inserts a pushed message only at cursor + 1; a gap pulls after the spread', async () => {
    const s = school();
    s.messages.push(msg(1));
    const store = await started(s, 0.5);
    expect(s.lists()).toBe(1);
    s.messages.push(msg(2));
    store.onRt({ type: 'chat.message', seq: 2, message: msg(2) });
    expect(store.getSnapshot().classItems.map((i) => i.seq)).toEqual([1, 2]);
    expect(store.getSnapshot().classUnread).toBe(1);
    s.messages.push(msg(3), msg(4));
    store.onRt({ type: 'chat.message', seq: 4, message: msg(4) });
    expect(store.getSnapshot().classItems.map((i) => i.seq)).toEqual([1, 2]);
    await vi.advanceTimersByTimeAsync(249);
    expect(s.lists()).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(s.lists()).toBe(2);
    expect(store.getSnapshot().classItems.map((i) => i.seq)).toEqual([1, 2, 3, 4]);
    expect(store.getSnapshot().classUnread).toBe(3);
  });

  it('ends a waiting spread without pulling when the own post brought the cursor there', async () => {
    const s = school();
    const store = await started(s, 0.9);
    s.holdPosts();
    const sent = store.send({ kind: 'CLASS' }, ' chào ');
    await vi.advanceTimersByTimeAsync(0);
    store.onRt({ type: 'chat.posted', seq: 1 });
    await vi.advanceTimersByTimeAsync(450);
    expect(s.lists()).toBe(1);
    s.releasePosts();
    expect(await sent).toEqual({ ok: true });
    await vi.advanceTimersByTimeAsync(1_000);
    expect(s.lists()).toBe(1);
    expect(store.getSnapshot().classItems).toMatchObject([{ seq: 1, body: 'chào', mine: true, state: 'sent' }]);
  });

  it('spreads the reload after a message is shown again, and counts nothing twice', async () => {
    const s = school();
    s.messages.push(msg(1));
    const store = await started(s, 0.99);
    s.messages.push(msg(2));
    store.onRt({ type: 'chat.message', seq: 2, message: msg(2) });
    store.onRt({ type: 'chat.hidden', message_id: 'm1', hidden: true });
    expect(store.getSnapshot().classItems[0]).toMatchObject({ hidden: true, body: null });
    store.onRt({ type: 'chat.hidden', message_id: 'm1', hidden: false });
    await vi.advanceTimersByTimeAsync(494);
    expect(s.calls).toEqual(['list 0']);
    await vi.advanceTimersByTimeAsync(1);
    expect(s.calls).toEqual(['list 0', 'list 0']);
    expect(store.getSnapshot().classItems.map((i) => [i.seq, i.body])).toEqual([[1, 'tin 1'], [2, 'tin 2']]);
    expect(store.getSnapshot().classUnread).toBe(1);
  });

  it('runs one pull at a time and one more for calls made during it', async () => {
    const s = school();
    const store = await started(s, 0);
    s.messages.push(msg(1), msg(2), msg(3));
    for (const seq of [1, 2, 3]) {
      store.setSession({ chatEnabled: true, directScope: 'TEACHERS', directEnabled: false, chatVersion: 1, chatSeq: seq, muted: false, ended: false });
    }
    await vi.advanceTimersByTimeAsync(0);
    expect(s.lists()).toBe(3);
    expect(store.getSnapshot().classItems.map((i) => i.seq)).toEqual([1, 2, 3]);
  });
});

describe('pull failures', () => {
  it('retries after 2, 4, 8 and then every 10 s once loaded, and shows the error on the first load', async () => {
    expect([0, 1, 2, 3, 4].map(chatRetryMs)).toEqual([2_000, 4_000, 8_000, 10_000, 10_000]);
    const s = school();
    s.failWith(new ChatRequestError(null, false));
    const first = await started(s);
    expect(first.getSnapshot().status).toBe('error');
    s.failWith(null);
    const store = await started(s, 0);
    s.failWith(new ChatRequestError(null, true));
    store.onRt({ type: 'chat.posted', seq: 5 });
    await vi.advanceTimersByTimeAsync(0);
    expect(store.getSnapshot()).toMatchObject({ status: 'ready', reconnecting: true });
    const before = s.lists();
    for (const wait of [2_000, 4_000, 8_000, 10_000]) {
      await vi.advanceTimersByTimeAsync(wait - 1);
      const n = s.lists();
      await vi.advanceTimersByTimeAsync(1);
      expect(s.lists()).toBe(n + 1);
    }
    expect(s.lists() - before).toBe(4);
    s.failWith(null);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(store.getSnapshot().reconnecting).toBe(false);
  });

  it('stops pulling when the session ended and locks changes', async () => {
    const s = school();
    const store = await started(s);
    s.failWith(new ChatRequestError('SESSION_ENDED', true));
    store.onRt({ type: 'chat.posted', seq: 1 });
    await vi.advanceTimersByTimeAsync(60_000);
    expect(s.lists()).toBe(2);
    expect(store.getSnapshot().session.ended).toBe(true);
    expect(store.canChange()).toBe(false);
  });
});

describe('sending', () => {
  it('gives a refusal back with its text, and keeps a network failure for a resend under the same client id', async () => {
    const s = school();
    const store = await started(s);
    s.failWith(new ChatRequestError('CHAT_OFF', true));
    expect(await store.send({ kind: 'CLASS' }, 'a')).toEqual({ ok: false, reason: 'CHAT_OFF', text: 'a' });
    expect(store.getSnapshot().classItems).toEqual([]);
    s.failWith(new ChatRequestError(null, true));
    await store.send({ kind: 'CLASS' }, 'b');
    const failed = store.getSnapshot().classItems[0]!;
    expect(failed).toMatchObject({ state: 'error', failure: 'server', seq: null });
    s.failWith(null);
    expect(await store.retry(failed.key)).toEqual({ ok: true });
    const posts = s.calls.filter((c) => c.startsWith('post'));
    expect(posts.at(-1)).toBe(posts.at(-2));
    expect(store.getSnapshot().classItems).toMatchObject([{ state: 'sent', body: 'b' }]);
  });
});

describe('private messages from a staff tile', () => {
  const BINH = { id: 'u-binh', fullName: 'Trần Bình', gender: null };
  const base = { chatEnabled: true, chatVersion: 1, chatSeq: 0, muted: false, ended: false };
  for (const [name, session, can] of [
    ['teachers only', { ...base, directEnabled: true, directScope: 'TEACHERS' as const }, { 'u-gv-lan': true, 'u-binh': false, 'u-nobody': false }],
    ['classmates too', { ...base, directEnabled: true, directScope: 'TEACHERS_AND_CLASSMATES' as const }, { 'u-gv-lan': true, 'u-binh': true, 'u-nobody': false }],
    ['private messages off', { ...base, directEnabled: false, directScope: 'TEACHERS' as const }, { 'u-gv-lan': false, 'u-binh': false, 'u-nobody': false }],
  ] as const) {
    it(`${name}: who may be written to`, async () => {
      const s = school();
      s.backend.contacts = async () => ({
        teachers: [{ person: LAN, role: 'MAIN_TEACHER', inRoom: true }],
        classmates: [{ person: BINH, role: 'STUDENT', inRoom: true }],
      });
      const store = storeOf(s);
      store.start(session);
      await vi.advanceTimersByTimeAsync(0);
      expect(Object.fromEntries(Object.keys(can).map((id) => [id, store.canDm(id)]))).toEqual(can);
    });
  }

  it('opens the panel on the thread with that person', async () => {
    const { chatPanelOf } = await import('./hooks');
    const store = await started(school());
    store.openDm('u-gv-lan');
    expect(chatPanelOf(store).getSnapshot()).toMatchObject({ open: true, tab: 'dm', thread: 'u-gv-lan' });
  });
});
