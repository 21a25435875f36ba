import { afterEach, describe, expect, it, vi } from 'vitest';
import type { LeaveReason } from '@moravine/classroom-kit/logic/reconnect';
import { askKindOf, createRejoin, mediaLeaveOf, noticeAfterBoardClosed, storeRejoinPorts, type Rejoin } from './after-leave';
import { FOCUS_RELEASE_MAX_MS, showNotice } from './after-leave-notice';
import { useAfterClass } from './after-leave-store';
import { openStay, stayOf } from './class-stay';
import type { Step } from './entry-steps';
import { heldBoardOf, type HoldableSync } from './held-board';
import { useLobbyStore } from './lobby/store';
import { useRoomStore } from './room';

afterEach(() => vi.useRealTimers());

describe('a media leave', () => {
  it.each<[string, LeaveReason, { byChoice?: boolean; inGroup?: boolean; mark?: number }, unknown]>([
    ['left on purpose', 'client', {}, { kind: 'ignore' }],
    ['the room was deleted', 'roomDeleted', {}, { kind: 'notice', notice: 'ended' }],
    ['another device took over', 'duplicate', {}, { kind: 'notice', notice: 'switched' }],
    ['moved out of a group room', 'removed', { inGroup: true }, { kind: 'group' }],
    ['a group room deleted', 'roomDeleted', { inGroup: true }, { kind: 'group' }],
    ['removed from the main room', 'removed', {}, { kind: 'rejoin', lostAt: 100_000 }],
    ['lost with its mark', 'lost', { mark: 30_000 }, { kind: 'rejoin', lostAt: 30_000 }],
    ['lost without a mark: the window is used up', 'lost', {}, { kind: 'rejoin', lostAt: 40_000 }],
  ])('%s', (_n, reason, o, want) => {
    expect(mediaLeaveOf(reason, { byChoice: o.byChoice ?? false, inGroup: o.inGroup ?? false, mark: o.mark, now: 100_000 })).toEqual(want);
  });

  it('reads the lobby as needing it and a device requirement as a failure', () => {
    const steps: Step[] = [{ step: 'lobby', ticket: {} as never }, { step: 'deviceRequired' }, { step: 'error', failure: 'server' }, { step: 'lobbyNeeded' }];
    expect(steps.map(askKindOf)).toEqual(['lobbyNeeded', 'error', 'error', 'lobbyNeeded']);
  });

  it('turns the lost notice into ended when the held board closes', () => {
    expect([noticeAfterBoardClosed('lost'), noticeAfterBoardClosed('switched'), noticeAfterBoardClosed(null)]).toEqual(['ended', 'switched', null]);
  });
});

describe('the rejoin over the entry attempt', () => {
  const room: Step = { step: 'room', join: {} as never, rejoinToken: 'rj' };

  it('aborts a hung join request and asks anew, then joins', async () => {
    vi.useFakeTimers({ now: 0 });
    const signals: AbortSignal[] = [];
    const joined = vi.fn();
    let calls = 0;
    const r = createRejoin({
      enter: (signal) => {
        signals.push(signal);
        calls += 1;
        return calls === 1 ? new Promise<Step>(() => undefined) : Promise.resolve(room);
      },
      view: () => 'stage',
      noticeShown: () => false,
      joined,
      blocked: vi.fn(),
      notice: vi.fn(),
      random: () => 0.5,
    });
    r.start(0);
    // Sent at 3 s, dropped by its tick at 7 s, aborted at 13 s.
    await vi.advanceTimersByTimeAsync(12_999);
    expect([signals.length, signals[0]!.aborted]).toEqual([1, false]);
    await vi.advanceTimersByTimeAsync(1);
    expect(signals[0]!.aborted).toBe(true);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(joined).toHaveBeenCalledOnce();
    expect(r.lostAt).toBeNull();
  });

  it('the lost page asks only when it is shown and the mark is kept; a block is stored', async () => {
    vi.useFakeTimers({ now: 0 });
    const blocked = vi.fn();
    const enter = vi.fn(async (): Promise<Step> => ({ step: 'blocked', block: 'REMOVED' }));
    const notice = vi.fn();
    const r = createRejoin({ enter, view: () => 'stage', noticeShown: () => false, joined: vi.fn(), blocked, notice, offline: () => false, onOnline: () => () => undefined });
    r.startComeBack();
    await vi.advanceTimersByTimeAsync(5_000);
    expect(enter).not.toHaveBeenCalled();
    r.start(-61_000);
    await vi.advanceTimersByTimeAsync(100);
    expect(blocked).toHaveBeenCalledOnce();
    expect(r.lostAt).toBeNull();
  });
});

