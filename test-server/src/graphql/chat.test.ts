// The chat over GraphQL: one sequence per session, paging, idempotent posts,
// the refusals of the backend, edit and recall, and who hears of what.

import { describe, expect, it } from 'vitest';
import { CHAT_CONTACTS, CHAT_MESSAGES, CLASS_SESSION, EDIT_CHAT_MESSAGE, POST_CHAT_MESSAGE, RECALL_CHAT_MESSAGE } from '../../../src/api';
import type { SchoolServer } from '../server';
import { control } from '../testing/harness';
import { RtTestClient } from '../testing/rt-client';
import { useTestServer } from '../testing/use-server';
import { CHAT_EDIT_WINDOW_MS, CHAT_PAGE_MAX } from './chat';
import { gql, ok, seat, SESSION } from './testing';

const AN = 'seed.an';
const BINH = 'seed.binh';
let server: SchoolServer;
const sockets: RtTestClient[] = [];
useTestServer((s) => (server = s), {}, () => {
  for (const s of sockets.splice(0)) s.close();
});

const room = <T = Record<string, unknown>>(action: string, body?: unknown) => control<T>(server, `room/${SESSION}/${action}`, body);
let n = 0;
const post = (token: string, body: string, more: Record<string, unknown> = {}) =>
  gql(server, POST_CHAT_MESSAGE, { sessionId: SESSION, kind: 'CLASS', body, clientMsgId: `c-${++n}`, ...more } as never, { token });
const reasonOf = (a: { errors?: { extensions?: Record<string, unknown> }[] }) => a.errors?.[0]?.extensions?.reason ?? a.errors?.[0]?.extensions?.code ?? null;
const list = (token: string, afterSeq = 0, limit: number | null = null) =>
  ok(server, CHAT_MESSAGES, { sessionId: SESSION, afterSeq, limit }, { token }).then((d) => d.chatMessages);

describe('posting', () => {
  it('numbers class, direct and system messages in one sequence; a direct message reads only for its two ends', async () => {
    await seat(server, AN, 'dev-an');
    await seat(server, BINH, 'dev-binh');
    expect((await post(AN, 'chào cả lớp')).errors).toBeUndefined();
    expect((await post(AN, 'cô ơi', { kind: 'DIRECT', recipientId: 'u-gv-lan' })).errors).toBeUndefined();
    await room('chat-settings', { chatEnabled: false });
    expect((await list(AN)).messages.map((m) => [m.seq, m.kind, m.system])).toEqual([[1, 'CLASS', null], [2, 'DIRECT', null], [3, 'SYSTEM', 'CHAT_OFF']]);
    expect(await list(BINH)).toMatchObject({ messages: [{ seq: 1 }, { seq: 3 }], hasMore: false, lastSeq: 3 });
    const session = (await ok(server, CLASS_SESSION, { id: SESSION }, { token: AN })).classSession!;
    expect(session).toMatchObject({ chatEnabled: false, chatSeq: 3, chatVersion: 2 });
  });

  it('answers the same message again for the same client id, and pages by at most 200', async () => {
    await seat(server, AN, 'dev-an');
    const first = await gql(server, POST_CHAT_MESSAGE, { sessionId: SESSION, kind: 'CLASS', body: 'một', clientMsgId: 'same' }, { token: AN });
    const again = await gql(server, POST_CHAT_MESSAGE, { sessionId: SESSION, kind: 'CLASS', body: 'một', clientMsgId: 'same' }, { token: AN });
    expect(again.data!.postChatMessage.id).toBe(first.data!.postChatMessage.id);
    for (let i = 0; i < 230; i += 1) await room('chat-post', { body: `tin ${i}` });
    const page = await list(AN, 0, 1000);
    expect(page.messages).toHaveLength(CHAT_PAGE_MAX);
    expect(page).toMatchObject({ hasMore: true, lastSeq: 231 });
    const rest = await list(AN, page.messages.at(-1)!.seq);
    expect(rest.messages).toHaveLength(31);
    expect(rest.hasMore).toBe(false);
  });

  it('refuses what the school refuses, each with its reason', async () => {
    await seat(server, AN, 'dev-an');
    type Case = [string, () => Promise<unknown>, Record<string, unknown>, string];
    const cases: Case[] = [
      ['too long', async () => {}, { body: 'a'.repeat(501) }, 'BODY_TOO_LONG'],
      ['another emoji', async () => {}, { body: 'vui \u{1F389}' }, 'EMOJI_NOT_ALLOWED'],
      ['a classmate while only teachers may be written to', async () => {}, { kind: 'DIRECT', recipientId: 'u-binh' }, 'DIRECT_OFF'],
      ['private messages off', () => room('chat-settings', { directEnabled: false }), { kind: 'DIRECT', recipientId: 'u-gv-lan' }, 'DIRECT_OFF'],
      ['class chat off', () => room('chat-settings', { chatEnabled: false }), {}, 'CHAT_OFF'],
      ['muted', () => room('chat-mute', { accountId: 'u-an', muted: true }), {}, 'CHAT_MUTED'],
    ];
    for (const [name, before, more, reason] of cases) {
      await before();
      expect(reasonOf(await post(AN, 'chào', more)), name).toBe(reason);
    }
    expect(reasonOf(await post(BINH, 'chào')), 'outside the room').toBe('NOT_IN_ROOM');
  });

  it('lets five posts through in 10 s and refuses the sixth', async () => {
    await seat(server, AN, 'dev-an');
    for (let i = 0; i < 5; i += 1) expect((await post(AN, `tin ${i}`)).errors).toBeUndefined();
    expect(reasonOf(await post(AN, 'tin 6'))).toBe('CHAT_RATE');
    await control(server, 'clock', { advanceMs: 10_000 });
    expect((await post(AN, 'tin 7')).errors).toBeUndefined();
  });

  it('refuses everything once the session ended', async () => {
    await seat(server, AN, 'dev-an');
    await room('end', {});
    expect(reasonOf(await post(AN, 'chào'))).toBe('SESSION_ENDED');
  });
});

