// @vitest-environment jsdom
// The room screen over the recording media room, from the props fixture:
// the veil and the band by the room's flags, the welcome toast, the view
// reported, the tab pulls held while the pen is down, the leave dialog and
// its focus order, and which branch a props change re-renders.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useEffect } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { deferred } from '../livekit/room-fake';
import { roomPropsFixture, type RoomPropsOverrides } from '../room/props-fixture';
import type { StudentRoomProps } from '../room/props';
import { useFakeRooms, settle } from './room-screen-fixture';
import { StudentRoom } from './StudentRoom';

vi.mock('../livekit/room-factory', () => import('./room-screen-fixture').then((m) => m.fakeRoomFactory));

const room = useFakeRooms();

/** A sync stand-in the room can watch. */
function fakeSync(state: Record<string, unknown> = {}) {
  const subs = new Set<() => void>();
  let s = { status: 'online', offlineSince: null, pending: 0, perm: { stage: '' }, showcase: null, ...state };
  return {
    getState: () => s,
    subscribe: (cb: () => void) => (subs.add(cb), () => void subs.delete(cb)),
    set(next: Record<string, unknown>) {
      s = { ...s, ...next };
      for (const cb of subs) cb();
    },
  };
}

const mount = async (o: RoomPropsOverrides = {}) => {
  const view = render(<StudentRoom {...roomPropsFixture(o)} />);
  await settle();
  return view;
};
const root = () => document.querySelector<HTMLElement>('.sroom')!;
const toastText = () => document.querySelector('[data-part="room-toast"]')?.textContent ?? '';

describe('the room screen', () => {
  it('the reconnect veil while flaky on the stage, with the little ones\' text; no band under it', async () => {
    await mount({ reconnecting: true });
    expect(screen.getByText('Mạng yếu — đang nối lại…').closest('[data-part="room-veil"]')).not.toBeNull();
    expect(document.querySelector('[data-part="room-band"]')).toBeNull();
    expect(root().dataset.flags).toContain('veil');
  });

  it('a failed media room shows the failure band and no network signal', async () => {
    room.fakes.prepare = (r) => {
      const gate = deferred();
      gate.promise.catch(() => {});
      gate.reject(new Error('unreachable'));
      r.connectGate = gate;
    };
    await mount();
    await settle();
    expect(root().dataset.flags).toContain('failed');
    const band = document.querySelector<HTMLElement>('[data-part="room-band"]')!;
    expect(band.dataset.band).toBe('mediaDown');
    expect(band.textContent).toContain('Phòng chờ và danh sách lớp vẫn dùng được');
    expect(document.querySelector('[data-part="net-signal"]')).toBeNull();
  });

  it('welcomes once on the first connection, and the page takes the subject\'s language', async () => {
    await mount({ language: 'EN' });
    expect(toastText()).toBe("You're in! Hi An");
    expect(document.documentElement.lang).toBe('en');
    cleanup();
    expect(document.documentElement.lang).not.toBe('en');
  });

  it('the view reported follows the screen shown: the board once it is open', async () => {
    const onViewChange = vi.fn();
    const sync = fakeSync();
    const view = await mount({ workspace: { onViewChange } });
    expect(onViewChange).toHaveBeenLastCalledWith('stage');
    view.rerender(<StudentRoom {...roomPropsFixture({ workspace: { onViewChange }, board: { active: { sync: sync as never, initial: {} }, classSync: sync as never } })} />);
    await settle();
    expect(onViewChange).toHaveBeenLastCalledWith('board');
    expect(root().dataset.roomScreen).toBe('boards');
  });
});

