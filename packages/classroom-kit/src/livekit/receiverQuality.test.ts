// The receiver-quality watcher on fake receivers: what it reads, how often, and
// what it makes of it.
import { ConnectionQuality } from 'livekit-client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { watchReceiverQuality } from './receiverQuality';
import { roomWith } from './receiver-fake';

beforeEach(() => vi.useFakeTimers({ now: 0 }));
afterEach(() => vi.useRealTimers());

const tick = async (ms: number) => {
  await vi.advanceTimersByTimeAsync(ms);
};

describe('watchReceiverQuality', () => {
  it('estimates unscored participants from the loss since the last round; a drop in the counters only resets the baseline', async () => {
    const { room, rx } = roomWith(['t1', 'scored']);
    room.remoteParticipants.get('scored')!.connectionQuality = ConnectionQuality.Good;
    const samples: Array<Record<string, number>> = [];
    const stop = watchReceiverQuality(() => room.remoteParticipants.values(), (q) => samples.push(Object.fromEntries(q)));
    const counters = (lost: number, received: number) => (rx('t1').inbound = [{ packetsLost: lost, packetsReceived: received }]);
    counters(0, 100);
    await tick(2000); // baseline only
    expect(samples).toEqual([]);
    counters(1, 199); // 1 % lost
    await tick(2000);
    counters(11, 289); // 10 % lost
    await tick(2000);
    counters(2, 50); // a new track: counters went down
    await tick(2000);
    counters(2, 50); // no packets: keeps the estimate
    await tick(2000);
    counters(7, 145); // 5 % lost
    await tick(2000);
    expect(samples).toEqual([{ t1: 3 }, { t1: 1 }, { t1: 2 }]);
    expect(rx('scored').statsReads).toBe(0);
    stop();
  });

  it('starts a round only after the previous one ended', async () => {
    const { room, rx } = roomWith(['t1']);
    let answer: () => void = () => {};
    rx('t1').getStats = () => {
      rx('t1').statsReads++;
      return new Promise((ok) => (answer = () => ok(new Map() as never)));
    };
    const stop = watchReceiverQuality(() => room.remoteParticipants.values(), () => {}, 2000);
    await tick(10_000);
    expect(rx('t1').statsReads).toBe(1);
    answer();
    await tick(2000);
    expect(rx('t1').statsReads).toBe(2);
    stop();
  });
});
