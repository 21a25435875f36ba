// @vitest-environment jsdom
// A long log draws only its newest rows when it opens, and earlier ones a
// window at a time as the reader scrolls to the top.
import { act, cleanup, fireEvent, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { ChatLog, LOG_WINDOW, type RowActions } from './ChatParts';
import type { ChatItem } from './types';

afterEach(cleanup);
const t = (key: string) => key;
const actions: RowActions = { canChange: () => false, onEdit: () => {}, onRecall: () => {}, onRetry: () => {} };
const LAN = { id: 'u-gv-lan', fullName: 'Trần Thị Lan', gender: null };
const item = (n: number): ChatItem => ({
  key: `m${n}`, seq: n, kind: 'CLASS', sender: LAN, senderRole: 'MAIN_TEACHER', recipient: null, recipientRole: null, body: `Tin ${n}`,
  createdAt: '2026-12-28T01:00:00.000Z', hidden: false, hiddenByRole: null, system: null, state: 'sent', clientMsgId: null, mine: false, edited: false, recalled: false,
});

describe('a long chat log', () => {
  it.each([
    [10, [10, 10]],
    [1000, [LOG_WINDOW, 2 * LOG_WINDOW]],
    [LOG_WINDOW + 5, [LOG_WINDOW, LOG_WINDOW + 5]],
  ])('of %i: rows drawn at first, then after scrolling to the top %j', (count, want) => {
    const items = Array.from({ length: count }, (_, i) => item(i + 1));
    const { container } = render(<ChatLog items={items} t={t} label="log" actions={actions} present={() => true} classLog />);
    const rows = () => container.querySelectorAll('[data-chat-item]');
    const drawn = [rows().length];
    expect(rows()[rows().length - 1]?.getAttribute('data-chat-item')).toBe(`m${count}`);
    const log = container.querySelector('.chat-log')!;
    act(() => {
      log.scrollTop = 0;
      fireEvent.scroll(log);
    });
    drawn.push(rows().length);
    expect(drawn).toEqual(want);
  });
});
