// The kit's chat store over the app's chat backend against the local test
// school server: real GraphQL and a real realtime socket.

import { describe, expect, it } from 'vitest';
import { CLASS_SESSION, POST_CHAT_MESSAGE } from '../../src/api';
import { createApolloClient } from '../../src/app/apollo';
import { chatBackend, chatSessionOf } from '../../src/lib/chat/backend';
import { transportFetch } from '../../src/lib/errors';
import { ChatStore } from '../../packages/classroom-kit/src/chat/store';
import { CHAT_OUTBOX_PREFIX, localChatOutbox } from '../../packages/classroom-kit/src/chat/outbox';
import type { ChatOutboxEntry, ChatSnapshot } from '../../packages/classroom-kit/src/chat/types';
import { ok, seat, SESSION } from '../../test-server/src/graphql/testing';
import type { SchoolServer } from '../../test-server/src/server';
import { control, sleep } from '../../test-server/src/testing/harness';
import { RtTestClient } from '../../test-server/src/testing/rt-client';
import { useTestServer } from '../../test-server/src/testing/use-server';

const AN = 'seed.an';
const ME = { id: 'u-an', fullName: 'Nguyễn Văn An', gender: null };
let server: SchoolServer;
const stops: (() => void)[] = [];
useTestServer((s) => (server = s), {}, () => {
  for (const s of stops.splice(0)) s();
});

async function until(what: string, done: () => boolean, ms = 5_000): Promise<void> {
  const end = Date.now() + ms;
  while (!done()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(10);
  }
}

function memoryStorage(): Storage {
  const m = new Map<string, string>();
  return {
    get length() {
      return m.size;
    },
    clear: () => m.clear(),
    getItem: (k) => m.get(k) ?? null,
    key: (i) => [...m.keys()][i] ?? null,
    removeItem: (k) => void m.delete(k),
    setItem: (k, v) => void m.set(k, v),
  };
}

const room = <T = Record<string, unknown>>(action: string, body?: unknown) => control<T>(server, `room/${SESSION}/${action}`, body);

async function student(storage = memoryStorage(), seated = false) {
  if (!seated) await seat(server, AN, 'dev-an');
  const joinedAt = new Date().toISOString();
  const client = createApolloClient({ uri: `${server.url}/edu/graphql`, fetch: transportFetch(), token: async () => AN, deviceKey: async () => 'dev-an' });
  const store = new ChatStore(chatBackend(client, SESSION), {
    me: ME, role: 'STUDENT', joinedAt, outbox: localChatOutbox(SESSION, 'u-an', storage), rtSpreadMs: 0,
  });
  const rt = await RtTestClient.watching(server.url, AN, SESSION, ['chat.message']);
  rt.ws.on('message', (data: Buffer) => store.onRt(JSON.parse(data.toString())));
  stops.push(() => store.stop(), () => rt.close());
  const session = (await ok(server, CLASS_SESSION, { id: SESSION }, { token: AN })).classSession!;
  return { store, storage, client, session: chatSessionOf(session) };
}

const bodies = (s: ChatSnapshot) => s.classItems.map((i) => (i.kind === 'JOINED' ? 'joined' : i.body));

