// The heard-speakers watcher on fake receivers: what it reads, how often, and
// what it makes of it.
import { Track } from 'livekit-client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { watchHeardSpeakers } from './heardSpeakers';
import { roomWith } from './receiver-fake';

beforeEach(() => vi.useFakeTimers({ now: 0 }));
afterEach(() => vi.useRealTimers());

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
