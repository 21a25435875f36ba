import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { safetyPollMs } from '@moravine/classroom-kit/logic/rt-pacing';
import type { RtMessage } from '../lib/rt';
import { RtChannel, type ClientCallbacks } from './rt';
import { RoomController, type RoomEvents, type RoomState } from './room-controller';
import type { RoomRead } from './room-dispatch';

const READS: RoomRead[] = ['session', 'board', 'hands', 'level', 'activities'];
const IN_ROOM: RoomState = { sessionId: 'ses-1', joined: true, inRoom: true, rejoining: false };

/** Reads counted with their start times; each answers after `latency` ms. */
function rig(o: { activeTurn?: string | null; link?: boolean; latency?: number; random?: () => number } = {}) {
  const starts: Record<RoomRead, number[]> = { session: [], board: [], hands: [], level: [], activities: [] };
  const events: { name: string; args: unknown[] }[] = [];
  const views: string[] = [];
  const latency = o.latency ?? 20;
  const reads = Object.fromEntries(
    READS.map((r) => [
      r,
      () => {
        starts[r].push(Date.now());
        return new Promise((res) => setTimeout(res, latency));
      },
    ]),
  ) as Record<RoomRead, () => Promise<unknown>>;
  const record = (name: string) => (...args: unknown[]) => void events.push({ name, args });
  const sink = new Proxy({} as RoomEvents, { get: (_t, name: string) => record(name) });
  const c = new RoomController({
    viewerId: () => 'u-an',
    reads,
    events: sink,
    reportView: async (id, v) => void views.push(`${id}:${v}`),
    endsLinkSession: () => o.link ?? false,
    activeTurnId: () => o.activeTurn,
    timers: { setTimeout: (fn, ms) => setTimeout(fn, ms), clearTimeout: (h) => clearTimeout(h as number), now: () => Date.now() },
    random: o.random ?? (() => 0.5),
  });
  const counts = () => Object.fromEntries(READS.map((r) => [r, starts[r].length]).filter(([, n]) => n !== 0));
  const names = () => events.map((e) => e.name);
  return { c, starts, events, views, counts, names };
}

const msg = (type: string, fields: Record<string, unknown> = {}) => ({ type, session_id: 'ses-1', ...fields }) as unknown as RtMessage;

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(1_000_000);
});
afterEach(() => vi.useRealTimers());

/** Enters the room and lets the entry read settle, then forgets it. */
async function entered(r: ReturnType<typeof rig>, state: RoomState = IN_ROOM) {
  r.c.setState(state);
  await vi.advanceTimersByTimeAsync(2_000);
  for (const k of READS) r.starts[k].length = 0;
}

