import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Rejoin } from './after-leave';
import { useAfterClass } from './after-leave-store';
import { leaveCounts } from '@moravine/classroom-kit/screens/student-room/media-rules';
import { endStay, openStay, stayOf } from './class-stay';
import { hasUnsent, heldBoardOf, type HoldableSync } from './held-board';

function fakeSync(state: Partial<ReturnType<HoldableSync['getState']>> = {}) {
  const subs = new Set<() => void>();
  let st = { status: 'online' as const, closed: null, pending: 0, boardClosed: false, ...state } as ReturnType<HoldableSync['getState']>;
  const sync = {
    stops: 0,
    getState: () => st,
    subscribe: (fn: () => void) => (subs.add(fn), () => void subs.delete(fn)),
    stop() {
      sync.stops += 1;
    },
    set(next: Partial<typeof st>) {
      st = { ...st, ...next };
      for (const f of subs) f();
    },
  };
  return sync;
}

describe('the board held on the lost page', () => {
  it.each<[string, Partial<ReturnType<HoldableSync['getState']>>, { online: boolean; closed: boolean; lostAtEnd: boolean }]>([
    ['online with nothing queued', {}, { online: true, closed: false, lostAtEnd: false }],
    ['offline with strokes queued', { status: 'offline', pending: 3 }, { online: false, closed: false, lostAtEnd: true }],
    ['closed by the server (the lesson ended)', { status: 'closed', closed: { code: 4410, reason: 'ended' } }, { online: false, closed: true, lostAtEnd: false }],
    ['the board closed at the lesson end, its socket still open', { boardClosed: true }, { online: true, closed: true, lostAtEnd: false }],
  ])('%s', (_n, state, want) => {
    const held = heldBoardOf(fakeSync(state), { dropQueue: () => undefined });
    expect({ online: held.online(), closed: held.closed(), lostAtEnd: held.lostAtEnd() }).toEqual(want);
  });

  it('tells its page of changes, drops the queue on ask, and stops once', () => {
    const sync = fakeSync();
    const drop = vi.fn();
    const held = heldBoardOf(sync, { dropQueue: drop });
    const seen = vi.fn();
    const off = held.subscribe(seen);
    sync.set({ status: 'offline' });
    off();
    sync.set({ status: 'online' });
    expect(seen).toHaveBeenCalledTimes(1);
    held.dropQueue();
    held.stop();
    held.stop();
    expect([drop.mock.calls.length, sync.stops, held.online()]).toEqual([1, 1, false]);
    expect(hasUnsent(null)).toBe(false);
  });
});

describe('a stay in class', () => {
  const fakeRejoin = () => ({ start: vi.fn(), stop: vi.fn(), startComeBack: vi.fn(), askOnce: vi.fn(), lostAt: null }) as unknown as Rejoin & { stop: ReturnType<typeof vi.fn> };
  beforeEach(() => {
    endStay('s1');
    useAfterClass.setState({ bySubject: {} });
  });

  it('is made once: a screen mounted again gets the same rejoin, whose hooks follow the screen that is up', () => {
    let made = 0;
    let hooksOf: (() => { view(): unknown }) | null = null;
    const make = (hooks: () => { view(): unknown }) => {
      made += 1;
      hooksOf = hooks;
      return fakeRejoin();
    };
    const a = openStay('s1', make);
    const b = openStay('s1', make);
    expect([made, a === b]).toEqual([1, true]);
    a.hooks = { view: () => 'workspace', joined: () => undefined, beforeNotice: () => undefined };
    expect(hooksOf!().view()).toBe('workspace');
  });

  it('ends when the page after the class lets the subject go, stopping its rejoin', () => {
    const rejoin = fakeRejoin();
    openStay('s1', () => rejoin);
    useAfterClass.getState().note('s1', { rejoin });
    useAfterClass.getState().note('s2', {});
    useAfterClass.getState().forget('s2');
    expect(stayOf('s1')).toBeDefined();
    useAfterClass.getState().forget('s1');
    expect([stayOf('s1'), rejoin.stop.mock.calls.length]).toEqual([undefined, 1]);
  });

  it('counts a media leave only from a room that had connected with the current token', () => {
    expect([leaveCounts('t1', 't1'), leaveCounts(null, 't1'), leaveCounts('t1', 't2'), leaveCounts(null, null)]).toEqual([true, false, false, false]);
  });
});
