import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { RtClient, type RtMessage } from '../lib/rt';
import { rtSockets } from '../lib/rt-fake-socket';
import { RELEASE_HANDOFF_MS, reportRevocation, RtChannel, type ChannelHandlers, type ClientCallbacks, type RtChannelDeps } from './rt';
import { setSessionLostHandler } from './apollo';

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
});

afterEach(() => {
  vi.useRealTimers();
});

/** A client the test drives: it records what the channel asks and plays status changes. */
function fakeClient() {
  const calls: string[] = [];
  let cb: ClientCallbacks | null = null;
  let online = false;
  const client = {
    calls,
    start: () => calls.push('start'),
    stop: () => {
      calls.push('stop');
      client.setOnline(false);
    },
    watch: (id: string) => calls.push(`watch ${id}`),
    unwatch: (id: string) => calls.push(`unwatch ${id}`),
    probe: () => calls.push('probe'),
    isOnline: () => online,
    busOk: () => null,
    setOnline(on: boolean) {
      if (online === on) return;
      online = on;
      cb?.onStatus(on);
    },
    push: (m: { type: string; session_id?: string }) => cb!.onMessage(m as RtMessage),
    bind: (c: ClientCallbacks) => {
      cb = c;
      return client;
    },
  };
  return client;
}

function setup(deps: Partial<RtChannelDeps> = {}) {
  const client = fakeClient();
  const warned: string[] = [];
  const revoked: string[] = [];
  const channel = new RtChannel({
    createClient: (c) => client.bind(c),
    onRevoked: (r) => revoked.push(r),
    random: () => 0.5,
    warn: (what) => warned.push(what),
    ...deps,
  });
  return { client, channel, warned, revoked };
}

function recorder(extra: Partial<ChannelHandlers> = {}) {
  const log: string[] = [];
  const t0 = Date.now();
  const at = () => Date.now() - t0;
  const h: ChannelHandlers = {
    onMessage: (m) => log.push(`${m.type}`),
    onResync: () => log.push(`resync@${at()}`),
    ...extra,
  };
  return { h, log, at };
}

describe('fan-out', () => {
  it('gives each use its own session and the messages of no session', () => {
    const { client, channel } = setup();
    const a = recorder();
    const b = recorder();
    channel.use('S1', a.h);
    channel.use('S2', b.h);
    client.push({ type: 'hands.changed', session_id: 'S1' });
    client.push({ type: 'stage.changed', session_id: 'S2' });
    client.push({ type: 'pong' });
    client.push({ type: 'lobby.changed', session_id: 'S9' });
    expect(a.log).toEqual(['hands.changed', 'pong']);
    expect(b.log).toEqual(['stage.changed', 'pong']);
  });

  it('one listener that throws does not keep the message from the others', () => {
    const { client, channel, warned } = setup();
    const after = recorder();
    channel.use('S1', recorder({ onMessage: () => {
      throw new Error('screen bug');
    } }).h);
    channel.use('S1', after.h);
    client.push({ type: 'session.ended', session_id: 'S1' });
    expect(after.log).toEqual(['session.ended']);
    expect(warned).toEqual(['handler of session.ended']);
  });

  it('watches a session once however many screens use it, and stops with the last use', () => {
    const { client, channel } = setup();
    const u1 = channel.use('S1', recorder().h);
    const u2 = channel.use('S1', recorder().h);
    const u3 = channel.use(null, recorder().h);
    u1.end();
    u1.end();
    expect(client.calls).toEqual(['watch S1', 'start', 'start', 'start']);
    u2.end();
    u3.end();
    expect(client.calls.slice(4)).toEqual([]);
    vi.advanceTimersByTime(RELEASE_HANDOFF_MS);
    expect(client.calls.slice(4)).toEqual(['unwatch S1', 'stop']);
  });

  it('hands the watch and the connection over to the next screen of the same session', () => {
    const { client, channel } = setup();
    const lobby = channel.use('S1', recorder().h);
    lobby.end();
    const room = recorder();
    const inClass = channel.use('S1', room.h);
    vi.advanceTimersByTime(RELEASE_HANDOFF_MS);
    // Never unwatched, never stopped: a notice of the hand-over reaches the class.
    expect(client.calls.filter((c) => c.startsWith('unwatch') || c === 'stop')).toEqual([]);
    client.push({ type: 'focus.changed', session_id: 'S1' });
    expect(room.log).toEqual(['focus.changed']);
    inClass.end();
    vi.advanceTimersByTime(RELEASE_HANDOFF_MS);
    expect(client.calls.slice(-2)).toEqual(['unwatch S1', 'stop']);
  });

  it('probes on the platform offline event only while in use', () => {
    const fns = new Set<() => void>();
    const net = { addEventListener: (_: 'offline', f: () => void) => fns.add(f), removeEventListener: (_: 'offline', f: () => void) => fns.delete(f) };
    const { client, channel } = setup({ net });
    const u = channel.use('S1', recorder().h);
    for (const f of fns) f();
    u.end();
    vi.advanceTimersByTime(RELEASE_HANDOFF_MS);
    expect(fns.size).toBe(0);
    expect(client.calls).toContain('probe');
  });
});

