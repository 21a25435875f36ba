// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { ChatComposer } from './ChatComposer';
import { classComposerLock } from './ChatPanel';
import { ChatStore } from './store';
import { CHAT_SESSION_BEFORE_READ, ChatRequestError, type ChatBackend, type ChatItem, type ChatSnapshot, type ChatThread } from './types';

afterEach(cleanup);

const ME = { id: 'u-an', fullName: 'Nguyễn Văn An', gender: null };
const LAN = { id: 'u-gv-lan', fullName: 'Trần Thị Lan', gender: null };
const t = (key: string, o?: Record<string, unknown>) => (o ? `${key}:${JSON.stringify(o)}` : key);

function storeWith(post: ChatBackend['post']) {
  const backend: ChatBackend = {
    list: async () => ({ messages: [], hasMore: false, lastSeq: 0 }),
    post,
    contacts: async () => ({ teachers: [], classmates: [] }),
    edit: async () => { throw new ChatRequestError(null, false); },
    recall: async () => { throw new ChatRequestError(null, false); },
  };
  return new ChatStore(backend, { me: ME, role: 'STUDENT', joinedAt: null, outbox: null, rtSpreadMs: 0 });
}

function Harness({ store }: { store: ChatStore }) {
  const [draft, setDraft] = useState('');
  return <ChatComposer store={store} target={{ kind: 'CLASS' }} t={t} placeholder="box" lock={null} draft={draft} onDraft={setDraft} edit={null} onEditDone={() => {}} />;
}

const note = () => document.querySelector('[data-note]')!.getAttribute('data-note');

describe('the composer', () => {
  it('keeps only a plain thumbs-up of a pasted flag, family and toned thumb, and says why', () => {
    render(<Harness store={storeWith(async () => { throw new Error('no'); })} />);
    const box = screen.getByRole('textbox', { name: 'box' }) as HTMLTextAreaElement;
    fireEvent.change(box, { target: { value: '\u{1F1FB}\u{1F1F3}\u{1F468}\u200D\u{1F469}\u200D\u{1F467}\u{1F44D}\u{1F3FD}' } });
    expect(box.value).toBe('\u{1F44D}');
    expect(note()).toBe('chatOnlyEmoji');
  });

  it('refuses 600 characters until they are cut to 500, and does not send on Shift+Enter', async () => {
    const sent: string[] = [];
    const store = storeWith(async (input) => {
      sent.push(input.body);
      throw new ChatRequestError(null, false);
    });
    render(<Harness store={store} />);
    const box = screen.getByRole('textbox', { name: 'box' }) as HTMLTextAreaElement;
    fireEvent.change(box, { target: { value: 'a'.repeat(600) } });
    await act(async () => void fireEvent.keyDown(box, { key: 'Enter' }));
    expect(note()).toBe('chatTooLong');
    fireEvent.change(box, { target: { value: 'a'.repeat(501) } });
    expect(note()).toBe('chatTooLong');
    fireEvent.change(box, { target: { value: 'a'.repeat(500) } });
    expect(note()).toBe('');
    await act(async () => void fireEvent.keyDown(box, { key: 'Enter', shiftKey: true }));
    expect(sent).toEqual([]);
  });

  it('puts a refused text back with the refusal’s sentence', async () => {
    const store = storeWith(async () => { throw new ChatRequestError('CHAT_OFF', true); });
    render(<Harness store={store} />);
    const box = screen.getByRole('textbox', { name: 'box' }) as HTMLTextAreaElement;
    fireEvent.change(box, { target: { value: 'cô ơi' } });
    await act(async () => void fireEvent.keyDown(box, { key: 'Enter' }));
    expect(box.value).toBe('cô ơi');
    expect(note()).toBe('chatRejectedOff');
  });
});

describe('classComposerLock', () => {
  const direct: ChatItem = {
    key: 'm1', seq: 1, kind: 'DIRECT', sender: LAN, senderRole: 'MAIN_TEACHER', recipient: ME, recipientRole: 'STUDENT', body: 'An ơi',
    createdAt: '2026-03-10T03:00:00Z', hidden: false, hiddenByRole: null, system: null, state: 'sent', clientMsgId: null, mine: false, edited: false, recalled: false,
  };
  const thread: ChatThread = { peer: LAN, peerRole: 'MAIN_TEACHER', items: [direct], unread: 0 };
  const snap = (session: Partial<ChatSnapshot['session']>): ChatSnapshot => ({
    status: 'ready', reconnecting: false, classItems: [], threads: new Map([[LAN.id, thread]]), classUnread: 0, contacts: null,
    session: { ...CHAT_SESSION_BEFORE_READ, directEnabled: true, ...session }, inRoom: new Set(), peek: null,
  });
  const lan = { peer: LAN, role: 'MAIN_TEACHER' as const };
  // [case, session, thread or class, present, lock]
  const cases: [string, Partial<ChatSnapshot['session']>, typeof lan | null, boolean, string | null][] = [
    ['open class chat', {}, null, true, null],
    ['ended first', { ended: true, muted: true, chatEnabled: false }, null, true, 'chatEnded'],
    ['muted', { muted: true, chatEnabled: false }, null, true, 'chatMutedHs'],
    ['class chat off', { chatEnabled: false }, null, true, 'chatOffClassHs'],
    ['class chat off does not lock a thread', { chatEnabled: false }, lan, true, null],
    ['private messages off after the teacher wrote', { directEnabled: false }, lan, true, 'chatDirectNotAllowed'],
    ['teacher gone', {}, lan, false, `chatPeerLeft:${JSON.stringify({ name: LAN.fullName })}`],
  ];
  it.each(cases)('%s', (_n, session, th, present, want) => {
    expect(classComposerLock(snap(session), th, () => present, t)).toBe(want);
  });
});