describe('a rejoin that has stopped', () => {
  const room: Step = { step: 'room', join: {} as never, rejoinToken: 'rj' };
  const deferred = () => {
    let resolve!: (s: Step) => void;
    const promise = new Promise<Step>((r) => (resolve = r));
    return { promise, resolve };
  };

  it.each<[string, 'loop' | 'button']>([
    ['drops a "room" still in flight from the loop', 'loop'],
    ['drops a "room" still in flight from the page button', 'button'],
  ])('%s: the lesson ended meanwhile', async (_n, from) => {
    vi.useFakeTimers({ now: 0 });
    const answer = deferred();
    const joined = vi.fn();
    const enter = vi.fn(() => answer.promise);
    const r = createRejoin({ enter, view: () => 'stage', noticeShown: () => false, joined, blocked: vi.fn(), notice: vi.fn(), random: () => 0.5, offline: () => false });
    r.start(-61_000);
    const pressed = from === 'button' ? r.askOnce() : null;
    await vi.advanceTimersByTimeAsync(10);
    expect(enter).toHaveBeenCalledOnce();
    r.stop();
    answer.resolve(room);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(joined).not.toHaveBeenCalled();
    if (pressed) expect(await pressed).toBe(false);
    expect(enter).toHaveBeenCalledOnce();
  });

  it('the lost page that goes stops its asking, and only the start of a new loss allows it again', async () => {
    vi.useFakeTimers({ now: 0 });
    const enter = vi.fn(async (): Promise<Step> => ({ step: 'error', failure: 'network' }));
    const r = createRejoin({ enter, view: () => 'stage', noticeShown: () => true, joined: vi.fn(), blocked: vi.fn(), notice: vi.fn(), random: () => 0.5, offline: () => false });
    r.start(-61_000);
    r.startComeBack();
    await vi.advanceTimersByTimeAsync(7_000);
    const asked = enter.mock.calls.length;
    expect(asked).toBeGreaterThan(1);
    r.stopComeBack();
    await vi.advanceTimersByTimeAsync(30_000);
    expect(enter).toHaveBeenCalledTimes(asked);
    expect(r.lostAt).toBe(-61_000);
    r.stop();
    r.startComeBack();
    await vi.advanceTimersByTimeAsync(30_000);
    expect(enter).toHaveBeenCalledTimes(asked);
  });
});

describe('the rejoin answering "blocked" over the stores', () => {
  it('stores the block, closes the held board and forgets the stay', () => {
    const subs = new Set<() => void>();
    const sync: HoldableSync & { stops: number } = {
      stops: 0,
      getState: () => ({ status: 'offline', closed: null, pending: 0, boardClosed: false }),
      subscribe: (fn) => (subs.add(fn), () => void subs.delete(fn)),
      stop: () => void (sync.stops += 1),
    };
    const rejoin = { stop: vi.fn() } as unknown as Rejoin & { stop: ReturnType<typeof vi.fn> };
    openStay('sb', () => rejoin);
    useRoomStore.getState().setJoin('sb', {} as never);
    useLobbyStore.getState().setNotice('sb', { kind: 'lost', home: true });
    useAfterClass.getState().note('sb', { rejoin, heldBoard: heldBoardOf(sync, { dropQueue: () => undefined }) });

    storeRejoinPorts('sb', { view: () => 'stage' }).blocked({ step: 'blocked', block: 'REMOVED' } as Extract<Step, { step: 'blocked' }>);

    expect(useLobbyStore.getState().blocks['sb']).toBe('REMOVED');
    expect('sb' in useRoomStore.getState().joins).toBe(false);
    expect('sb' in useLobbyStore.getState().notices).toBe(false);
    expect(sync.stops).toBe(1);
    expect('sb' in useAfterClass.getState().bySubject).toBe(false);
    expect([stayOf('sb'), rejoin.stop.mock.calls.length]).toEqual([undefined, 1]);
  });
});

describe('showing a notice', () => {
  const stores = () => {
    const log: string[] = [];
    return {
      log,
      clearJoin: () => log.push('clear join'),
      clearTicket: () => log.push('clear ticket'),
      lostAtEnd: () => (log.push('lostAtEnd'), true),
      dropQueue: () => log.push('drop queue'),
    };
  };

  it('releases the focus lock first (offline for lost), then ends the stay', async () => {
    const s = stores();
    const unlockAll = vi.fn(async (o: { offline: boolean }) => void s.log.push(`unlock offline=${o.offline}`));
    expect(await showNotice('lost', { ...s, unlockAll })).toEqual({ lostAtEnd: false });
    expect(s.log).toEqual(['unlock offline=true', 'clear join', 'clear ticket']);
  });

  it('for an ended lesson counts the unsent strokes once and drops the queue', async () => {
    const s = stores();
    expect(await showNotice('ended', { ...s, unlockAll: async () => undefined })).toEqual({ lostAtEnd: true });
    expect(s.log).toEqual(['clear join', 'clear ticket', 'lostAtEnd', 'drop queue']);
  });

  it('shows the page after 3 s even when the release hangs or fails', async () => {
    vi.useFakeTimers();
    const s = stores();
    let done = false;
    void showNotice('switched', { ...s, unlockAll: () => new Promise(() => undefined) }).then(() => (done = true));
    await vi.advanceTimersByTimeAsync(FOCUS_RELEASE_MAX_MS - 1);
    expect(done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(done).toBe(true);
    const failed = stores();
    await showNotice('switched', { ...failed, unlockAll: () => Promise.reject(new Error('no')) });
    expect(failed.log).toEqual(['clear join', 'clear ticket']);
  });
});
