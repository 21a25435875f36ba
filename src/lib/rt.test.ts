import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { safetyPollMs } from '@moravine/classroom-kit/logic/rt-pacing';
import { parseMessage, revokedReasonOf, RtClient, type PageEvents, type RtClientOptions, type RtMessage } from './rt';
import { rtSockets, type FakeRtSocket } from './rt-fake-socket';
import { rtProtocols } from './shell';

const flush = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
});

afterEach(() => {
  vi.useRealTimers();
});

function fakePage() {
  type Fn = (ev: { persisted?: boolean }) => void;
  const fns = { pagehide: new Set<Fn>(), pageshow: new Set<Fn>() };
  const page: PageEvents & { fire(type: 'pagehide' | 'pageshow', persisted?: boolean): void; listeners(): number } = {
    addEventListener: (type, fn) => fns[type].add(fn),
    removeEventListener: (type, fn) => fns[type].delete(fn),
    fire: (type, persisted = false) => {
      for (const fn of [...fns[type]]) fn({ persisted });
    },
    listeners: () => fns.pagehide.size + fns.pageshow.size,
  };
  return page;
}

function setup(over: Partial<RtClientOptions> = {}) {
  const sockets = rtSockets();
  const page = fakePage();
  const t = {
    sockets,
    page,
    token: 'tok-1' as string | null,
    got: [] as RtMessage[],
    status: [] as boolean[],
    bus: [] as (boolean | null)[],
    revoked: [] as string[],
    faults: [] as unknown[],
    client: null as unknown as RtClient,
  };
  t.client = new RtClient({
    url: 'ws://127.0.0.1:58081/edu/ws',
    protocols: () => rtProtocols(t.token),
    onMessage: (m) => t.got.push(m),
    onStatus: (on) => t.status.push(on),
    onBus: (ok) => t.bus.push(ok),
    onRevoked: (r) => t.revoked.push(r),
    onFault: (e) => t.faults.push(e),
    socket: sockets.factory,
    random: () => 0.5,
    page,
    ...over,
  });
  return t;
}

type T = ReturnType<typeof setup>;

/** Starts (or waits for the retry) and opens the newest socket. */
async function online(t: T, waitMs = 0): Promise<FakeRtSocket> {
  t.client.start();
  await vi.advanceTimersByTimeAsync(waitMs);
  await flush();
  const s = t.sockets.last();
  s.open();
  return s;
}

const hands = (version?: number, session = 'S1') => ({ type: 'hands.changed', session_id: session, ...(version === undefined ? {} : { version }) });

describe('frames and parsing', () => {
  it.each([
    ['SESSION_REVOKED:password_reset', 'PASSWORD_RESET'],
    ['SESSION_REVOKED:locked:by-school', 'LOCKED'],
    ['SESSION_REVOKED', 'SESSION_REVOKED'],
    ['SESSION_REVOKED:', 'SESSION_REVOKED'],
    ['SESSION_EXPIRED', 'SESSION_EXPIRED'],
    ['UNAUTHENTICATED', 'UNAUTHENTICATED'],
    ['', 'UNAUTHENTICATED'],
    [':x', 'UNAUTHENTICATED'],
  ])('revokedReasonOf(%j) is %s', (reason, out) => {
    expect(revokedReasonOf(reason)).toBe(out);
  });

  it.each([
    ['not JSON', 'hello'],
    ['a list', '[{"type":"x"}]'],
    ['no type', '{"session_id":"S1"}'],
    ['a type that is not text', '{"type":7}'],
    ['null', 'null'],
    ['binary data', new ArrayBuffer(4)],
  ])('ignores %s', (_what, data) => {
    expect(parseMessage(data)).toBeNull();
  });

  it('passes a type it does not know', () => {
    expect(parseMessage('{"type":"later.feature","session_id":"S1"}')).toEqual({ type: 'later.feature', session_id: 'S1' });
  });

  it('asks for the protocols at every attempt and names each frame by `type`', async () => {
    const t = setup();
    t.client.watch('S1');
    const s1 = await online(t);
    expect(s1.protocols).toEqual(['bearer.tok-1', 'moravine.rt.v1']);
    expect(s1.sent).toEqual([{ type: 'watch', session_id: 'S1', caps: ['chat.message'] }]);
    t.client.watch('S2');
    t.client.unwatch('S1');
    await vi.advanceTimersByTimeAsync(25_000);
    expect(s1.sent.slice(1)).toEqual([
      { type: 'watch', session_id: 'S2', caps: ['chat.message'] },
      { type: 'unwatch', session_id: 'S1' },
      { type: 'ping' },
    ]);

    t.token = 'tok-2';
    s1.serverClose(1006);
    const s2 = await online(t, 500);
    expect(s2.protocols).toEqual(['bearer.tok-2', 'moravine.rt.v1']);
    // The watches go again on every new connection.
    expect(s2.sent).toEqual([{ type: 'watch', session_id: 'S2', caps: ['chat.message'] }]);

    t.token = null;
    s2.serverClose(1006);
    expect((await online(t, 500)).protocols).toEqual(['moravine.rt.v1']);
  });

  it('skips frames while the socket is not open', async () => {
    const t = setup();
    t.client.start();
    await flush();
    t.client.watch('S1');
    t.client.probe();
    expect(t.sockets.last().sent).toEqual([]);
  });
});

