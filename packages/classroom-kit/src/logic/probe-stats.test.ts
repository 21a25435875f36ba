import { describe, expect, it } from 'vitest';
import { levelFromConnectTime, readProbeStats } from './probe-stats';

const report = (...stats: Record<string, unknown>[]) => new Map(stats.map((s, i) => [String(s.id ?? i), s]));

const out = (packetsSent: number, retransmittedPacketsSent = 0) => ({ type: 'outbound-rtp', packetsSent, retransmittedPacketsSent });
const remote = (packetsLost: number, fractionLost = 0) => ({ type: 'remote-inbound-rtp', packetsLost, fractionLost });
const pair = (id: string, rtt: number, extra: Record<string, unknown> = {}) => ({ type: 'candidate-pair', id, currentRoundTripTime: rtt, ...extra });

describe('readProbeStats', () => {
  it.each([
    ['sums the outbound streams and takes the SFU’s reported loss', [out(300), out(200), remote(7), remote(4)], { sent: 500, lost: 7 }],
    ['counts retransmissions when they exceed the reported loss', [out(400, 30), remote(2)], { sent: 400, lost: 30 }],
    ['uses the largest fraction lost times the packets sent', [out(1000, 5), remote(3, 0.02), remote(1, 0.1)], { sent: 1000, lost: 100 }],
    ['reads nothing from an empty report', [], { sent: 0, lost: 0 }],
  ])('%s', (_name, stats, expected) => {
    const got = readProbeStats(report(...stats));
    expect({ sent: got.sent, lost: got.lost }).toEqual(expected);
  });

  it.each([
    ['the transport’s selected pair', [pair('a', 0.5, { nominated: true }), pair('b', 0.12), { type: 'transport', selectedCandidatePairId: 'b' }], 120],
    ['a pair marked selected', [pair('a', 0.3, { nominated: true }), pair('b', 0.04, { selected: true })], 40],
    ['a nominated pair when none is selected', [pair('a', 0.9), pair('b', 0.2, { nominated: true })], 200],
    ['none without a candidate pair (the RTCP round trip is ignored)', [{ type: 'remote-inbound-rtp', roundTripTime: 0.81 }], null],
    ['a nominated pair when the selected one has no round trip yet', [pair('a', 0.25, { nominated: true }), { type: 'candidate-pair', id: 'b' }, { type: 'transport', selectedCandidatePairId: 'b' }], 250],
  ])('takes the round trip of %s', (_name, stats, rttMs) => {
    expect(readProbeStats(report(...stats)).rttMs).toBe(rttMs);
  });

  it('reads any iterable of entries', () => {
    expect(readProbeStats([out(10), remote(1)])).toEqual({ sent: 10, lost: 1, rttMs: null });
  });
});

describe('levelFromConnectTime', () => {
  it('grades the connect time', () => {
    expect([0, 1_499, 1_500, 3_999, 4_000, 60_000].map(levelFromConnectTime)).toEqual([3, 3, 2, 2, 1, 1]);
  });
});
