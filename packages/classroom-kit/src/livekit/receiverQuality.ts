// Connection quality of remote participants the SDK has not scored: an
// estimate from the loss their tracks show at this receiver.

import { ConnectionQuality } from 'livekit-client';
import { lossLevel, type NetLevel } from '../logic/device-check';
import type { SdkRemoteParticipant } from './room-sdk';

export const QUALITY_SAMPLE_MS = 2_000;

interface Counters {
  lost: number;
  received: number;
}

function inboundCounters(report: RTCStatsReport): Counters | null {
  let lost = 0;
  let received = 0;
  let any = false;
  report.forEach((s: { type?: string; packetsLost?: number; packetsReceived?: number }) => {
    if (s.type !== 'inbound-rtp') return;
    any = true;
    lost += Math.max(0, s.packetsLost ?? 0);
    received += Math.max(0, s.packetsReceived ?? 0);
  });
  return any ? { lost, received } : null;
}

/**
 * Every `interval` (each round after the previous one ended) reads the
 * receiver statistics of unscored participants' tracks and calls `onSample`
 * with the estimates when they changed. A track seen for the first time, or
 * whose counters went down (a replaced track, a reconnection), only sets its
 * baseline.
 */
export function watchReceiverQuality(
  participants: () => Iterable<SdkRemoteParticipant>,
  onSample: (estimates: ReadonlyMap<string, NetLevel>) => void,
  interval: number = QUALITY_SAMPLE_MS,
): () => void {
  const baselines = new WeakMap<RTCRtpReceiver, Counters>();
  let estimates = new Map<string, NetLevel>();
  let stopped = false;
  let timer: ReturnType<typeof setTimeout> | undefined;

  const round = async () => {
    const next = new Map<string, NetLevel>();
    for (const p of participants()) {
      if (p.connectionQuality !== ConnectionQuality.Unknown) continue;
      let lost = 0;
      let received = 0;
      for (const pub of p.trackPublications.values()) {
        const receiver = pub.track?.receiver;
        if (!receiver) continue;
        let now: Counters | null = null;
        try {
          now = inboundCounters(await receiver.getStats());
        } catch {
          now = null;
        }
        if (stopped) return;
        if (!now) continue;
        const base = baselines.get(receiver);
        baselines.set(receiver, now);
        if (!base || now.lost < base.lost || now.received < base.received) continue;
        lost += now.lost - base.lost;
        received += now.received - base.received;
      }
      const level = lossLevel(lost, received) ?? estimates.get(p.identity);
      if (level !== undefined) next.set(p.identity, level);
    }
    const changed = next.size !== estimates.size || [...next].some(([id, l]) => estimates.get(id) !== l);
    estimates = next;
    if (changed) onSample(next);
  };
  const loop = () => {
    timer = setTimeout(() => {
      void round().finally(() => {
        if (!stopped) loop();
      });
    }, interval);
  };
  loop();
  return () => {
    stopped = true;
    clearTimeout(timer);
  };
}