describe('delivery', () => {
  it.each([
    ['7 then 7: the second dropped', [7, 7], [7]],
    ['7 then 5: dropped', [7, 5], [7]],
    ['5 then 7: both', [5, 7], [5, 7]],
    ['no version: always delivered', [undefined, undefined, 3, undefined], [undefined, undefined, 3, undefined]],
  ])('%s', async (_what, sent, delivered) => {
    const t = setup();
    t.client.watch('S1');
    const s = await online(t);
    for (const v of sent) s.push(hands(v));
    expect(t.got.map((m) => m.version)).toEqual(delivered);
  });

  it('keeps versions per session, and forgets a session on unwatch', async () => {
    const t = setup();
    t.client.watch('S1');
    t.client.watch('S2');
    const s = await online(t);
    s.push(hands(3, 'S1'));
    s.push(hands(2, 'S2'));
    s.push(hands(3, 'S1'));
    t.client.unwatch('S1');
    t.client.watch('S1');
    s.push(hands(3, 'S1'));
    expect(t.got.map((m) => [m.session_id, m.version])).toEqual([
      ['S1', 3],
      ['S2', 2],
      ['S1', 3],
    ]);
  });

  it('keeps the versions across a reconnection: a notice already seen stays stale on the new connection', async () => {
    const t = setup();
    t.client.watch('S1');
    const s1 = await online(t);
    s1.push(hands(41));
    s1.serverClose(1012, 'restart');
    const s2 = await online(t, 500);
    s2.push(hands(41));
    s2.push(hands(40));
    s2.push(hands(42));
    expect(t.got.map((m) => m.version)).toEqual([41, 42]);
  });

  it('takes the bus health from bus.status (not passed on) and pong (passed on); a reconnection makes it unknown', async () => {
    const t = setup();
    const poll = () => safetyPollMs({ active: true, online: t.client.isOnline(), busOk: t.client.busOk() }, 0);
    const s1 = await online(t);
    expect(poll()).toBe(10_000);
    s1.push({ type: 'bus.status', ok: true });
    expect(poll()).toBe(60_000);
    s1.push({ type: 'bus.status', ok: false });
    expect(poll()).toBe(10_000);
    s1.push({ type: 'pong', bus_ok: true });
    s1.push({ type: 'bus.status', ok: 'yes' });
    expect(t.client.busOk()).toBe(true);
    expect(t.got.map((m) => m.type)).toEqual(['pong']);

    s1.serverClose(1006);
    expect(t.client.busOk()).toBeNull();
    expect(poll()).toBe(0);
    await online(t, 500);
    expect(poll()).toBe(10_000);
    t.sockets.last().push({ type: 'bus.status', ok: true });
    expect(poll()).toBe(60_000);
    expect(t.bus).toEqual([true, false, true, null, true]);
  });

  it.each([
    ['password_reset', 'PASSWORD_RESET'],
    [undefined, 'UNAUTHENTICATED'],
  ])('session.revoked with reason %s: stops with %s and never reconnects', async (reason, out) => {
    const t = setup();
    const s = await online(t);
    s.push({ type: 'session.revoked', ...(reason ? { reason } : {}) });
    expect(t.revoked).toEqual([out]);
    expect(t.got).toEqual([]);
    expect(s.closedWith).toEqual({ code: 1000, reason: 'bye' });
    expect(t.client.isOnline()).toBe(false);
    await vi.advanceTimersByTimeAsync(120_000);
    expect(t.sockets.made).toHaveLength(1);
  });

  it('a handler that throws is reported and the connection carries on', async () => {
    const t = setup({
      onStatus: () => {
        throw new Error('screen bug');
      },
    });
    const s1 = await online(t);
    s1.serverClose(1006);
    await vi.advanceTimersByTimeAsync(500);
    expect(t.sockets.made).toHaveLength(2);
    expect(t.faults.map((e) => (e as Error).message)).toEqual(['screen bug', 'screen bug']);
  });
});

