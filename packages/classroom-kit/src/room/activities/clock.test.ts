import { describe, expect, it } from 'vitest';
import { ActivityClock, mss, playbackPos } from './clock';

function fakeMono(start = 1_000) {
  let t = start;
  return { now: () => t, advance: (ms: number) => void (t += ms) };
}

const at = (s: number) => new Date(Date.UTC(2026, 0, 5, 8, 0, s)).toISOString();

describe('ActivityClock', () => {
  it('counts down from the read on the monotonic clock, rounding up and never below 0', () => {
    const mono = fakeMono();
    const c = new ActivityClock(mono.now);
    const cases: [advanceMs: number, left: number][] = [
      [0, 30],
      [1, 30],
      [999, 29],
      [500, 29],
      [500, 28],
      [28_000, 0],
      [60_000, 0],
    ];
    for (const [ms, left] of cases) {
      mono.advance(ms);
      expect(c.remainingS(at(30), at(0))).toBe(left);
    }
  });

  it('two reads with the same server time, seen at different moments, agree at the same instant', () => {
    const mono = fakeMono();
    const c = new ActivityClock(mono.now);
    expect(c.remainingS(at(60), at(0))).toBe(60);
    mono.advance(7_000);
    // A component rebuilt with the old read: the anchor is its first sight, not now.
    expect(c.remainingS(at(60), at(0))).toBe(53);
    // A newer read, its server time 7 s on: the same answer.
    expect(c.remainingS(at(60), at(7))).toBe(53);
  });

  it('a server time that jumps is taken as the new truth; the device clock plays no part', () => {
    const mono = fakeMono();
    const c = new ActivityClock(mono.now);
    const realNow = Date.now;
    try {
      Date.now = () => 0; // a device clock years off changes nothing
      expect(c.remainingS(at(40), at(0))).toBe(40);
      mono.advance(2_000);
      expect(c.remainingS(at(40), at(20))).toBe(20);
      mono.advance(1_000);
      expect(c.remainingS(at(40), at(5))).toBe(35);
      expect(c.serverTimeMs(at(20))).toBe(Date.parse(at(21)));
    } finally {
      Date.now = realNow;
    }
  });

  it('forgets the oldest first sights past 64', () => {
    const mono = fakeMono();
    const c = new ActivityClock(mono.now);
    c.elapsedMs(at(0));
    mono.advance(1_000);
    for (let i = 1; i <= 64; i++) c.elapsedMs(at(i));
    mono.advance(1_000);
    // Seen again after being forgotten: a fresh first sight.
    expect(c.elapsedMs(at(0))).toBe(0);
    expect(c.elapsedMs(at(64))).toBe(1_000);
  });
});

describe('times as shown', () => {
  it.each([
    [0, '0:00', '0:00'],
    [9, '0:09', '0:09'],
    [75, '1:15', '1:15'],
    [600, '10:00', '10:00'],
    [3_725, '62:05', '1:02:05'],
  ])('%i s', (s, face, pos) => {
    expect(mss(s)).toBe(face);
    expect(playbackPos(s)).toBe(pos);
  });
});