describe('the dispatch table', () => {
  it.each<[string, Record<string, unknown>, Record<string, number>, string[]]>([
    ['session.changed', {}, { session: 1, board: 1 }, []],
    ['session.changed', { parts: ['board'] }, { board: 1 }, []],
    ['session.changed', { parts: ['session'] }, { session: 1 }, []],
    ['session.changed', { parts: ['nonsense'] }, { session: 1, board: 1 }, []],
    ['focus.changed', { parts: ['session'] }, { session: 1 }, []],
    ['stage.changed', { parts: ['board'] }, { board: 1 }, []],
    ['session.settings.changed', {}, { session: 1, board: 1 }, []],
    ['hands.changed', {}, { hands: 1 }, []],
    ['speak.changed', {}, { hands: 1 }, []],
    ['hand.pins.changed', {}, { hands: 1 }, []],
    ['spotlight.changed', {}, { session: 1 }, []],
    ['mic.policy.changed', {}, { session: 1 }, []],
    ['host.changed', {}, { session: 1 }, []],
    ['chat.settings.changed', {}, { session: 1 }, []],
    ['mic.override.changed', {}, { session: 1 }, []],
    ['class.board_ui.changed', {}, { level: 1 }, []],
    ['activity.timer.changed', {}, { activities: 1 }, []],
    ['activity.plan.changed', {}, { activities: 1 }, []],
    ['activity.pick.changed', {}, { activities: 1 }, []],
    ['class.reactions.changed', {}, { activities: 1 }, []],
    ['activity.quiz.changed', {}, { activities: 1 }, []],
    ['activity.star.visibility.changed', {}, { activities: 1 }, []],
    ['activity.star.changed', { student_id: 'u-an', reason: 'GOOD', delta: 1 }, { activities: 1 }, ['star']],
    ['activity.star.changed', { student_id: 'u-binh', reason: 'GOOD', delta: 1 }, { activities: 1 }, []],
    ['activity.star.changed', { student_id: 'u-an', delta: 1 }, { activities: 1 }, []],
    ['activity.quickcheck.changed', {}, {}, ['quickCheck']],
    ['screenshare.changed', { share_id: 's', sharer_account_id: 'u-b', state: 'STARTED' }, { session: 1 }, ['share']],
    ['participant.removed', { removal_id: 'rm-1' }, {}, ['removed']],
    ['mic.muted', {}, {}, ['micMuted']],
    ['reaction', { from_account_id: 'u-b', emoji: 'HEART' }, {}, ['reaction']],
    ['reaction', { from_account_id: 'u-b', emoji: 'POOP' }, {}, []],
    ['speak.invited', { turn_id: 't1', from_account_id: 'u-gv' }, {}, ['speak']],
    ['speak.ended', { turn_id: 't1' }, {}, ['speak']],
    ['session.ended', { reason: 'TEACHER' }, { session: 1 }, ['ended']],
    ['device.superseded', { device_label: 'Máy bố' }, {}, ['switched']],
    ['admitted', { entry_id: 'lob-1' }, {}, ['admitted']],
    ['chat.posted', { seq: 3 }, {}, ['chat']],
    ['chat.message', { seq: 3, group_id: 'g1', message: {} }, {}, ['chat']],
    ['chat.hidden', { message_id: 'm1' }, {}, ['chat']],
    ['chat.edited', { message_id: 'm1', seq: 4 }, {}, ['chat']],
    ['chat.recalled', { message_id: 'm1', seq: 4 }, {}, ['chat']],
    ['groups.changed', { groups_version: 2 }, {}, ['group']],
    ['group.invite', { group_id: 'g1' }, {}, ['group']],
    ['group.visit.changed', { group_id: 'g1', visitors: [] }, {}, ['group']],
    ['lobby.changed', {}, {}, []],
    ['roster.changed', {}, {}, []],
    ['focus.status.changed', {}, {}, []],
    ['room.lock.changed', {}, {}, []],
    ['activity.quiz.progress', {}, {}, []],
    ['no.such.type', {}, {}, []],
  ])('%s %j reads %j and tells %j', async (type, fields, reads, told) => {
    const r = rig();
    await entered(r);
    r.c.dispatch(msg(type, fields));
    await vi.advanceTimersByTimeAsync(2_000);
    expect(r.counts()).toEqual(reads);
    expect(r.names()).toEqual(told);
  });

  it('routes chat by its group and hands the star and speak events on', async () => {
    const r = rig();
    await entered(r);
    r.c.dispatch(msg('chat.posted', { seq: 1 }));
    r.c.dispatch(msg('chat.posted', { seq: 2, group_id: 'g1' }));
    r.c.dispatch(msg('chat.recalled', { message_id: 'm', seq: 3 }));
    r.c.dispatch(msg('activity.star.changed', { student_id: 'u-an', reason: 'HELP', delta: 2, star_id: 'st-1' }));
    r.c.dispatch(msg('speak.invited', { turn_id: 't9' }));
    expect(r.events.map((e) => e.args.slice(-1)[0])).toEqual([
      'class',
      'group',
      'both',
      { starId: 'st-1', reason: 'HELP', delta: 2 },
      { kind: 'invited', turnId: 't9', from: null },
    ]);
  });

  it('a link lesson ended by the teacher ends the sign-in, not the class page', async () => {
    const r = rig({ link: true });
    await entered(r);
    r.c.dispatch(msg('session.ended', { reason: 'TEACHER' }));
    await vi.advanceTimersByTimeAsync(2_000);
    expect(r.events).toEqual([{ name: 'sessionLost', args: ['SESSION_ENDED'] }]);
    expect(r.counts()).toEqual({});
  });

  it('records when the teacher muted the microphone', async () => {
    const r = rig();
    await entered(r);
    r.c.dispatch(msg('mic.muted'));
    expect(r.events).toEqual([{ name: 'micMuted', args: [Date.now()] }]);
  });
});