describe('closes and reconnection', () => {
  it.each([
    ['SESSION_REVOKED:password_reset', 'PASSWORD_RESET'],
    ['SESSION_EXPIRED', 'SESSION_EXPIRED'],
    ['UNAUTHENTICATED', 'UNAUTHENTICATED'],
  ])('4401 %s reports %s and never reconnects', async (reason, out) => {
    const t = setup();
    const s = await online(t);
    s.serverClose(4401, reason);
    expect(t.revoked).toEqual([out]);
    expect(t.status).toEqual([true, false]);
    await vi.advanceTimersByTimeAsync(120_000);
    expect(t.sockets.made).toHaveLength(1);
  });

  /** Milliseconds from each loss to the next socket; the first loss follows an open, the others fail before opening. */
  async function delays(t: T, losses: number): Promise<number[]> {
    const out: number[] = [];
    const s = await online(t);
    s.serverClose(1006);
    for (let i = 0; i < losses; i++) {
      const before = t.sockets.made.length;
      const from = Date.now();
      while (t.sockets.made.length === before) await vi.advanceTimersByTimeAsync(1);
      out.push(Date.now() - from);
      if (i < losses - 1) t.sockets.last().serverClose(1006);
    }
    return out;
  }

  it.each([
    [0, [0, 1000, 2000, 4000, 4000, 4000]],
    [0.5, [500, 1500, 3000, 6000, 6000, 6000]],
    [0.999, [999, 1999, 3998, 7996, 7996, 7996]],
  ])('with r=%d, attempts 1 to 6 wait %j', async (r, expected) => {
    const t = setup({ random: () => r });
    // Attempt 1 under a second, attempt 6 between 4 and 8 s.
    expect(await delays(t, 6)).toEqual(expected.map((ms) => Math.max(ms, 1)));
  });

  it('an open resets the attempts', async () => {
    const t = setup();
    expect(await delays(t, 3)).toEqual([500, 1500, 3000]);
    t.sockets.last().open();
    t.sockets.last().serverClose(1006);
    const from = Date.now();
    while (t.sockets.made.length === 4) await vi.advanceTimersByTimeAsync(1);
    expect(Date.now() - from).toBe(500);
  });

  it('ignores the events of a socket it has let go', async () => {
    const t = setup();
    t.client.watch('S1');
    const s1 = await online(t);
    await vi.advanceTimersByTimeAsync(25_000 + 4_000);
    expect(s1.closedWith).toEqual({ code: 4000, reason: 'pong timeout' });
    // The platform's own close and a straggler arrive later.
    s1.push(hands(1));
    s1.onclose?.({ code: 1006, reason: '' });
    await vi.advanceTimersByTimeAsync(500);
    expect(t.sockets.made).toHaveLength(2);
    expect(t.got).toEqual([]);
    expect(t.status).toEqual([true, false]);
  });

  it('stop while the token is being read makes no socket', async () => {
    let answer: (p: string[]) => void = () => {};
    const t = setup({ protocols: () => new Promise<string[]>((r) => (answer = r)) });
    t.client.start();
    t.client.stop();
    answer(['moravine.rt.v1']);
    await flush();
    expect(t.sockets.made).toHaveLength(0);
  });

  it('retries when the token cannot be read', async () => {
    let fail = true;
    const t = setup({ protocols: () => (fail ? Promise.reject(new Error('keychain busy')) : ['moravine.rt.v1']) });
    t.client.start();
    await flush();
    fail = false;
    await vi.advanceTimersByTimeAsync(500);
    expect(t.sockets.made).toHaveLength(1);
  });
});

