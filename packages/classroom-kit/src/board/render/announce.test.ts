import { describe, expect, it } from 'vitest';
import { SpotAnnouncer, type AnnounceTimers } from './announce';

// Timers run by hand: `advance` fires what is due and reports the time.
function manualTimers(): AnnounceTimers & { advance(to: number): void; pending(): number } {
  let now = 0;
  let jobs: { at: number; fn: () => void; h: number }[] = [];
  let next = 1;
  return {
    setTimeout: (fn, ms) => (jobs.push({ at: now + ms, fn, h: next }), next++),
    clearTimeout: (h) => void (jobs = jobs.filter((j) => j.h !== h)),
    advance(to) {
      now = to;
      const due = jobs.filter((j) => j.at <= to);
      jobs = jobs.filter((j) => j.at > to);
      due.forEach((j) => j.fn());
    },
    pending: () => jobs.length,
  };
}

describe('SpotAnnouncer', () => {
  it('says the screen’s sentence and empties the region 2.5 s after the last spot even when nothing repaints', () => {
    const region = { textContent: '' as string | null };
    const timers = manualTimers();
    const a = new SpotAnnouncer(region, 'The teacher is pointing at the board', timers);
    a.update(true, 0);
    a.update(true, 1000);
    expect(region.textContent).toBe('The teacher is pointing at the board');
    // The spots go; one live paint follows and then nothing.
    timers.advance(1100);
    a.update(false, 1100);
    timers.advance(3400);
    expect(region.textContent).not.toBe('');
    timers.advance(3500);
    expect(region.textContent).toBe('');
    expect(timers.pending()).toBe(0);
  });

  it('a spot that returns before the hold keeps the region and drops the pending clear', () => {
    const region = { textContent: '' as string | null };
    const timers = manualTimers();
    const a = new SpotAnnouncer(region, 'Giáo viên chỉ vào bảng', timers);
    a.update(true, 0);
    timers.advance(100);
    a.update(false, 100);
    timers.advance(2000);
    a.update(true, 2000);
    timers.advance(2600);
    expect(region.textContent).toBe('Giáo viên chỉ vào bảng');
    timers.advance(2100);
    a.update(false, 2100);
    a.setSentence('The teacher is pointing at the board');
    a.dispose();
    timers.advance(10_000);
    expect(region.textContent).toBe('Giáo viên chỉ vào bảng');
    a.update(true, 10_000);
    expect(region.textContent).toBe('The teacher is pointing at the board');
  });
});
