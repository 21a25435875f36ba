// @vitest-environment jsdom
// The work's save state on the board screens, on a fake clock: the pill in
// the bar (always on the work, on the teacher's board only when it says
// more than "saved"), the network signal and the weak-network band giving
// way to an offline pill, the work's own banner taking the room's notice,
// and the reconnect veil over a media tab of the teacher's board only.
import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { roomPropsFixture, type RoomPropsOverrides } from '../room/props-fixture';
import { useFakeRooms, settle, advance } from './room-screen-fixture';
import { StudentRoom } from './StudentRoom';

vi.mock('../livekit/room-factory', () => import('./room-screen-fixture').then((m) => m.fakeRoomFactory));

useFakeRooms({ fakeClock: true });

function fakeStore<S extends object>(first: S) {
  const subs = new Set<() => void>();
  let s = first;
  return {
    getState: () => s,
    subscribe: (cb: () => void) => (subs.add(cb), () => void subs.delete(cb)),
    retryNow: vi.fn(),
    set(next: Partial<S>) {
      s = { ...s, ...next };
      act(() => subs.forEach((cb) => cb()));
    },
  };
}
const syncState = { status: 'online', offlineSince: null as number | null, pending: 0, perm: { stage: '' }, showcase: null, closed: null, boardClosed: false, queueFull: false, flushing: 0 };

function setup(o: RoomPropsOverrides = {}) {
  const cls = fakeStore(syncState);
  const work = fakeStore(syncState);
  const props = (n: RoomPropsOverrides = {}) =>
    roomPropsFixture({
      ...o,
      ...n,
      board: { active: { sync: cls as never, initial: { id: 'b1' } }, classSync: cls as never, ...o.board, ...n.board },
      workspace: { controller: { sync: work, hasContent: () => true }, ...o.workspace, ...n.workspace },
    });
  const view = render(<StudentRoom {...props()} />);
  return { cls, work, rerender: (n: RoomPropsOverrides) => view.rerender(<StudentRoom {...props(n)} />) };
}

const cluster = () => document.querySelector('.room-boards [data-part="status-cluster"]')!;
const pill = () => cluster().querySelector<HTMLElement>('[data-part="work-save"]')?.dataset.pill ?? null;
const band = () => document.querySelector<HTMLElement>('.room-boards [data-part="room-band"]')?.dataset.band ?? null;
const signal = () => cluster().querySelector('[data-part="net-signal"]') !== null;
const toWork = async () => {
  fireEvent.click(screen.getByRole('tab', { name: /Bài của bạn/ }));
  await settle();
};

describe('the save pill on the board screens', () => {
  it('on the work it always says where the work is; on the teacher’s board only when not saved', async () => {
    const r = setup();
    await settle();
    expect(document.querySelector('.sroom')?.getAttribute('data-view')).toBe('board');
    expect(pill()).toBeNull();
    r.work.set({ flushing: 2, pending: 2 });
    expect(pill()).toBe('sending');
    r.work.set({ flushing: 0, pending: 0 });
    expect(pill()).toBeNull();
    await toWork();
    expect(pill()).toBe('saved');
    // After the focus pill's place, before the stars and the signal.
    const order = [...cluster().children].map((c) => (c as HTMLElement).dataset.part ?? c.className);
    expect(order.indexOf('work-save')).toBeLessThan(order.length - 1);
  });

  it('offline away from the work: the pill says it, the signal and the weak-network band give way; its retry reaches the sync', async () => {
    const r = setup();
    await settle();
    expect(signal()).toBe(true);
    r.rerender({ reconnecting: true, workspace: { reachable: false } });
    r.work.set({ status: 'offline', offlineSince: Date.now() });
    await settle();
    expect(band()).toMatch(/^offlineVeil/);
    expect(signal()).toBe(true);
    await advance(5_000);
    expect(pill()).toBe('offline');
    expect(signal()).toBe(false);
    expect(band()).toBeNull();
    // The server answers again but the work still does not reach it: failed, with a retry.
    r.rerender({ reconnecting: false, workspace: { reachable: true } });
    await advance(10_000);
    expect(pill()).toBe('failed');
    fireEvent.click(screen.getByRole('button', { name: 'Thử lại' }));
    expect(r.work.retryNow).toHaveBeenCalledTimes(1);
  });

  it('on the work its own offline banner takes the room’s notice', async () => {
    const r = setup();
    await settle();
    await toWork();
    r.rerender({ reconnecting: true, workspace: { reachable: false } });
    r.work.set({ status: 'offline', offlineSince: Date.now() });
    await settle();
    expect(band()).toMatch(/^offlineVeil/);
    await advance(5_000);
    expect(band()).toBeNull();
    expect(pill()).toBeNull();
  });
});

describe('the reconnect veil on the teacher’s board', () => {
  const tab = (boardId: string, media: boolean) => ({ boardId, deleted: false, ...(media ? { media: { kind: 'web' } } : {}) });
  it.each([
    ['a web page shown', 't1', false, true],
    ['the board itself shown', 'b1', false, false],
    ['a web page under a showcase', 't1', true, false],
  ])('%s → veil %s', async (_, view, showcase, want) => {
    const sources = fakeStore({ mainId: 'b1', view, tabs: [tab('t1', true)] });
    const r = setup({ board: { sources } });
    await settle();
    if (showcase) r.cls.set({ showcase: { workspaceId: 'w', ownerUid: 'u-other' } as never });
    r.rerender({ reconnecting: true });
    await settle();
    const veil = document.querySelector('.room-boards [data-pane="board"] [data-part="room-veil"]');
    expect(veil !== null).toBe(want);
  });

  it('goes with the media tab', async () => {
    const sources = fakeStore({ mainId: 'b1', view: 't1', tabs: [tab('t1', true)] });
    const r = setup({ board: { sources } });
    await settle();
    r.rerender({ reconnecting: true });
    await settle();
    expect(document.querySelector('[data-pane="board"] [data-part="room-veil"]')).not.toBeNull();
    sources.set({ view: 'b1' });
    expect(document.querySelector('[data-part="room-veil"]')).toBeNull();
  });
});
