import { describe, expect, it } from 'vitest';
import { FakeTimers } from '../stage/fake-stage';
import { FakeDriver, FakeMediaStage, mediaTab } from './fake-media';
import { MediaFollower } from './follower';

const flush = async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
};

function setup(kind: 'audio' | 'youtube' | 'web' = 'audio', o: { lengthMs?: number } = {}) {
  const clock = new FakeTimers();
  clock.at = 100_000;
  const stage = new FakeMediaStage(mediaTab(kind), clock.now);
  const drivers: FakeDriver[] = [];
  const f = new MediaFollower({
    stage,
    boardId: 'tab-media',
    timers: clock,
    now: clock.now,
    build: (item, hooks) => {
      const d = new FakeDriver(item, hooks, clock.now, o.lengthMs ?? 0);
      drivers.push(d);
      return d;
    },
  });
  const last = () => drivers[drivers.length - 1]!;
  const ready = () => {
    last().isReady = true;
    last().hooks.onChange();
  };
  /** Moves the clock and lets the drivers' answers arrive. */
  const run = async (ms: number) => {
    let left = ms;
    do {
      clock.advance(Math.min(500, left));
      await flush();
      left -= 500;
    } while (left > 0);
  };
  return { clock, stage, f, drivers, last, ready, run };
}