describe('pacing', () => {
  it('20 hands notices in 200 ms make one read 300 to 800 ms after the last', async () => {
    for (const random of [() => 0, () => 0.999]) {
      const r = rig({ random });
      await entered(r);
      for (let i = 0; i < 20; i++) {
        r.c.dispatch(msg('hands.changed'));
        await vi.advanceTimersByTimeAsync(10);
      }
      const last = Date.now() - 10;
      await vi.advanceTimersByTimeAsync(3_000);
      expect(r.starts.hands).toHaveLength(1);
      const after = r.starts.hands[0]! - last;
      expect(after).toBeGreaterThanOrEqual(300);
      expect(after).toBeLessThanOrEqual(800);
    }
  });

  it('an override reads at once, a policy change within 500 ms', async () => {
    const r = rig({ random: () => 0.999 });
    await entered(r);
    const t0 = Date.now();
    r.c.dispatch(msg('mic.override.changed'));
    expect(r.starts.session).toEqual([t0]);
    await vi.advanceTimersByTimeAsync(100);
    r.c.dispatch(msg('mic.policy.changed'));
    await vi.advanceTimersByTimeAsync(1_000);
    expect(r.starts.session).toHaveLength(2);
    expect(r.starts.session[1]! - (t0 + 100)).toBeLessThan(500);
  });

  it('keeps one session read in flight: a burst during it gives one more read, started after it', async () => {
    const r = rig({ latency: 1_000 });
    await entered(r);
    r.c.dispatch(msg('mic.override.changed'));
    for (let i = 0; i < 5; i++) r.c.dispatch(msg('mic.override.changed'));
    await vi.advanceTimersByTimeAsync(999);
    expect(r.starts.session).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(3_000);
    expect(r.starts.session).toHaveLength(2);
    expect(r.starts.session[1]! - r.starts.session[0]!).toBeGreaterThanOrEqual(1_000);
  });

  it.each<[string, boolean, boolean | null, number[]]>([
    ['a healthy bus', true, true, [67_500, 135_000]],
    ['a bus not known healthy', true, null, [10_000, 20_000, 30_000]],
    ['an unhealthy bus', true, false, [10_000, 20_000, 30_000]],
    ['the channel down', false, true, []],
  ])('polls the session and board at the safety pace with %s', async (_what, online, busOk, at) => {
    const r = rig({ latency: 1 });
    await entered(r);
    const t0 = Date.now();
    r.c.setSafetyPoll(safetyPollMs({ active: true, online, busOk }, 0.5));
    await vi.advanceTimersByTimeAsync(140_000);
    const within = at.filter((t) => t <= 140_000);
    expect(r.starts.session.map((t) => t - t0).slice(0, within.length)).toEqual(within);
    expect(r.starts.board.map((t) => t - t0).slice(0, within.length)).toEqual(within);
    if (at.length === 0) expect(r.counts()).toEqual({});
  });

  it('the safety poll stops when asked (page hidden) and reads the board only when room reads are allowed', async () => {
    const r = rig({ latency: 1 });
    await entered(r);
    r.c.setSafetyPoll(10_000);
    await vi.advanceTimersByTimeAsync(10_000);
    r.c.setState({ ...IN_ROOM, rejoining: true });
    await vi.advanceTimersByTimeAsync(10_000);
    expect(r.counts()).toEqual({ session: 2, board: 1 });
    r.c.setSafetyPoll(0);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(r.counts()).toEqual({ session: 2, board: 1 });
  });
});