describe('tabs', () => {
  const work = () => {
    const sync = fakeSync();
    let assigned: ((a: { pageId: string; title: string }) => void) | null = null;
    return {
      sync,
      openFirstTime: vi.fn(),
      hasContent: () => true,
      onAssigned: (fn: typeof assigned) => ((assigned = fn), () => void (assigned = null)),
      assign: () => assigned?.({ pageId: 'p', title: 'Bài 1' }),
    };
  };
  const withBoard = (w: ReturnType<typeof work>, o: RoomPropsOverrides = {}): StudentRoomProps => {
    const cls = fakeSync();
    return roomPropsFixture({ ...o, board: { active: { sync: cls as never, initial: {} }, classSync: cls as never, ...o.board }, workspace: { controller: w, ...o.workspace } });
  };

  it('a pull waits while the pointer is down on the board, and runs the tick after it comes up', async () => {
    vi.useFakeTimers();
    const w = work();
    const slots = { teacherBoard: () => <div className="board" data-testid="board" /> };
    render(<StudentRoom {...withBoard(w)} slots={slots} />);
    await settle();
    expect(root().dataset.view).toBe('board');
    fireEvent.pointerDown(screen.getByTestId('board'));
    act(() => w.assign());
    expect(root().dataset.view).toBe('board');
    expect(toastText()).toBe('Giáo viên vừa giao bài mới');
    fireEvent.pointerUp(document);
    expect(root().dataset.view).toBe('board');
    act(() => void vi.advanceTimersByTime(0));
    expect(root().dataset.view).toBe('workspace');
    expect(w.openFirstTime).toHaveBeenCalledTimes(1);
  });

  it('under the focus lock the work tab is closed: picking it toasts the lock, work assigned opens it', async () => {
    const w = work();
    render(<StudentRoom {...withBoard(w, { focus: 'on' })} />);
    await settle();
    const mine = screen.getByRole('tab', { name: /Bài của bạn/ });
    expect(mine.getAttribute('aria-disabled')).toBe('true');
    fireEvent.click(mine);
    expect(root().dataset.view).toBe('board');
    expect(toastText()).toBe('Đang Tập trung — cùng xem bảng của giáo viên nhé');
    act(() => w.assign());
    expect(root().dataset.view).toBe('workspace');
  });

  it('work assigned while the teacher presents: the toast shows, the tab stays and the work tab is locked; the stage follows the teacher', async () => {
    const w = work();
    const setForced = vi.fn();
    const props = withBoard(w, { activities: { showAgg: true }, board: { sources: { setForced } } });
    const view = render(<StudentRoom {...props} />);
    await settle();
    expect(setForced).toHaveBeenLastCalledWith(true);
    act(() => w.assign());
    expect(toastText()).toBe('Giáo viên vừa giao bài mới');
    expect(root().dataset.view).toBe('board');
    const mine = screen.getByRole('tab', { name: /Bài của bạn/ });
    expect(mine.getAttribute('aria-disabled')).toBe('true');
    fireEvent.click(mine);
    expect(toastText()).toBe('Giáo viên đang trình bày — cùng xem bảng của giáo viên nhé');
    view.unmount();
    expect(setForced).toHaveBeenLastCalledWith(false);
  });

  it('a hidden board pane keeps its element and stays laid out', async () => {
    const w = work();
    render(<StudentRoom {...withBoard(w)} slots={{ teacherBoard: () => <canvas data-testid="c" /> }} />);
    await settle();
    const canvas = screen.getByTestId('c');
    fireEvent.click(screen.getByRole('tab', { name: /Bài của bạn/ }));
    expect(root().dataset.view).toBe('workspace');
    expect(screen.getByTestId('c')).toBe(canvas);
    const pane = canvas.closest<HTMLElement>('.room-pane')!;
    expect(pane.hidden).toBe(false);
    expect(pane.dataset.hidden).toBe('');
    fireEvent.click(screen.getByRole('tab', { name: /Bảng của giáo viên/ }));
    expect(screen.getByTestId('c')).toBe(canvas);
    expect(pane.dataset.hidden).toBeUndefined();
  });
});

describe('the teacher\'s board hidden and shown again', () => {
  /** A board slot that counts the renderers it makes: one per mount of its canvas. */
  const counted = () => {
    const made = { renderers: 0, actives: [] as unknown[] };
    function Board({ active }: { active: unknown }) {
      made.actives.push(active);
      useEffect(() => void made.renderers++, []);
      return <canvas data-testid="c" />;
    }
    return { made, slots: { teacherBoard: ({ active }: { active: unknown }) => <Board active={active} /> } };
  };
  const sync = fakeSync();
  const shown = () => ({ active: { sync: sync as never, initial: {} }, classSync: sync as never });
  const hidden = (n: number) => ({ active: null, classSync: sync as never, hiddenSeq: n });

  it.each([
    ['without work', false],
    ['with work', true],
  ])('%s: the stage shows while the same canvas stays mounted, laid out and hidden, and is the one drawn again', async (_, withWork) => {
    const { made, slots } = counted();
    const workspace = withWork ? { controller: { sync: fakeSync(), hasContent: () => false } } : {};
    const props = (board: RoomPropsOverrides['board']) => ({ ...roomPropsFixture({ board, workspace }), slots });
    const view = render(<StudentRoom {...props(shown())} />);
    await settle();
    expect(root().dataset.roomScreen).toBe('boards');
    const canvas = screen.getByTestId('c');
    for (let i = 1; i <= 3; i++) {
      view.rerender(<StudentRoom {...props(hidden(i))} />);
      await settle();
      expect(root().dataset.roomScreen).toBe('stage');
      expect(document.querySelector('[data-screen="S25"]')!.hasAttribute('data-hidden')).toBe(false);
      const boards = document.querySelector<HTMLElement>('.room-boards')!;
      expect(boards.dataset.hidden).toBe('');
      expect(boards.hidden).toBe(false);
      expect(screen.getByTestId('c')).toBe(canvas);
      // The board's tab goes with the board.
      expect(screen.queryByRole('tab', { name: /Bảng của giáo viên/ })).toBeNull();
      view.rerender(<StudentRoom {...props(shown())} />);
      await settle();
      expect(root().dataset.roomScreen).toBe('boards');
      expect(root().dataset.view).toBe('board');
      expect(screen.getByTestId('c')).toBe(canvas);
    }
    expect(made.renderers).toBe(1);
    // While hidden the board is drawn from the record last shown.
    expect(made.actives.every((a) => (a as { sync: unknown }).sync === sync)).toBe(true);
  });

  it.each([
    ['the board closes (no class board any more)', null],
    ['another board replaces it', fakeSync()],
  ])('%s: the board is let go', async (_, next) => {
    const { made, slots } = counted();
    const view = render(<StudentRoom {...roomPropsFixture({ board: shown() })} slots={slots} />);
    await settle();
    view.rerender(<StudentRoom {...roomPropsFixture({ board: { active: null, classSync: next as never, hiddenSeq: 1 } })} slots={slots} />);
    await settle();
    expect(root().dataset.roomScreen).toBe('stage');
    expect(screen.queryByTestId('c')).toBeNull();
    expect(made.renderers).toBe(1);
  });
});

