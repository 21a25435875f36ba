// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { groupChatSession } from '../../chat/group';
import { ChatStore } from '../../chat/store';
import type { ChatBackend, ChatMessageDto } from '../../chat/types';
import { HsChatBox, type HsChatBoxProps } from './HsChatBox';

afterEach(cleanup);

const ME = { id: 'u-an', fullName: 'Nguyễn Văn An', gender: null };
const BINH = { id: 'u-binh', fullName: 'Trần Thị Bình', gender: null };

function msg(seq: number, body: string): ChatMessageDto {
  return {
    id: `m${seq}`, seq, kind: 'GROUP', sender: BINH, senderRole: 'STUDENT', recipient: null, recipientRole: null, body,
    createdAt: '2026-03-10T03:00:00.000Z', hidden: false, hiddenByRole: null, system: null, clientMsgId: null, editedAt: null, recalled: false, groupId: 'g1',
  };
}

function groupStore(messages: ChatMessageDto[]) {
  const posted: string[] = [];
  const backend: ChatBackend = {
    list: async (after) => ({ messages: messages.filter((m) => m.seq > after), hasMore: false, lastSeq: messages.at(-1)?.seq ?? 0 }),
    post: async (input) => {
      posted.push(input.body);
      const m = { ...msg(messages.length + 1, input.body), sender: ME, clientMsgId: input.clientMsgId };
      messages.push(m);
      return m;
    },
    contacts: async () => ({ teachers: [], classmates: [] }),
    edit: async () => msg(1, ''),
    recall: async () => msg(1, ''),
  };
  const store = new ChatStore(backend, { me: ME, role: 'STUDENT', joinedAt: null, outbox: null, rtSpreadMs: 0 });
  return { store, posted };
}

const base = (store: ChatStore, more: Partial<HsChatBoxProps> = {}): HsChatBoxProps => ({ store, groupName: 'Nhóm 1', notes: [], groupEnded: false, blocked: null, ...more });

async function started(store: ChatStore, seq: number) {
  await act(async () => {
    store.start(groupChatSession({ chatLastSeq: seq, muted: false, sessionEnded: false }));
  });
}

describe('the group discussion box', () => {
  it('opens by itself after the first load when the group has written, and sends from its composer', async () => {
    const { store, posted } = groupStore([msg(1, 'chào nhóm')]);
    render(<HsChatBox {...base(store)} finePointer />);
    await started(store, 1);
    expect(await screen.findByText('chào nhóm')).toBeTruthy();
    const box = screen.getByRole('textbox', { name: 'Nhắn cho nhóm · Enter để gửi' });
    fireEvent.change(box, { target: { value: 'mình làm câu 2' } });
    await act(async () => {
      fireEvent.keyDown(box, { key: 'Enter' });
    });
    expect(posted).toEqual(['mình làm câu 2']);
    fireEvent.click(screen.getByRole('button', { name: 'Thu gọn thảo luận' }));
    expect(screen.getByRole('button', { name: 'Mở thảo luận nhóm' })).toBeTruthy();
  });

  it('stays a bar on an empty group, counting what arrives while collapsed', async () => {
    const messages: ChatMessageDto[] = [];
    const { store } = groupStore(messages);
    render(<HsChatBox {...base(store)} />);
    await started(store, 0);
    expect(screen.getByText('Chưa có tin')).toBeTruthy();
    messages.push(msg(1, 'a'), msg(2, 'b'));
    await act(async () => {
      store.setSession(groupChatSession({ chatLastSeq: 2, muted: false, sessionEnded: false }));
    });
    expect(await screen.findByText('2 tin mới')).toBeTruthy();
  });

  // [case, props, text shown]
  const locks: [string, Partial<HsChatBoxProps>, string][] = [
    ['declined', { blocked: 'declined' }, 'Bạn chưa ở trong nhóm nên chưa nhắn cùng nhóm được. Bấm Vào lại nhóm để tham gia.'],
    ['left', { blocked: 'left' }, 'Bạn đã rời nhóm nên chưa nhắn cùng nhóm được. Bấm Vào lại nhóm để tham gia.'],
    ['group ended', { groupEnded: true }, 'Hoạt động nhóm đã kết thúc'],
  ];
  it.each(locks)('closes the chat when %s', async (_n, more, text) => {
    const { store } = groupStore([msg(1, 'chào nhóm')]);
    render(<HsChatBox {...base(store, more)} />);
    await started(store, 1);
    expect(await screen.findByText(text)).toBeTruthy();
    expect(screen.queryByRole('textbox')).toBeNull();
  });
});
