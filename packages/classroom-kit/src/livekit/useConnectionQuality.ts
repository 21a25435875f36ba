// Connection quality as signal bars: `useConnectionQuality` follows the
// SDK's score of one participant in a room; `useNetworkProbe` is the device
// check's network test. One probe round connects a fresh room to the private
// probe room, sends a noise sample for 4 s and grades what came back; a weak
// network only warns.
import { ParticipantEvent } from 'livekit-client';
import { useCallback, useEffect, useState, useSyncExternalStore } from 'react';
import { probeLevel, qualityLevel, type NetLevel, type NetStatus } from '../logic/device-check';
import { levelFromConnectTime, readProbeStats } from '../logic/probe-stats';
import { greyNoise, sdkProbeRoom, type NoiseSource, type ProbeRoom } from './network-probe-room';
import type { SdkParticipant } from './room-sdk';

export const PROBE_SAMPLE_MS = 4_000;
/** Without a sample: how long to wait for the SDK's first score. */
export const PROBE_WAIT_MS = 5_000;
/** A sample not done by then grades the network weak: negotiating a track that slowly is itself a weak network. */
export const PROBE_SAMPLE_LIMIT_MS = 8_000;

export interface ProbeConnection {
  url: string;
  token: string;
}

export type AskProbe = () => Promise<ProbeConnection | null | undefined>;

export interface ProbeDeps {
  room(): ProbeRoom;
  noise(): NoiseSource | null;
}

export const sdkProbeDeps: ProbeDeps = { room: sdkProbeRoom, noise: greyNoise };

export interface NetworkProbe {
  status: NetStatus;
  level: NetLevel | null;
  again(): void;
}

const sleep = (ms: number) => new Promise<void>((ok) => setTimeout(ok, ms));

async function sample(room: ProbeRoom, noise: NoiseSource, fallback: NetLevel): Promise<NetLevel> {
  const published = await room.publish(noise.track);
  await sleep(PROBE_SAMPLE_MS);
  const report = await published.stats();
  const measured = report ? probeLevel(readProbeStats(report)) : null;
  const sdk = room.localLevel();
  if (measured !== null) return (sdk !== null ? Math.min(measured, sdk) : measured) as NetLevel;
  return sdk ?? fallback;
}

function firstScore(room: ProbeRoom, fallback: NetLevel): Promise<NetLevel> {
  const now = room.localLevel();
  if (now !== null) return Promise.resolve(now);
  return new Promise((ok) => {
    const done = (level: NetLevel) => {
      clearTimeout(timer);
      stop();
      ok(level);
    };
    const stop = room.onLocalLevel(done);
    const timer = setTimeout(() => done(fallback), PROBE_WAIT_MS);
  });
}

/** One probe round: the level, or null when anything failed. The probe room is always left. */
export async function probeNetwork(ask: AskProbe, deps: ProbeDeps = sdkProbeDeps): Promise<NetLevel | null> {
  let room: ProbeRoom | null = null;
  let noise: NoiseSource | null = null;
  try {
    const conn = await ask();
    if (!conn?.url || !conn.token) return null;
    room = deps.room();
    const t0 = Date.now();
    await room.connect(conn.url, conn.token);
    const byConnect = levelFromConnectTime(Date.now() - t0);
    noise = deps.noise();
    if (!noise) return await firstScore(room, byConnect);
    let limit: ReturnType<typeof setTimeout> | undefined;
    const tooSlow = new Promise<NetLevel>((ok) => (limit = setTimeout(() => ok(1), PROBE_SAMPLE_LIMIT_MS)));
    try {
      return await Promise.race([sample(room, noise, byConnect), tooSlow]);
    } finally {
      clearTimeout(limit);
    }
  } catch {
    return null;
  } finally {
    noise?.stop();
    await room?.disconnect().catch(() => undefined);
  }
}

export function statusOfLevel(level: NetLevel | null): NetStatus {
  if (level === null) return 'fail';
  return level === 1 ? 'weak' : 'ok';
}

export function useNetworkProbe(ask: AskProbe | null | undefined, deps: ProbeDeps = sdkProbeDeps): NetworkProbe {
  const [round, setRound] = useState(0);
  const [result, setResult] = useState<{ round: number; ask: AskProbe; level: NetLevel | null } | null>(null);

  useEffect(() => {
    if (!ask) return;
    let current = true;
    void probeNetwork(ask, deps).then((level) => {
      if (current) setResult({ round, ask, level });
    });
    return () => {
      current = false;
    };
  }, [ask, deps, round]);

  const again = useCallback(() => setRound((r) => r + 1), []);
  if (!ask) return { status: 'fail', level: null, again };
  const done = result?.round === round && result.ask === ask ? result : null;
  return { status: done ? statusOfLevel(done.level) : 'checking', level: done?.level ?? null, again };
}

/** The SDK's score of one participant as signal bars, following its changes. */
export function useConnectionQuality(participant: SdkParticipant | null | undefined): NetLevel | null {
  return useSyncExternalStore(
    (onChange) => {
      if (!participant) return () => {};
      participant.on(ParticipantEvent.ConnectionQualityChanged, onChange);
      return () => participant.off(ParticipantEvent.ConnectionQualityChanged, onChange);
    },
    () => (participant ? qualityLevel(participant.connectionQuality) : null),
    () => null,
  );
}