describe('own messages', () => {
  it('edits and recalls within the window only, and never another’s or a hidden one', async () => {
    await seat(server, AN, 'dev-an');
    const mine = (await post(AN, 'sai chính tả')).data!.postChatMessage;
    const edited = await ok(server, EDIT_CHAT_MESSAGE, { sessionId: SESSION, messageId: mine.id, body: 'đúng chính tả' }, { token: AN });
    expect(edited.editChatMessage).toMatchObject({ body: 'đúng chính tả', editedAt: expect.any(String) });
    const teachers = await room<{ id: string }>('chat-post', { body: 'cô đây' });
    const other = await gql(server, EDIT_CHAT_MESSAGE, { sessionId: SESSION, messageId: teachers.id, body: 'x' }, { token: AN });
    expect(reasonOf(other)).toBe('NOT_EDITABLE');
    const hiddenOne = (await post(AN, 'ẩn đi')).data!.postChatMessage;
    await room('chat-hide', { messageId: hiddenOne.id, hidden: true });
    expect(reasonOf(await gql(server, RECALL_CHAT_MESSAGE, { sessionId: SESSION, messageId: hiddenOne.id }, { token: AN }))).toBe('NOT_EDITABLE');
    const recalled = await ok(server, RECALL_CHAT_MESSAGE, { sessionId: SESSION, messageId: mine.id }, { token: AN });
    expect(recalled.recallChatMessage).toMatchObject({ recalled: true, body: null });
    const late = (await post(AN, 'muộn')).data!.postChatMessage;
    await control(server, 'clock', { advanceMs: CHAT_EDIT_WINDOW_MS + 1 });
    expect(reasonOf(await gql(server, EDIT_CHAT_MESSAGE, { sessionId: SESSION, messageId: late.id, body: 'x' }, { token: AN }))).toBe('NOT_EDITABLE');
    expect(reasonOf(await gql(server, EDIT_CHAT_MESSAGE, { sessionId: SESSION, messageId: 'msg-nope', body: 'x' }, { token: AN }))).toBe('NOT_FOUND');
  });
});

describe('who hears of it', () => {
  it('sends the body only to connections that asked for it, direct notices only to the two ends, hiding to everyone', async () => {
    await seat(server, AN, 'dev-an');
    const an = await RtTestClient.watching(server.url, AN, SESSION, ['chat.message']);
    const binh = await RtTestClient.watching(server.url, BINH, SESSION);
    sockets.push(an, binh);
    const m = await room<{ id: string; seq: number }>('chat-post', { body: 'cả lớp chú ý' });
    expect(await an.next('chat.message')).toMatchObject({ seq: m.seq, message: { id: m.id, body: 'cả lớp chú ý' } });
    const plain = await binh.next('chat.posted');
    expect(plain).toMatchObject({ seq: m.seq });
    expect(plain).not.toHaveProperty('message');
    await room('chat-post', { kind: 'DIRECT', to: 'u-an', body: 'An ơi' });
    expect(await an.next('chat.message')).toMatchObject({ kind: 'DIRECT', message: { body: 'An ơi' } });
    await room('chat-hide', { messageId: m.id, hidden: true });
    expect(await binh.next('chat.hidden')).toMatchObject({ message_id: m.id, hidden: true });
    expect(binh.all('chat.posted')).toHaveLength(0);
    expect((await list(AN)).messages[0]).toMatchObject({ hidden: true, body: null, hiddenByRole: 'MAIN_TEACHER' });
  });

  it('lists teachers and classmates with whether they are in the room', async () => {
    await seat(server, AN, 'dev-an');
    const c = (await ok(server, CHAT_CONTACTS, { sessionId: SESSION }, { token: AN })).chatContacts;
    expect(c.teachers.map((t) => [t.account.id, t.role])).toEqual([['u-gv-lan', 'MAIN_TEACHER'], ['u-tg-minh', 'ASSISTANT']]);
    expect(c.classmates.map((m) => [m.account.id, m.inRoom])).not.toContainEqual(['u-an', expect.anything()]);
    expect(c.classmates.every((m) => m.inRoom === false)).toBe(true);
    await seat(server, BINH, 'dev-binh');
    const again = (await ok(server, CHAT_CONTACTS, { sessionId: SESSION }, { token: AN })).chatContacts;
    expect(again.classmates.find((m) => m.account.id === 'u-binh')?.inRoom).toBe(true);
  });

  it('reads the student’s mute and a growing chat version in the session', async () => {
    await seat(server, AN, 'dev-an');
    const read = async () => (await ok(server, CLASS_SESSION, { id: SESSION }, { token: AN })).classSession!;
    const before = await read();
    await room('chat-mute', { accountId: 'u-an', muted: true });
    const after = await read();
    expect(after.myChat).toBe('MUTED');
    expect(after.chatVersion).toBeGreaterThan(before.chatVersion);
  });
});
