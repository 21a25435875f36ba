// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, renderHook } from '@testing-library/react';
import { ConnectionQuality } from 'livekit-client';
import type { NetLevel } from '../logic/device-check';
import type { ProbeRoom } from './network-probe-room';
import { FakeRoom } from './room-fake';
import { probeNetwork, useConnectionQuality, useNetworkProbe, type AskProbe, type ProbeDeps } from './useConnectionQuality';

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const CONN = { url: 'wss://media.example/rtc', token: 't' };
const ask: AskProbe = async () => CONN;

// A sample of 1,000 packets with `lost` of them lost and a round trip.
const stats = (lost: number, rttS = 0.05) =>
  new Map<string, unknown>([
    ['o', { type: 'outbound-rtp', packetsSent: 1000 }],
    ['r', { type: 'remote-inbound-rtp', packetsLost: lost }],
    ['p', { type: 'candidate-pair', id: 'p', nominated: true, currentRoundTripTime: rttS }],
  ]);

interface Script {
  connectMs?: number;
  connectFails?: boolean;
  sdk?: NetLevel | null;
  /** A score event that comes this long after subscribing. */
  scoreEvent?: { afterMs: number; level: NetLevel };
  report?: Map<string, unknown> | undefined;
  /** Reports handed out in the order they are read, before `report`. */
  reports?: Map<string, unknown>[];
  /** The publication never completes. */
  publishHangs?: boolean;
  canvas?: boolean;
}

function fake(script: Script) {
  const calls: string[] = [];
  const noiseStops: number[] = [];
  const room: ProbeRoom = {
    async connect(url, token) {
      calls.push(`connect ${url} ${token}`);
      if (script.connectMs) await new Promise((ok) => setTimeout(ok, script.connectMs));
      if (script.connectFails) throw Object.assign(new Error('could not establish signal connection'), { code: 1 });
    },
    localLevel: () => script.sdk ?? null,
    onLocalLevel(cb) {
      calls.push('listen');
      const t = script.scoreEvent && setTimeout(() => cb(script.scoreEvent!.level), script.scoreEvent.afterMs);
      return () => clearTimeout(t);
    },
    async publish() {
      calls.push('publish');
      if (script.publishHangs) await new Promise(() => {});
      return { stats: async () => script.reports?.shift() ?? script.report };
    },
    async disconnect() {
      calls.push('disconnect');
    },
  };
  const deps: ProbeDeps = {
    room: () => room,
    noise: () => (script.canvas === false ? null : { track: {} as MediaStreamTrack, stop: () => void noiseStops.push(Date.now()) }),
  };
  return { deps, calls, noiseStops };
}

async function run(script: Script, asker: AskProbe = ask) {
  const f = fake(script);
  let level: NetLevel | null | undefined;
  let settled = false;
  void probeNetwork(asker, f.deps).then((l) => {
    level = l;
    settled = true;
  });
  const started = Date.now();
  while (!settled && Date.now() - started < 30_000) await vi.advanceTimersByTimeAsync(100);
  return { level, elapsed: Date.now() - started, ...f };
}

