// The statistics watchers on fake receivers: what they read, how often, and
// what they make of it.
import { ConnectionQuality, Track } from 'livekit-client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeRoom, FakeTrack } from './room-fake';
import { watchHeardSpeakers } from './room-heard';
import { watchReceiverQuality } from './room-quality';

class FakeReceiver {
  sources: Array<{ timestamp: number; audioLevel?: number }> = [];
  inbound: Array<{ packetsLost: number; packetsReceived: number; audioLevel?: number; timestamp?: number }> = [];
  statsReads = 0;
  getSynchronizationSources() {
    return this.sources;
  }
  async getStats() {
    this.statsReads++;
    return new Map(this.inbound.map((s, i) => [`in${i}`, { type: 'inbound-rtp', kind: 'audio', ...s }])) as unknown as RTCStatsReport;
  }
}

beforeEach(() => vi.useFakeTimers({ now: 0 }));
afterEach(() => vi.useRealTimers());

function roomWith(ids: string[]) {
  const room = new FakeRoom(1, {}, []);
  const receivers = new Map<string, FakeReceiver>();
  for (const id of ids) {
    const rx = new FakeReceiver();
    receivers.set(id, rx);
    room.remotePublish(id, Track.Source.Microphone, {
      track: new FakeTrack(Track.Kind.Audio, Track.Source.Microphone, undefined, rx as unknown as RTCRtpReceiver),
    });
  }
  return { room, rx: (id: string) => receivers.get(id)! };
}

const tick = async (ms: number) => {
  await vi.advanceTimersByTimeAsync(ms);
};

describe('watchHeardSpeakers', () => {
  it('hears a participant already speaking from the newest packet, for 1.2 s', async () => {
    const { room, rx } = roomWith(['t1']);
    const seen: string[][] = [];
    const stop = watchHeardSpeakers(room, (h) => seen.push([...h]));
    rx('t1').sources = [
      { timestamp: 100, audioLevel: 0.001 },
      { timestamp: 200, audioLevel: 0.3 },
    ];
    await tick(400);
    expect(seen).toEqual([['t1']]);
    // No newer packet: it fades after the hold.
    await tick(1200);
    expect(seen).toEqual([['t1'], []]);
    stop();
  });

  it('stops at the first report of the SDK, and skips muted microphones', async () => {
    const { room, rx } = roomWith(['t1', 'kid']);
    const seen: string[][] = [];
    const stop = watchHeardSpeakers(room, (h) => seen.push([...h].sort()));
    room.remoteParticipants.get('kid')!.getTrackPublication(Track.Source.Microphone)!.isMuted = true;
    rx('kid').sources = [{ timestamp: 1, audioLevel: 0.5 }];
    room.speakers(['t1']);
    room.speakers([]);
    let ts = 0;
    const talk = () => (rx('t1').sources = [{ timestamp: ++ts, audioLevel: 0.5 }]);
    talk();
    await tick(400);
    talk();
    await tick(400);
    expect(seen).toEqual([]);
    stop();
  });

  it('falls back to the statistics: at most 4 reads a round, each receiver every 2 s, used a round later for 3 s', async () => {
    const ids = ['a', 'b', 'c', 'd', 'e', 'f'];
    const { room, rx } = roomWith(ids);
    for (const id of ids) rx(id).inbound = [{ packetsLost: 0, packetsReceived: 10, audioLevel: 0.2, timestamp: 1 }];
    const seen: string[][] = [];
    const stop = watchHeardSpeakers(room, (h) => seen.push([...h].sort()));
    await tick(400);
    expect(ids.map((id) => rx(id).statsReads)).toEqual([1, 1, 1, 1, 0, 0]);
    expect(seen).toEqual([]);
    await tick(400);
    expect(ids.map((id) => rx(id).statsReads)).toEqual([1, 1, 1, 1, 1, 1]);
    expect(seen.at(-1)).toEqual(['a', 'b', 'c', 'd']);
    await tick(400);
    expect(seen.at(-1)).toEqual(ids);
    // No new report time: the 3 s hold runs out.
    await tick(3200);
    expect(seen.at(-1)).toEqual([]);
    stop();
  });

  it('pauses while the page is hidden', async () => {
    const { room, rx } = roomWith(['t1']);
    const seen: string[][] = [];
    vi.stubGlobal('document', { visibilityState: 'hidden' });
    const stop = watchHeardSpeakers(room, (h) => seen.push([...h]));
    rx('t1').sources = [{ timestamp: 5, audioLevel: 0.5 }];
    await tick(2000);
    expect(seen).toEqual([]);
    vi.unstubAllGlobals();
    stop();
  });
});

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