describe('the chat store against the school', () => {
  it('takes what was there on entering without counting it, counts what follows, and closes the count on view', async () => {
    await room('chat-post', { body: 'trước 1' });
    await room('chat-post', { body: 'trước 2' });
    await sleep(5);
    const { store, session } = await student();
    store.start(session);
    await until('first load', () => store.getSnapshot().status === 'ready' && store.getSnapshot().classItems.length >= 2);
    expect(bodies(store.getSnapshot())).toEqual(['trước 1', 'trước 2', 'joined']);
    expect(store.badge()).toBe(0);

    await room('chat-post', { body: 'sau' });
    await room('chat-post', { kind: 'DIRECT', to: 'u-an', body: 'An ơi' });
    await until('both arrive', () => store.badge() === 2);
    const snap = store.getSnapshot();
    expect(bodies(snap)).toEqual(['trước 1', 'trước 2', 'joined', 'sau']);
    expect(snap.threads.get('u-gv-lan')).toMatchObject({ unread: 1, peerRole: 'MAIN_TEACHER', items: [{ body: 'An ơi', kind: 'DIRECT' }] });
    expect(snap.peek).toMatchObject({ body: 'An ơi' });

    store.setView({ open: true, tab: 'all', thread: null });
    expect(store.getSnapshot()).toMatchObject({ classUnread: 0, peek: null });
    store.setView({ open: true, tab: 'dm', thread: 'u-gv-lan' });
    expect(store.badge()).toBe(0);
    expect(store.getSnapshot().contacts?.teachers.map((t) => t.person.id)).toEqual(['u-gv-lan', 'u-tg-minh']);
  });

  it('sends, edits and recalls its own message, each reaching the log once', async () => {
    const { store, session } = await student();
    store.start(session);
    await until('ready', () => store.getSnapshot().status === 'ready');
    expect(await store.send({ kind: 'CLASS' }, '  chào cả lớp  ')).toEqual({ ok: true });
    const mine = store.getSnapshot().classItems.find((i) => i.mine)!;
    expect(mine).toMatchObject({ body: 'chào cả lớp', state: 'sent', seq: 1 });
    expect(await store.edit(mine.key, 'chào cả lớp nhé')).toEqual({ ok: true });
    await until('the edit notice is read back', () => store.getSnapshot().classItems[0]?.edited === true);
    expect(await store.recall(mine.key)).toEqual({ ok: true });
    await until('recalled', () => store.getSnapshot().classItems[0]?.recalled === true);
    expect(store.getSnapshot().classItems).toHaveLength(1);
    expect(store.getSnapshot().classItems[0]).toMatchObject({ body: null, recalled: true, mine: true });
    await room('chat-settings', { chatEnabled: false });
    expect(await store.send({ kind: 'CLASS' }, 'tắt rồi')).toEqual({ ok: false, reason: 'CHAT_OFF', text: 'tắt rồi' });
  });

  it('restores the outbox after a reload: a message that did reach the server appears once, the other waits for a resend', async () => {
    await seat(server, AN, 'dev-an');
    await ok(server, POST_CHAT_MESSAGE, { sessionId: SESSION, kind: 'CLASS', body: 'đã tới', clientMsgId: 'c-arrived' }, { token: AN });
    const storage = memoryStorage();
    const entry = (id: string, body: string): ChatOutboxEntry => ({
      input: { kind: 'CLASS', recipientId: null, body, clientMsgId: id }, recipient: null, recipientRole: null, createdAt: new Date().toISOString(),
    });
    const key = `${CHAT_OUTBOX_PREFIX}${SESSION}.u-an`;
    storage.setItem(key, JSON.stringify([entry('c-arrived', 'đã tới'), entry('c-lost', 'chưa tới'), { input: { body: 'no id' } }]));

    const { store, session } = await student(storage, true);
    store.start(session);
    await until('ready', () => store.getSnapshot().status === 'ready');
    const items = store.getSnapshot().classItems.filter((i) => i.kind !== 'JOINED');
    expect(items.map((i) => [i.body, i.state])).toEqual([['đã tới', 'sent'], ['chưa tới', 'error']]);
    expect(JSON.parse(storage.getItem(key)!).map((e: ChatOutboxEntry) => e.input.clientMsgId)).toEqual(['c-lost']);

    expect(await store.retry('local:c-lost')).toEqual({ ok: true });
    expect(store.getSnapshot().classItems.filter((i) => i.kind !== 'JOINED').map((i) => [i.body, i.state])).toEqual([['đã tới', 'sent'], ['chưa tới', 'sent']]);
    expect(storage.getItem(key)).toBeNull();
    const onServer = await control<{ messages: { clientMsgId: string }[] }>(server, `room/${SESSION}/chat`);
    expect(onServer.messages.map((m) => m.clientMsgId)).toEqual(['c-arrived', 'c-lost']);
  });
});
