// What the network probe makes of its sample track's statistics and of the
// time the probe room took to connect.
import type { NetLevel, ProbeStats } from './device-check';

/** A statistics report as the browser gives it, or any map of its entries. */
export type StatsLike = { forEach(cb: (value: unknown) => void): void } | Iterable<unknown>;

type Entry = Record<string, unknown>;

function entries(report: StatsLike): Entry[] {
  const out: Entry[] = [];
  const add = (v: unknown) => {
    if (v && typeof v === 'object') out.push(v as Entry);
  };
  if ('forEach' in report && typeof report.forEach === 'function') report.forEach(add);
  else for (const v of report as Iterable<unknown>) add(v);
  return out;
}

const num = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);

function rttOfPair(pair: Entry | undefined): number | null {
  const rtt = num(pair?.currentRoundTripTime);
  return rtt === null ? null : Math.round(rtt * 1000);
}

/**
 * Packets sent, packets lost and the round trip of one outbound sample.
 * Loss is the worst of three views because retransmission hides loss from
 * the SFU's own reports; the round trip comes from ICE, since the RTCP one
 * reads about 0.81 s everywhere.
 */
export function readProbeStats(report: StatsLike): { lost: number; sent: number; rttMs: number | null } {
  const all = entries(report);
  let sent = 0;
  let retransmitted = 0;
  let reportedLost = 0;
  let fraction = 0;
  const pairs = new Map<string, Entry>();
  let selectedId: string | null = null;
  for (const s of all) {
    switch (s.type) {
      case 'outbound-rtp':
        sent += num(s.packetsSent) ?? 0;
        retransmitted += num(s.retransmittedPacketsSent) ?? 0;
        break;
      case 'remote-inbound-rtp':
        reportedLost = Math.max(reportedLost, num(s.packetsLost) ?? 0);
        fraction = Math.max(fraction, num(s.fractionLost) ?? 0);
        break;
      case 'candidate-pair':
        if (typeof s.id === 'string') pairs.set(s.id, s);
        if (s.selected === true && typeof s.id === 'string') selectedId ??= s.id;
        break;
      case 'transport':
        if (typeof s.selectedCandidatePairId === 'string') selectedId = s.selectedCandidatePairId;
        break;
    }
  }
  const lost = Math.max(reportedLost, retransmitted, Math.round(fraction * sent));
  let rttMs = selectedId ? rttOfPair(pairs.get(selectedId)) : null;
  if (rttMs === null) {
    for (const p of pairs.values()) {
      if (p.nominated !== true) continue;
      rttMs = rttOfPair(p);
      if (rttMs !== null) break;
    }
  }
  return { lost, sent, rttMs };
}

/** Signal bars from how long the probe room took to connect. */
export function levelFromConnectTime(ms: number): NetLevel {
  if (ms < 1_500) return 3;
  if (ms < 4_000) return 2;
  return 1;
}

export type { ProbeStats };
