// @vitest-environment jsdom
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { BoardHoldProps, BoardToast } from '@moravine/classroom-kit/board/screens';
import { heldBoardView, HeldPageContext, heldStaffOf, type HeldPage } from './held-board-view';

const seen: { props: BoardHoldProps | null } = { props: null };

vi.mock('@moravine/classroom-kit/board/screens', async (actual) => ({
  ...(await actual<object>()),
  BoardHold: (p: BoardHoldProps) => {
    seen.props = p;
    return null;
  },
}));
vi.mock('../lib/collab', () => ({ boardInitOf: (b: { id: string }) => ({ id: b.id }) }));

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  seen.props = null;
});

const lan = { id: 'u-lan', fullName: 'Nguyễn Thị Lan', givenName: 'Lan', gender: 'FEMALE' as const };
const ha = { id: 'u-ha', fullName: 'Trần Hà', givenName: '', gender: null };

describe('the staff of the held board', () => {
  it.each([
    ['lead and assistant', { teacher: lan, assistant: ha }, { staff: [{ id: 'u-lan', name: 'Lan', lead: true, gender: 'FEMALE' }, { id: 'u-ha', name: 'Trần Hà', gender: null }], leadName: 'Lan', leadGender: 'FEMALE' }],
    ['an assistant alone', { teacher: null, assistant: ha }, { staff: [{ id: 'u-ha', name: 'Trần Hà', gender: null }] }],
    ['no session known', null, { staff: [] }],
  ])('%s', (_n, people, want) => {
    expect(heldStaffOf(people)).toEqual(want);
  });
});

describe('the held board on the lost page', () => {
  const look = { viewer: { id: 'u-an', fullName: 'An' }, language: 'VI' as const, level: 'G3_5' as const };
  const view = heldBoardView({ sync: {} as never, initial: { id: 'brd-1' } }, look);
  const show = (page: HeldPage) => render(<HeldPageContext.Provider value={page}>{view}</HeldPageContext.Provider>);
  const toastText = () => document.querySelector('[data-part="board-toast"]')!.textContent;
  const toast = (t: Partial<BoardToast>) => act(() => seen.props!.onToast!({ text: 'Cô Lan cho bạn viết', icon: 'pen', kind: 'info', long: false, seq: 1, ...t } as BoardToast));

  it('names the class staff and tells the board whether the page notice is up', () => {
    const r = show({ people: { teacher: lan, assistant: ha }, noticeShowing: true });
    expect(seen.props).toMatchObject({ leadName: 'Lan', leadGender: 'FEMALE', noticeShowing: true, level: 'G3_5', language: 'VI', viewer: { id: 'u-an', name: 'An' } });
    expect(seen.props!.staff!.map((s) => s.id)).toEqual(['u-lan', 'u-ha']);
    r.rerender(<HeldPageContext.Provider value={{ people: null, noticeShowing: false }}>{view}</HeldPageContext.Provider>);
    expect(seen.props!.noticeShowing).toBe(false);
  });

  it('shows the board toast for its time, and clears it when the page notice comes up', () => {
    vi.useFakeTimers();
    const people = { teacher: lan };
    const r = show({ people, noticeShowing: false });
    toast({ ms: 4000 });
    expect(toastText()).toBe('Cô Lan cho bạn viết');
    act(() => void vi.advanceTimersByTime(3999));
    expect(toastText()).toBe('Cô Lan cho bạn viết');
    act(() => void vi.advanceTimersByTime(1));
    expect(toastText()).toBe('');
    toast({ ms: 8000, long: true });
    r.rerender(<HeldPageContext.Provider value={{ people, noticeShowing: true }}>{view}</HeldPageContext.Provider>);
    expect(toastText()).toBe('');
  });
});