describe('offline poll and resync', () => {
  it('offline for 20 s and back: polls at 5 to 10 s and 10 s later, then one resync 0 to 2 s after', async () => {
    const { client, channel } = setup();
    const polls: number[] = [];
    const r = recorder();
    r.h.onOfflinePoll = () => polls.push(r.at());
    channel.use('S1', r.h);
    client.setOnline(true);
    await vi.advanceTimersByTimeAsync(1_000);
    client.setOnline(false);
    await vi.advanceTimersByTimeAsync(20_000);
    client.setOnline(true);
    await vi.advanceTimersByTimeAsync(30_000);
    // r = 0.5: first poll 7.5 s after the drop, the next 10 s later; resync 1 s after the return
    expect(polls).toEqual([8_500, 18_500]);
    expect(r.log).toEqual(['resync@22000']);
  });

  it('no resync when the socket never went down, nor for the first connection of a screen', async () => {
    const { client, channel } = setup();
    channel.use('S1', recorder().h);
    client.setOnline(true);
    const open = recorder();
    channel.use('S1', open.h);
    const early = setup();
    const first = recorder();
    early.channel.use('S1', first.h);
    await vi.advanceTimersByTimeAsync(3_000);
    early.client.setOnline(true);
    await vi.advanceTimersByTimeAsync(60_000);
    expect([open.log, first.log]).toEqual([[], []]);
  });

  it('polls from the start when the socket never comes up, with onResync standing in for a missing poll handler', async () => {
    const { client, channel } = setup();
    const r = recorder();
    channel.use('S1', r.h);
    await vi.advanceTimersByTimeAsync(20_000);
    expect(r.log).toEqual(['resync@7500', 'resync@17500']);
    // The first connection, however late, owes no resync; a later loss does.
    client.setOnline(true);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(r.log).toEqual(['resync@7500', 'resync@17500']);
    client.setOnline(false);
    client.setOnline(true);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(r.log).toEqual(['resync@7500', 'resync@17500', 'resync@26000']);
  });

  it('a drop during the resync wait cancels it; the next return resyncs once', async () => {
    const { client, channel } = setup();
    const r = recorder({ onOfflinePoll: () => {} });
    channel.use('S1', r.h);
    client.setOnline(true);
    client.setOnline(false);
    await vi.advanceTimersByTimeAsync(2_000);
    client.setOnline(true);
    await vi.advanceTimersByTimeAsync(500);
    client.setOnline(false);
    await vi.advanceTimersByTimeAsync(2_000);
    client.setOnline(true);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(r.log).toEqual(['resync@5500']);
  });

  it('shows offline only after the 5 s grace, and not once back', async () => {
    const { client, channel } = setup();
    const u = channel.use('S1', recorder().h);
    const seen: boolean[] = [];
    u.subscribe(() => seen.push(u.offline));
    await vi.advanceTimersByTimeAsync(4_999);
    expect(u.offline).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(u.offline).toBe(true);
    client.setOnline(true);
    expect(u.offline).toBe(false);
    client.setOnline(false);
    expect(seen).toEqual([true, false, true]);
  });

  it('an ended use polls and resyncs no more', async () => {
    const { client, channel } = setup();
    const r = recorder();
    const keep = channel.use(null, recorder().h);
    channel.use('S1', r.h).end();
    await vi.advanceTimersByTimeAsync(20_000);
    client.setOnline(true);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(r.log).toEqual([]);
    keep.end();
  });
});

