// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ChatPeek, PEEK_MS } from './ChatPeek';
import { chatPanelOf } from './hooks';
import { ChatStore } from './store';
import type { ChatBackend, ChatMessageDto } from './types';

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const ME = { id: 'u-an', fullName: 'Nguyễn Văn An', gender: null };
const LAN = { id: 'u-gv-lan', fullName: 'Nguyễn Thị Lan', gender: 'FEMALE' as const };
const BINH = { id: 'u-binh', fullName: 'Trần Thị Bình', gender: null };

const msg = (seq: number, more: Partial<ChatMessageDto>): ChatMessageDto => ({
  id: `m${seq}`, seq, kind: 'CLASS', sender: LAN, senderRole: 'MAIN_TEACHER', recipient: null, recipientRole: null, body: 'x',
  createdAt: '2026-03-10T03:00:00Z', hidden: false, hiddenByRole: null, system: null, clientMsgId: null, editedAt: null, recalled: false, groupId: null, ...more,
});

describe('the peek bubble', () => {
  it('shows the newest incoming message for 5 s on one line, a newer one replacing it; pressing it opens the panel', async () => {
    const backend = { list: async () => ({ messages: [], hasMore: false, lastSeq: 0 }), contacts: async () => ({ teachers: [], classmates: [] }) } as unknown as ChatBackend;
    const store = new ChatStore(backend, { me: ME, role: 'STUDENT', joinedAt: null, outbox: null, rtSpreadMs: 0 });
    render(<ChatPeek store={store} />);
    await act(async () => {
      store.start();
      await vi.advanceTimersByTimeAsync(0);
    });
    act(() => store.onRt({ type: 'chat.message', seq: 1, message: msg(1, { body: 'Các em\n  mở sách' }) }));
    expect(screen.getByRole('button').textContent).toBe('Cô Lan: Các em mở sách');
    await act(async () => vi.advanceTimersByTimeAsync(PEEK_MS - 1_000));
    act(() => store.onRt({ type: 'chat.message', seq: 2, message: msg(2, { sender: BINH, senderRole: 'STUDENT', body: 'Dạ' }) }));
    expect(screen.getByRole('button').textContent).toBe('Bình: Dạ');
    await act(async () => vi.advanceTimersByTimeAsync(PEEK_MS - 1));
    expect(screen.getByRole('button')).toBeTruthy();
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(screen.queryByRole('button')).toBeNull();

    act(() => store.onRt({ type: 'chat.message', seq: 3, message: msg(3, { body: 'Lên bảng nhé' }) }));
    fireEvent.click(screen.getByRole('button'));
    expect(chatPanelOf(store).getSnapshot()).toMatchObject({ open: true, tab: 'all' });
    expect(screen.queryByRole('button')).toBeNull();
  });
});