describe('a token the platform refuses', () => {
  function refusing(t: { sockets: ReturnType<typeof rtSockets> }) {
    return (url: string, protocols: string[]) => {
      if (protocols.some((p) => /[\s,]/.test(p))) throw new SyntaxError(`'${protocols[0]}' is not a valid subprotocol`);
      return t.sockets.factory(url, protocols);
    };
  }

  it('is reported once, not retried in silence, and a good token later connects', async () => {
    const sockets = rtSockets();
    const t = setup({ socket: refusing({ sockets }) });
    t.token = 'bad token';
    t.client.start();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(t.faults).toHaveLength(1);
    expect(t.faults[0]).toBeInstanceOf(SyntaxError);
    expect(t.client.isOnline()).toBe(false);

    t.token = 'tok-2';
    await vi.advanceTimersByTimeAsync(8_000);
    expect(sockets.made.map((s) => s.protocols[0])).toEqual(['bearer.tok-2']);
  });

  it('goes to the console when no fault handler is given', async () => {
    const sockets = rtSockets();
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    try {
      const t = setup({ socket: refusing({ sockets }), onFault: undefined });
      t.token = 'bad token';
      t.client.start();
      await flush();
      expect(error).toHaveBeenCalledTimes(1);
      expect(error.mock.calls[0]![1]).toBeInstanceOf(SyntaxError);
    } finally {
      error.mockRestore();
    }
  });
});

describe('liveness', () => {
  it('drops a socket that stays silent 4 s after a ping, and reconnects', async () => {
    const t = setup();
    const s = await online(t);
    await vi.advanceTimersByTimeAsync(25_000);
    expect(s.types()).toEqual(['ping']);
    await vi.advanceTimersByTimeAsync(3_999);
    expect(s.closedWith).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    expect(s.closedWith).toEqual({ code: 4000, reason: 'pong timeout' });
    expect(t.status).toEqual([true, false]);
    await vi.advanceTimersByTimeAsync(500);
    expect(t.sockets.made).toHaveLength(2);
  });

  it('keeps a socket whose pong is late when another message comes within the wait', async () => {
    const t = setup();
    t.client.watch('S1');
    const s = await online(t);
    await vi.advanceTimersByTimeAsync(25_000);
    await vi.advanceTimersByTimeAsync(3_000);
    s.push(hands());
    await vi.advanceTimersByTimeAsync(3_000);
    s.push({ type: 'pong' });
    expect(s.closedWith).toBeNull();
    // The next round still guards.
    await vi.advanceTimersByTimeAsync(19_000 + 4_000);
    expect(s.closedWith).toEqual({ code: 4000, reason: 'pong timeout' });
  });

  it('probe pings at once; a second probe does not extend the wait', async () => {
    const t = setup();
    const s = await online(t);
    t.client.probe();
    await vi.advanceTimersByTimeAsync(3_000);
    t.client.probe();
    expect(s.types()).toEqual(['ping', 'ping']);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(s.closedWith?.code).toBe(4000);
  });
});

describe('page hide and show', () => {
  it('says bye and closes when the page is hidden; a restored page connects again', async () => {
    const t = setup();
    t.client.watch('S1');
    const s1 = await online(t);
    t.page.fire('pagehide');
    expect(s1.types()).toEqual(['watch', 'bye']);
    expect(s1.closedWith).toEqual({ code: 1000, reason: 'bye' });
    expect(t.client.isOnline()).toBe(false);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(t.sockets.made).toHaveLength(1);

    t.page.fire('pageshow', false);
    await flush();
    expect(t.sockets.made).toHaveLength(1);
    t.page.fire('pageshow', true);
    await flush();
    t.sockets.last().open();
    expect(t.sockets.last().sent).toEqual([{ type: 'watch', session_id: 'S1', caps: ['chat.message'] }]);
  });

  it('a stop for another reason stops listening to the page', async () => {
    const t = setup();
    await online(t);
    expect(t.page.listeners()).toBe(2);
    t.page.fire('pagehide');
    t.client.stop();
    expect(t.page.listeners()).toBe(0);
    t.page.fire('pageshow', true);
    await flush();
    expect(t.sockets.made).toHaveLength(1);
  });
});