describe('the confirmed watch', () => {
  function watchedLog() {
    const log: string[] = [];
    const h: ChannelHandlers = { onMessage: () => {}, onResync: () => log.push('resync'), onOfflinePoll: () => {}, onWatched: () => log.push('watched') };
    return { log, h };
  }

  it.each([
    ['the acknowledgement of its own session', [{ type: 'watching', session_id: 'S1' }], ['watched']],
    ['an acknowledgement that names no session', [{ type: 'watching' }], ['watched']],
    ['only once for repeated acknowledgements', [{ type: 'watching', session_id: 'S1' }, { type: 'watching', session_id: 'S1' }], ['watched']],
    ['not for the acknowledgement of another session', [{ type: 'watching', session_id: 'S2' }], []],
    ['not for other messages', [{ type: 'hands.changed', session_id: 'S1' }], []],
  ])('tells a use once its watch is up: %s', async (_name, frames, want) => {
    const { client, channel } = setup();
    const r = watchedLog();
    channel.use('S1', r.h);
    client.setOnline(true);
    for (const f of frames) client.push(f);
    await vi.advanceTimersByTimeAsync(10);
    expect(r.log).toEqual(want);
  });

  it('tells a use at once when its session was already confirmed on this connection, not after a new one', async () => {
    const { client, channel } = setup();
    channel.use('S1', watchedLog().h);
    client.setOnline(true);
    client.push({ type: 'watching', session_id: 'S1' });
    const later = watchedLog();
    channel.use('S1', later.h);
    await vi.advanceTimersByTimeAsync(0);
    expect(later.log).toEqual(['watched']);
    client.setOnline(false);
    client.setOnline(true);
    const afterDrop = watchedLog();
    channel.use('S1', afterDrop.h);
    await vi.advanceTimersByTimeAsync(0);
    expect(afterDrop.log).toEqual([]);
    client.push({ type: 'watching', session_id: 'S1' });
    expect(afterDrop.log).toEqual(['watched']);
  });

  it('leaves a return after a drop to the resync, and an ended use untold', async () => {
    const { client, channel } = setup();
    const r = watchedLog();
    channel.use('S1', r.h);
    client.setOnline(true);
    client.setOnline(false);
    client.setOnline(true);
    client.push({ type: 'watching', session_id: 'S1' });
    await vi.advanceTimersByTimeAsync(5_000);
    expect(r.log).toEqual(['resync']);
    const gone = watchedLog();
    channel.use('S1', gone.h).end();
    client.push({ type: 'watching', session_id: 'S1' });
    expect(gone.log).toEqual([]);
  });
});

describe('revocation', () => {
  it.each([
    ['SESSION_REVOKED:password_reset', 'PASSWORD_RESET'],
    ['SESSION_EXPIRED', 'EXPIRED'],
    ['UNAUTHENTICATED', 'EXPIRED'],
    ['SESSION_REVOKED:policy_reduced', 'POLICY_REDUCED'],
    ['SESSION_REVOKED:logout', null],
    ['SESSION_REVOKED:LOGOUT', null],
  ])('a 4401 close %s signs out with %s', async (closeReason, signedOut) => {
    const sockets = rtSockets();
    const lost: (string | null)[] = [];
    setSessionLostHandler((r) => lost.push(r));
    const channel = new RtChannel({
      createClient: (cb) => new RtClient({ url: 'ws://x/edu/ws', protocols: () => ['moravine.rt.v1'], socket: sockets.factory, page: null, ...cb }),
      onRevoked: reportRevocation,
    });
    channel.use('S1', recorder().h);
    await vi.advanceTimersByTimeAsync(0);
    sockets.last().open();
    sockets.last().serverClose(4401, closeReason);
    await vi.advanceTimersByTimeAsync(60_000);
    setSessionLostHandler(null);
    // The device's own sign-out handles itself: no session-lost flow.
    expect(lost).toEqual(signedOut === null ? [] : [signedOut]);
    expect(sockets.made).toHaveLength(1);
  });
});
