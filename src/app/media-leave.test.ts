import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { LeaveReason } from '@moravine/classroom-kit/logic/reconnect';
import { createRejoin, storeRejoinPorts } from './after-leave';
import { useAfterClass } from './after-leave-store';
import type { Step } from './entry-steps';
import { useLobbyStore } from './lobby/store';
import { onMediaLeft } from './media-leave';
import { useRoomStore, type RoomJoin } from './room';
import { RoomController } from './room-controller';
import type { StudentView } from './room-controller';
import { onSessionEnded, onSwitched, storeNoticePorts } from './room-notices';

const SUBJECT = 'sub-toan-3a';
const joinOf = (token: string): RoomJoin => ({ connection: { url: '/media', token }, session: { id: 'ses-1' } as never, room: { kind: 'MAIN' } });
const FIRST = joinOf('t-first');
const room: Step = { step: 'room', join: joinOf('t-again'), rejoinToken: 'rj' };
const network: Step = { step: 'error', failure: 'network' };
const never = () => new Promise<Step>(() => undefined);

type Answer = Step | (() => Promise<Step>);

/** The class as the screen wires it: the controller, the stores, the stay's rejoin and the media leave. */
function rig(o: { answers: (n: number) => Answer; view?: StudentView; inGroup?: boolean }) {
  const views: string[] = [];
  const calls: string[] = [];
  const reads = { session: 0, board: 0, hands: 0, level: 0, activities: 0 };
  let rejoining = false;
  const controller = new RoomController({
    viewerId: () => 'u-an',
    reads: Object.fromEntries(Object.keys(reads).map((k) => [k, async () => void (reads[k as keyof typeof reads] += 1)])) as never,
    events: new Proxy({} as never, { get: () => () => undefined }),
    reportView: async (_id, v) => void views.push(v),
    endsLinkSession: () => false,
    activeTurnId: () => null,
    random: () => 0.5,
  });
  const state = () => controller.setState({ sessionId: 'ses-1', joined: true, inRoom: true, rejoining });
  state();
  controller.setView(o.view ?? 'stage');
  let asked = 0;
  const rejoin = createRejoin({
    ...storeRejoinPorts(SUBJECT, {
      view: () => o.view ?? 'stage',
      onJoined: () => {
        rejoining = false;
        state();
      },
      beforeNotice: (k) => calls.push(`before ${k}`),
    }),
    enter: () => {
      const a = o.answers(++asked);
      return typeof a === 'function' ? a() : Promise.resolve(a);
    },
    random: () => 0.5,
    offline: () => false,
    onOnline: () => () => undefined,
  });
  const notices = storeNoticePorts(SUBJECT);
  const leave = (reason: LeaveReason, mark?: number) =>
    onMediaLeft(reason, mark, {
      stayOver: () => !useRoomStore.getState().joins[SUBJECT],
      byChoice: () => false,
      inGroup: () => o.inGroup ?? false,
      now: Date.now,
      group: () => calls.push('group'),
      ended: () => onSessionEnded(notices, { lostAtEnd: () => true, dropQueue: () => calls.push('drop') }),
      switched: () => onSwitched(notices, 'iPad của An'),
      rejoin: (lostAt) => {
        rejoining = true;
        state();
        rejoin.start(lostAt);
      },
    });
  const seen = () => ({
    token: useRoomStore.getState().joins[SUBJECT]?.connection.token ?? null,
    notice: useLobbyStore.getState().notices[SUBJECT]?.kind ?? null,
    block: useLobbyStore.getState().blocks[SUBJECT] ?? null,
    rejoining,
    asked,
  });
  return { leave, seen, views, calls, reads, rejoin, controller };
}

beforeEach(() => {
  vi.useFakeTimers({ now: 1_000_000 });
  useRoomStore.setState({ joins: { [SUBJECT]: FIRST } });
  useLobbyStore.setState({ lobbies: {}, blocks: {}, notices: {} });
  useAfterClass.setState({ bySubject: {} });
});
afterEach(() => vi.useRealTimers());

