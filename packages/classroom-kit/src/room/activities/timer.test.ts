import { describe, expect, it } from 'vitest';
import { NO_TIMER, sandOf, trackTimer, type TimerTrack } from './timer';
import type { ActTimerView } from './types';

const timer = (over: Partial<ActTimerView> = {}): ActTimerView => ({
  id: 't1', state: 'RUNNING', endsAt: '', durationS: 120, extraS: 0, label: '', pos: null, ...over,
});

/** Runs the steps in order; each is [timer, seconds left, monotonic ms]. */
function run(steps: [ActTimerView | null, number, number][]) {
  let track: TimerTrack = NO_TIMER;
  return steps.map(([t, left, now]) => {
    const r = trackTimer(track, t, left, now);
    track = r.track;
    return { show: r.show.kind, warn: r.show.kind === 'face' && r.show.warn, ann: track.ann };
  });
}

describe('timer phases', () => {
  it("shows time's up only on a device that saw time left", () => {
    // Opened or reconnected after the end: nothing at all.
    expect(run([[timer({ state: 'DONE' }), 0, 0]]).map((s) => s.show)).toEqual(['none']);
    expect(run([[timer(), 0, 0]]).map((s) => s.show)).toEqual(['none']);
    // Seen running: time's up for 5 s, then nothing.
    const seen = run([
      [timer(), 3, 0],
      [timer(), 0, 3_000],
      [timer({ state: 'DONE' }), 0, 7_999],
      [timer({ state: 'DONE' }), 0, 8_000],
    ]);
    expect(seen.map((s) => s.show)).toEqual(['face', 'up', 'up', 'none']);
    expect(seen[1]!.ann).toEqual({ key: 'up' });
  });

  it('warns at 10 s or less', () => {
    expect(run([[timer(), 11, 0], [timer(), 10, 1_000], [timer(), 1, 10_000]]).map((s) => s.warn)).toEqual([false, true, true]);
  });

  it('a stop hides the face at once and is said for 5 s', () => {
    const steps = run([
      [timer(), 50, 0],
      [timer({ state: 'STOPPED' }), 40, 10_000],
      [null, 0, 14_999],
      [null, 0, 15_000],
    ]);
    expect(steps.map((s) => s.show)).toEqual(['face', 'none', 'none', 'none']);
    expect(steps.map((s) => s.ann?.key ?? null)).toEqual(['actTimerAnnStart', 'actTimerAnnStopped', 'actTimerAnnStopped', null]);
  });

  it('says the start, an added minute, one minute and ten seconds left, and keeps the last sentence otherwise', () => {
    const steps = run([
      [timer(), 75, 0],
      [timer(), 70, 5_000],
      [timer({ extraS: 60 }), 130, 10_000],
      [timer({ extraS: 60 }), 60, 80_000],
      [timer({ extraS: 60 }), 59, 81_000],
      [timer({ extraS: 60 }), 10, 130_000],
    ]);
    expect(steps.map((s) => s.ann)).toEqual([
      { key: 'actTimerAnnStart', t: 75 },
      { key: 'actTimerAnnStart', t: 75 },
      { key: 'actTimerAnnAdded', t: 130 },
      { key: 'actTimerAnn1m' },
      { key: 'actTimerAnn1m' },
      { key: 'actTimerAnn10s' },
    ]);
    expect(steps.every((s) => s.show === 'face')).toBe(true);
  });

  it('a new timer id starts over', () => {
    const steps = run([
      [timer(), 5, 0],
      [timer({ id: 't2', state: 'DONE' }), 0, 1_000],
    ]);
    expect(steps.map((s) => s.show)).toEqual(['face', 'none']);
  });
});

describe('sand by area', () => {
  it.each([
    [120, 120, false, 0, 20, 0],
    [0, 120, false, 1, 0, 20],
    [90, 120, false, 0.25, 20 * Math.sqrt(0.75), 20 - 20 * Math.sqrt(0.75)],
    [50, 120, true, 1, 0, 20],
  ])('%i of %i s left (done %s)', (left, total, done, p, upper, lower) => {
    const s = sandOf(left, total, done);
    expect(s.p).toBeCloseTo(p);
    expect(s.upper).toBeCloseTo(upper);
    expect(s.lower).toBeCloseTo(lower);
  });
});