describe('entering, resync, the offline poll and owed reads', () => {
  it('re-reads the session once at once on entering, and reports the view once', async () => {
    const r = rig();
    r.c.setView('board');
    r.c.setState(IN_ROOM);
    expect(r.starts.session).toEqual([Date.now()]);
    r.c.setView('board');
    r.c.setView('workspace');
    r.c.setView('workspace');
    await vi.advanceTimersByTimeAsync(50);
    expect(r.views).toEqual(['ses-1:BOARD', 'ses-1:WORKSPACE']);
  });

  it('resync reads the session, the room parts and activities, and reports the view again', async () => {
    const r = rig({ activeTurn: 't2' });
    await entered(r);
    r.c.setView('stage');
    r.c.dispatch(msg('speak.invited', { turn_id: 't1' }));
    r.events.length = 0;
    r.c.dispatch(msg('hands.changed'));
    r.c.resync();
    await vi.advanceTimersByTimeAsync(3_000);
    expect(r.counts()).toEqual({ session: 1, board: 1, level: 1, hands: 1, activities: 1 });
    expect(r.names()).toEqual(['refreshGroups', 'speak']);
    expect(r.events[1]!.args[0]).toEqual({ kind: 'ended', turnId: 't1' });
    expect(r.views).toEqual(['ses-1:STAGE', 'ses-1:STAGE']);
  });

  it.each<[string, string | null, string[]]>([
    ['the answer after the reconnection names another turn', 't2', ['refreshGroups', 'speak']],
    ['the answer names no turn', null, ['refreshGroups', 'speak']],
    ['the answer still names the invited turn', 't1', ['refreshGroups']],
  ])('a missed end is judged by the hands answer after the reconnection: %s', async (_name, after, names) => {
    const o: { activeTurn?: string | null } = { activeTurn: 't1' };
    const r = rig(o);
    await entered(r);
    r.c.dispatch(msg('speak.invited', { turn_id: 't1' }));
    r.events.length = 0;
    // The school's answer to the re-read after the reconnection.
    o.activeTurn = after;
    r.c.resync();
    // Before that answer, the last read still says t1: nothing is made up yet.
    expect(r.names()).toEqual(['refreshGroups']);
    await vi.advanceTimersByTimeAsync(3_000);
    expect(r.names()).toEqual(names);
    if (names.length === 2) expect(r.events[1]!.args[0]).toEqual({ kind: 'ended', turnId: 't1' });
  });

  it('the invited turn still active ends nothing', async () => {
    const r = rig({ activeTurn: 't1' });
    await entered(r);
    r.c.dispatch(msg('speak.invited', { turn_id: 't1' }));
    r.c.resync();
    expect(r.names()).toEqual(['speak', 'refreshGroups']);
  });

  it('the offline poll reads the session and the board now', async () => {
    const r = rig();
    await entered(r);
    r.c.offlinePoll();
    expect(r.counts()).toEqual({ session: 1, board: 1 });
  });

  it('while rejoining, room reads are owed and done once when back; the view is only remembered', async () => {
    const r = rig();
    await entered(r);
    r.c.setState({ ...IN_ROOM, rejoining: true });
    for (const t of ['hands.changed', 'class.board_ui.changed', 'session.changed', 'activity.plan.changed']) r.c.dispatch(msg(t));
    r.c.setView('workspace');
    r.c.offlinePoll();
    await vi.advanceTimersByTimeAsync(3_000);
    // The notice's read and the poll's merge into one.
    expect(r.counts()).toEqual({ session: 1 });
    expect(r.views).toEqual([]);
    r.c.setState(IN_ROOM);
    await vi.advanceTimersByTimeAsync(3_000);
    // The activity notice heard meanwhile is read too (a quiz's new page would be missed).
    expect(r.counts()).toEqual({ session: 1, board: 1, level: 1, hands: 1, activities: 1 });
    expect(r.views).toEqual(['ses-1:WORKSPACE']);
    // Owed once: back again owes nothing.
    r.c.setState({ ...IN_ROOM, rejoining: true });
    r.c.setState(IN_ROOM);
    await vi.advanceTimersByTimeAsync(3_000);
    expect(r.counts()).toEqual({ session: 1, board: 1, level: 1, hands: 1, activities: 1 });
  });

  it('reads nothing after dispose', async () => {
    const r = rig();
    await entered(r);
    r.c.dispatch(msg('hands.changed'));
    r.c.dispose();
    r.c.dispatch(msg('mic.override.changed'));
    r.c.resync();
    await vi.advanceTimersByTimeAsync(3_000);
    expect(r.counts()).toEqual({});
  });
});

describe('on the application channel', () => {
  /** The channel over a client the test switches on and off and pushes messages through. */
  function channel(random: number) {
    let cb: ClientCallbacks | null = null;
    let online = true;
    const ch = new RtChannel({
      createClient: (c) => {
        cb = c;
        return { start() {}, stop() {}, watch() {}, unwatch() {}, probe() {}, isOnline: () => online, busOk: () => true };
      },
      onRevoked: () => {},
      random: () => random,
    });
    const set = (on: boolean) => {
      online = on;
      cb!.onStatus(on);
    };
    return { ch, set, push: (m: RtMessage) => cb!.onMessage(m) };
  }

  it.each([0, 0.999])('a drop polls the session and board every 10 s; the return resyncs the room 0 to 2 s later (r = %s)', async (random) => {
    const r = rig({ latency: 1, random: () => random });
    await entered(r);
    const c = channel(random);
    const use = c.ch.use('ses-1', { onMessage: (m) => r.c.dispatch(m), onResync: () => r.c.resync(), onOfflinePoll: () => r.c.offlinePoll() });
    c.set(true);
    c.push(msg('hands.changed'));
    c.push(msg('hands.changed', { session_id: 'ses-other' }));
    await vi.advanceTimersByTimeAsync(1_000);
    expect(r.counts()).toEqual({ hands: 1 });
    r.starts.hands.length = 0;
    const down = Date.now();
    c.set(false);
    await vi.advanceTimersByTimeAsync(20_000);
    const polls = r.starts.session.map((t) => t - down);
    expect(polls).toHaveLength(2);
    expect(polls[1]! - polls[0]!).toBe(10_000);
    expect(r.starts.board.map((t) => t - down)).toEqual(polls);
    for (const k of READS) r.starts[k].length = 0;
    const back = Date.now();
    c.set(true);
    await vi.advanceTimersByTimeAsync(2_100);
    expect(r.counts()).toEqual({ session: 1, board: 1, hands: 1, level: 1, activities: 1 });
    expect(r.starts.session[0]! - back).toBeLessThan(2_000);
    use.end();
  });
});