describe('probeNetwork', () => {
  it.each<[string, Script, NetLevel | null]>([
    ['a clean sample with no SDK score', { report: stats(0) }, 3],
    ['5 % loss', { report: stats(50) }, 2],
    ['10 % loss', { report: stats(100) }, 1],
    ['an SDK score of good but more than 8 % loss measured (the lower wins)', { report: stats(100), sdk: 2 }, 1],
    ['a clean sample and a poor SDK score', { report: stats(0), sdk: 1 }, 1],
    ['a slow round trip', { report: stats(0, 0.7) }, 1],
    ['no statistics: the SDK score', { report: undefined, sdk: 2 }, 2],
    ['no statistics and no score: the connect time', { report: undefined, connectMs: 2_000 }, 2],
    ['empty statistics and no score: the connect time', { report: new Map(), connectMs: 100 }, 3],
  ])('grades %s', async (_name, script, expected) => {
    const r = await run(script);
    expect(r.level).toBe(expected);
    expect(r.calls).toEqual([`connect ${CONN.url} ${CONN.token}`, 'publish', 'disconnect']);
    expect(r.noiseStops).toHaveLength(1);
  });

  it('sends the sample for 4 s before reading it', async () => {
    const r = await run({ report: stats(0) });
    expect(r.elapsed).toBeGreaterThanOrEqual(4_000);
    expect(r.elapsed).toBeLessThan(4_500);
  });

  it('gives 1 when the sample has not finished 8 s after it began, and still leaves the room', async () => {
    const r = await run({ publishHangs: true, sdk: 3 });
    expect(r.level).toBe(1);
    expect(r.elapsed).toBeGreaterThanOrEqual(8_000);
    expect(r.elapsed).toBeLessThan(8_500);
    expect(r.calls.at(-1)).toBe('disconnect');
  });

  describe('without a canvas to capture', () => {
    it.each<[string, Script, NetLevel, number]>([
      ['the current SDK score', { canvas: false, sdk: 2 }, 2, 0],
      ['the first score event', { canvas: false, scoreEvent: { afterMs: 1_200, level: 1 } }, 1, 1_200],
      ['the connect-time level after 5 s', { canvas: false, connectMs: 4_000 }, 1, 9_000],
    ])('takes %s', async (_name, script, expected, afterMs) => {
      const r = await run(script);
      expect(r.level).toBe(expected);
      expect(r.elapsed).toBeGreaterThanOrEqual(afterMs);
      expect(r.elapsed).toBeLessThan(afterMs + 500);
      expect(r.calls).not.toContain('publish');
      expect(r.calls.at(-1)).toBe('disconnect');
    });
  });

  it.each<[string, AskProbe, Script]>([
    ['the token request fails', async () => Promise.reject(new Error('network')), {}],
    ['there is no token', async () => null, {}],
    ['the connection fails', ask, { connectFails: true }],
  ])('gives no result when %s', async (_name, asker, script) => {
    const r = await run(script, asker);
    expect(r.level).toBeNull();
    expect(r.calls).not.toContain('publish');
  });

  it('leaves the room even when connecting failed', async () => {
    const r = await run({ connectFails: true });
    expect(r.calls).toEqual([`connect ${CONN.url} ${CONN.token}`, 'disconnect']);
  });
});

describe('useNetworkProbe', () => {
  it('fails at once without a probe function', () => {
    const { result } = renderHook(() => useNetworkProbe(null));
    expect(result.current).toMatchObject({ status: 'fail', level: null });
  });

  it('checks, reports ok, weak or fail, and runs again', async () => {
    const script: Script = { report: stats(0) };
    const f = fake(script);
    const { result } = renderHook(() => useNetworkProbe(ask, f.deps));
    expect(result.current.status).toBe('checking');
    await act(async () => void (await vi.advanceTimersByTimeAsync(4_100)));
    expect(result.current).toMatchObject({ status: 'ok', level: 3 });

    script.report = stats(100);
    act(() => result.current.again());
    expect(result.current).toMatchObject({ status: 'checking', level: null });
    await act(async () => void (await vi.advanceTimersByTimeAsync(4_100)));
    expect(result.current).toMatchObject({ status: 'weak', level: 1 });

    script.connectFails = true;
    act(() => result.current.again());
    await act(async () => void (await vi.advanceTimersByTimeAsync(100)));
    expect(result.current).toMatchObject({ status: 'fail', level: null });
  });

  it('drops the answer of a round that was replaced', async () => {
    // The second round reads first (weak); the replaced first round reads
    // afterwards (clean), and must not overwrite it.
    const script: Script = { reports: [stats(100), stats(0)], connectMs: 1_000 };
    const f = fake(script);
    const { result } = renderHook(() => useNetworkProbe(ask, f.deps));
    await act(async () => void (await vi.advanceTimersByTimeAsync(500)));
    script.connectMs = 0;
    act(() => result.current.again());
    await act(async () => void (await vi.advanceTimersByTimeAsync(4_200)));
    expect(result.current).toMatchObject({ status: 'weak', level: 1 });
    await act(async () => void (await vi.advanceTimersByTimeAsync(1_000)));
    expect(script.reports).toHaveLength(0);
    expect(result.current).toMatchObject({ status: 'weak', level: 1 });
  });
});

describe('the connection quality of a participant', () => {
  beforeEach(() => vi.useFakeTimers({ now: 0 }));
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('follows the SDK score', () => {
    const p = new FakeRoom(1, {}, []).join('kid');
    const { result } = renderHook(() => useConnectionQuality(p));
    expect(result.current).toBeNull();
    act(() => p.setQuality(ConnectionQuality.Excellent));
    expect(result.current).toBe(3);
    act(() => p.setQuality(ConnectionQuality.Lost));
    expect(result.current).toBe(1);
  });
});