describe('following the class', () => {
  it('a student joining mid-video starts at the class position and says it plays, once', async () => {
    const { stage, f, last, ready, run, clock } = setup();
    // The teacher played from 0:30, twelve seconds ago.
    stage.command({ state: 'PLAYING', positionMs: 30_000, atMs: clock.at - 12_000 });
    f.start();
    await run(0);
    // Loading: no "not playing" storm before any frame.
    expect(stage.frames).toEqual([]);
    ready();
    await run(2_000);
    // The first check once it is ready puts it on the class position then: 0:42 and two seconds.
    expect(last().seeks).toEqual([44_000]);
    expect(last().playing()).toBe(true);
    expect(Math.abs(last().timeMs() - f.target().ms)).toBeLessThanOrEqual(1_000);
    await run(20_000);
    expect(stage.frames).toEqual([{ boardId: 'tab-media', ok: true, reason: '' }]);
    expect(last().volume).toEqual([1, false]);
  });

  it.each([
    // [rate of the machine, frames after a minute of checks]
    ['a machine keeping time', 1, [true]],
    // One correction after a command is normal; corrections in a row mean it lags.
    ['a machine playing at 40 % speed', 0.4, [true, 'BLOCKED']],
    ['a frozen picture while it says it plays', 0, [true, 'BLOCKED']],
  ] as const)('%s', async (_, rate, want) => {
    const { stage, f, last, ready, run, clock } = setup();
    stage.command({ state: 'PLAYING', positionMs: 0, atMs: clock.at });
    f.start();
    ready();
    await run(2_000);
    last().rate = rate;
    await run(60_000);
    expect(stage.frames.map((x) => (x.ok ? true : x.reason))).toEqual(want);
  });

  it('corrects by at most one seek per check', async () => {
    const { stage, f, last, ready, run, clock } = setup();
    stage.command({ state: 'PLAYING', positionMs: 0, atMs: clock.at });
    f.start();
    ready();
    last().rate = 0.4;
    const checks = 30;
    await run(checks * 2_000);
    expect(f.seeks).toBeLessThanOrEqual(checks + 1);
    expect(f.seeks).toBeGreaterThan(1);
  });

  it('pauses with the class and reports ok without playing', async () => {
    const { stage, f, last, ready, run, clock } = setup();
    stage.command({ state: 'PLAYING', positionMs: 0, atMs: clock.at });
    f.start();
    ready();
    await run(4_000);
    stage.command({ state: 'PAUSED', positionMs: 7_000, atMs: clock.at });
    await run(0);
    expect(last().playing()).toBe(false);
    expect(last().timeMs()).toBe(7_000);
    await run(10_000);
    expect(stage.frames).toEqual([{ boardId: 'tab-media', ok: true, reason: '' }]);
  });

  it('a machine that blocks autoplay asks for a tap, and plays from the class position after it', async () => {
    const { stage, f, last, ready, run, clock } = setup();
    stage.command({ state: 'PLAYING', positionMs: 10_000, atMs: clock.at });
    f.start();
    last().blocked = true;
    ready();
    await run(0);
    expect(f.getState().failed).toBe(true);
    expect(stage.frames.map((x) => x.reason)).toEqual(['BLOCKED']);
    await run(3_000);
    // The tap is a gesture: the machine lets it play.
    last().blocked = false;
    await f.tapPlay();
    expect(f.getState().failed).toBe(false);
    expect(Math.abs(last().timeMs() - 13_000)).toBeLessThanOrEqual(1_000);
    await run(2_000);
    expect(stage.frames.map((x) => (x.ok ? true : x.reason))).toEqual(['BLOCKED', true]);
  });

  it('a failed load reports an error and rebuilds after 5, 10, 20, then every 30 s, reading a fresh audio address', async () => {
    const { stage, f, drivers, last, run } = setup();
    f.start();
    const at: number[] = [];
    const t0 = 100_000;
    stage.nextUrl = 'https://files.example/a.mp3?sig=2';
    last().hooks.onError();
    expect(f.getState().broken).toBe(true);
    expect(stage.frames).toEqual([{ boardId: 'tab-media', ok: false, reason: 'ERROR' }]);
    let seen = drivers.length;
    for (let s = 0; s < 100; s++) {
      await run(1_000);
      if (drivers.length > seen) {
        seen = drivers.length;
        at.push(Math.round((s + 1) * 1_000));
        expect(drivers[seen - 2]!.destroyed).toBe(true);
        last().hooks.onError();
      }
    }
    expect(at.map((x, i) => x - (i ? at[i - 1]! : 0))).toEqual([5_000, 10_000, 20_000, 30_000, 30_000]);
    expect(stage.reads).toBe(5);
    expect(drivers[1]!.item.url).toBe('https://files.example/a.mp3?sig=2');
    expect(f.getState().attempt).toBe(5);
    expect(t0).toBe(100_000);
    // One ERROR frame for the whole unchanged state.
    expect(stage.frames).toEqual([{ boardId: 'tab-media', ok: false, reason: 'ERROR' }]);
  });

  it('a late answer from a destroyed driver changes nothing visible', async () => {
    const { stage, f, drivers, last, ready, run, clock } = setup();
    stage.command({ state: 'PLAYING', positionMs: 0, atMs: clock.at });
    f.start();
    last().holdPlay = true;
    ready();
    await run(0);
    const old = last();
    expect(old.pendingPlay).not.toBeNull();
    // The tab now holds another item: a new driver, the old one destroyed.
    stage.setTab({ media: { ...stage.tabs[0]!.media!, materialId: 'mat-2' } });
    expect(drivers.length).toBe(2);
    expect(old.destroyed).toBe(true);
    const before = f.getState();
    old.pendingPlay!.reject(new Error('NotAllowedError'));
    old.isReady = true;
    old.isPlaying = true;
    old.hooks.onChange();
    old.hooks.onError();
    await flush();
    expect(f.getState()).toBe(before);
    expect(f.getState().snap.key).toBe('mat-2');
    expect(stage.frames).toEqual([]);
  });

  it('a video link of no known form builds nothing and reports an error', async () => {
    const { stage, f, drivers } = setup('youtube');
    stage.setTab({ media: { ...stage.tabs[0]!.media!, sourceUrl: 'https://youtube.com.evil.example/watch?v=dQw4w9WgXcQ' } });
    f.start();
    expect(drivers).toEqual([]);
    expect(f.getState().badLink).toBe(true);
    expect(stage.frames.map((x) => x.reason)).toEqual(['ERROR']);
  });

  it('a frame the sync did not take is sent again on the next change of state', async () => {
    const { stage, f, ready, run, clock } = setup();
    stage.online = false;
    stage.command({ state: 'PLAYING', positionMs: 0, atMs: clock.at });
    f.start();
    ready();
    await run(4_000);
    expect(stage.frames).toEqual([]);
    stage.online = true;
    await run(2_000);
    expect(stage.frames).toEqual([{ boardId: 'tab-media', ok: true, reason: '' }]);
  });
});