describe('leaving', () => {
  it('the dialog opens on the safe answer, says the work is on the device while ops are unsent, Escape keeps the class', async () => {
    const onLeave = vi.fn(async () => {});
    const sync = fakeSync({ pending: 2 });
    await mount({ onLeave, workspace: { controller: { sync, hasContent: () => true } } });
    const leave = screen.getAllByRole('button', { name: 'Rời lớp' })[0]!;
    leave.focus();
    fireEvent.click(leave);
    const dialog = screen.getByRole('dialog', { name: 'Rời lớp?' });
    expect(dialog.textContent).toContain('Bài của bạn đang lưu trên máy này');
    expect(dialog.textContent).not.toContain('đã được lưu');
    expect(document.activeElement?.textContent).toBe('Ở lại lớp');
    fireEvent.keyDown(document.activeElement!, { key: 'Tab' });
    expect(document.activeElement?.textContent).toBe('Rời lớp');
    fireEvent.keyDown(document.activeElement!, { key: 'Tab' });
    expect(document.activeElement?.textContent).toBe('Ở lại lớp');
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(onLeave).not.toHaveBeenCalled();
    fireEvent.click(leave);
    act(() => sync.set({ pending: 0 }));
    expect(screen.getByRole('dialog').textContent).toContain('Bài của bạn đã được lưu');
    fireEvent.click(screen.getByRole('dialog').querySelector('[data-part="confirm-go"]')!);
    await settle();
    expect(onLeave).toHaveBeenCalledTimes(1);
  });

  it('under the focus lock the button only hints, and never leaves', async () => {
    const onLeave = vi.fn(async () => {});
    await mount({ onLeave, focus: 'on' });
    fireEvent.click(screen.getAllByRole('button', { name: 'Rời lớp' })[0]!);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(toastText()).toContain('Giáo viên đang bật tập trung');
    expect(onLeave).not.toHaveBeenCalled();
  });
});

describe('render counts', () => {
  it('a props change re-renders only its branch', async () => {
    const counts = { board: 0, people: 0 };
    const sync = fakeSync();
    const slots = {
      teacherBoard: () => (counts.board++, <div />),
      people: () => (counts.people++, <div />),
    };
    const active = { sync: sync as never, initial: {} };
    const props = (o: RoomPropsOverrides) => ({ ...roomPropsFixture({ ...o, board: { active, classSync: sync as never, ...o.board } }), slots });
    const view = render(<StudentRoom {...props({})} />);
    await settle();
    const base = { ...counts };
    // Neither branch draws the spotlight yet.
    view.rerender(<StudentRoom {...props({ spotlight: { accountId: 'u-binh', fullName: 'Bình', since: '2026-12-19T02:05:00Z' } })} />);
    expect(counts).toEqual(base);
    // The stage's title changes: the board's pane is not drawn again.
    view.rerender(<StudentRoom {...props({ header: { ...roomPropsFixture().header, teacherName: 'Cô Hoa' } })} />);
    expect(counts.people).toBe(base.people + 1);
    expect(counts.board).toBe(base.board);
  });
});