describe('a media leave in class, to its end', () => {
  it.each<[string, { reason: LeaveReason; mark?: number; inGroup?: boolean; view?: StudentView; answers: (n: number) => Answer }, number, Partial<ReturnType<ReturnType<typeof rig>['seen']>>]>([
    ['a drop is back in the class on the first ask', { reason: 'other', answers: () => room }, 5_000, { token: 't-again', notice: null, rejoining: false, asked: 1 }],
    ['stuck reconnecting for 60 s asks at once and TOKEN puts the student back', { reason: 'lost', mark: 940_000, answers: () => room }, 10, { token: 't-again', notice: null, asked: 1 }],
    ['a definite end (the flash) shows the ended page', { reason: 'other', answers: () => ({ step: 'flash', banner: {} as never }) }, 5_000, { notice: 'ended', asked: 1 }],
    ['another device in the class gives lost at once', { reason: 'other', answers: () => ({ step: 'ask', deviceLabel: 'iPad' }) }, 5_000, { notice: 'lost', asked: 1 }],
    ['removed from the main room: the server says removed', { reason: 'removed', answers: () => ({ step: 'blocked', block: 'REMOVED' }) }, 5_000, { token: null, block: 'REMOVED', notice: null }],
    ['the room deleted ends without asking', { reason: 'roomDeleted', answers: () => room }, 10_000, { notice: 'ended', asked: 0, token: 't-first' }],
    ['a duplicate identity is the switched page without asking', { reason: 'duplicate', answers: () => room }, 10_000, { notice: 'switched', asked: 0 }],
    ['a leave of our own changes nothing', { reason: 'client', answers: () => room }, 10_000, { notice: null, asked: 0, token: 't-first', rejoining: false }],
    ['moved out of a group room goes to the group router', { reason: 'removed', inGroup: true, answers: () => room }, 10_000, { notice: null, asked: 0, token: 't-first' }],
  ])('%s', async (_n, c, ms, want) => {
    const r = rig({ answers: c.answers, view: c.view, inGroup: c.inGroup });
    r.leave(c.reason, c.mark);
    await vi.advanceTimersByTimeAsync(ms);
    expect(r.seen()).toMatchObject(want);
    if (c.inGroup) expect(r.calls).toEqual(['group']);
  });

  it('while rejoining the connection is withheld and room reads are owed; back in, they are read and the view is reported again', async () => {
    let answer: Answer = network;
    const r = rig({ answers: () => answer });
    await vi.advanceTimersByTimeAsync(2_000);
    const before = { ...r.reads };
    expect(r.views).toEqual(['STAGE']);
    r.leave('other');
    expect(r.seen().rejoining).toBe(true);
    r.controller.resync();
    await vi.advanceTimersByTimeAsync(1_000);
    expect(r.reads.board).toBe(before.board);
    answer = room;
    await vi.advanceTimersByTimeAsync(5_000);
    expect(r.seen()).toMatchObject({ rejoining: false, token: 't-again' });
    await vi.advanceTimersByTimeAsync(1_000);
    expect(r.reads.board).toBeGreaterThan(before.board);
    expect(r.views).toEqual(['STAGE', 'STAGE']);
  });

  it('back in with nothing owed still reports the view again (the school keeps the seat by it)', async () => {
    const r = rig({ answers: () => room, view: 'workspace' });
    r.leave('other');
    await vi.advanceTimersByTimeAsync(5_000);
    expect(r.views).toEqual(['WORKSPACE', 'WORKSPACE']);
  });

  it('the 60 s window: failed asks on the stage give lost just after it, not before', async () => {
    const r = rig({ answers: () => network });
    r.leave('other');
    await vi.advanceTimersByTimeAsync(59_900);
    expect(r.seen().notice).toBeNull();
    await vi.advanceTimersByTimeAsync(4_700);
    expect(r.seen()).toMatchObject({ notice: 'lost', token: 't-first' });
    expect(r.calls).toEqual(['before lost']);
    // The mark is kept for the lost page's come-back.
    expect(r.rejoin.lostAt).toBe(1_000_000);
  });

  it('without any network each ask hangs, and lost still comes within about 4 s after the mark', async () => {
    const r = rig({ answers: () => never });
    r.leave('lost', 1_000_000 - 50_000);
    await vi.advanceTimersByTimeAsync(10_000 + 4_600);
    expect(r.seen().notice).toBe('lost');
  });

  it('on their own work the asks go on past 60 s until TOKEN', async () => {
    let answer: Answer = network;
    const r = rig({ answers: () => answer, view: 'workspace' });
    r.leave('other');
    await vi.advanceTimersByTimeAsync(90_000);
    expect(r.seen()).toMatchObject({ notice: null, rejoining: true });
    answer = room;
    await vi.advanceTimersByTimeAsync(5_000);
    expect(r.seen()).toMatchObject({ notice: null, rejoining: false, token: 't-again' });
  });

  it('a notice that came first wins: a later duplicate leave or rejoin answer changes nothing', async () => {
    const r = rig({ answers: () => room });
    r.leave('other');
    onSwitched(storeNoticePorts(SUBJECT), 'iPad của An');
    await vi.advanceTimersByTimeAsync(10_000);
    expect(r.seen()).toMatchObject({ notice: 'switched', token: 't-first' });
    expect(useAfterClass.getState().bySubject[SUBJECT]?.deviceLabel).toBe('iPad của An');
  });

  it('a stay already over ignores the room’s late leave', async () => {
    const r = rig({ answers: () => room });
    useRoomStore.getState().clearJoin(SUBJECT);
    expect(r.leave('removed')).toBe('over');
    await vi.advanceTimersByTimeAsync(10_000);
    expect(r.seen()).toMatchObject({ asked: 0, notice: null });
  });

  it('the ended notice notes the unsent strokes and the queue for the page', () => {
    const r = rig({ answers: () => room });
    r.leave('roomDeleted');
    const info = useAfterClass.getState().bySubject[SUBJECT]!;
    expect(info.lostAtEnd?.()).toBe(true);
    info.dropQueue?.();
    expect(r.calls).toEqual(['drop']);
    // The join stays until the page has released the focus lock.
    expect(r.seen().token).toBe('t-first');
  });
});
