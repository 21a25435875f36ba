import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { jitteredMs, pacedRefetch, reconnectDelayMs, rtReadsOf, safetyPollMs, type PacerOptions } from './rt-pacing';

describe('reconnectDelayMs', () => {
  it.each([
    // attempt, r, wait
    [1, 0, 0],
    [1, 0.999, 999],
    [0, 0.5, 500],
    [2, 0, 1000],
    [2, 0.999, 1999],
    [3, 0, 2000],
    [3, 0.999, 3998],
    [4, 0, 4000],
    [6, 0, 4000],
    [6, 0.999, 7996],
    [6, 1, 8000],
    [40, 0.5, 6000],
    // r clamped first
    [6, Number.NaN, 4000],
    [6, -3, 4000],
    [6, 7, 8000],
    [1, Number.POSITIVE_INFINITY, 0],
  ])('attempt %d with r=%d waits %d ms', (attempt, r, ms) => {
    expect(reconnectDelayMs(attempt, r)).toBe(ms);
  });
});

describe('jitteredMs', () => {
  it.each([
    [1000, 0, 500],
    [1000, 0.5, 1000],
    [1000, 0.999, 1499],
    [4000, 1, 6000],
    [-200, 0.5, 0],
    [1000, Number.NaN, 500],
  ])('base %d with r=%d gives %d', (base, r, ms) => {
    expect(jitteredMs(base, r)).toBe(ms);
  });
});

describe('safetyPollMs', () => {
  it.each([
    ['inactive screen', { active: false, online: true, busOk: true }, 0.5, 0],
    ['socket down: the offline poll takes over', { active: true, online: false, busOk: null }, 0.5, 0],
    ['bus not known', { active: true, online: true, busOk: null }, 0.5, 10_000],
    ['bus unhealthy', { active: true, online: true, busOk: false }, 0.5, 10_000],
    ['bus healthy, r=0', { active: true, online: true, busOk: true }, 0, 60_000],
    ['bus healthy, r near 1', { active: true, online: true, busOk: true }, 0.9999, 74_998],
  ])('%s', (_what, state, r, ms) => {
    expect(safetyPollMs(state, r)).toBe(ms);
  });
});

describe('rtReadsOf', () => {
  const both = { session: true, board: true };
  it.each([
    ['absent', undefined, both],
    ['not a list', 'board', both],
    ['empty', [], both],
    ['only unknown parts', ['roster', 7], both],
    ['session', ['session'], { session: true, board: false }],
    ['board with an unknown one', ['board', 'roster'], { session: false, board: true }],
    ['both', ['board', 'session'], both],
  ])('%s', (_what, parts, reads) => {
    expect(rtReadsOf(parts)).toEqual(reads);
  });
});

describe('pacedRefetch', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'performance', 'Date'] });
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  /** A read that stays in flight until the test ends it. */
  function heldRead() {
    const ends: (() => void)[] = [];
    const read = vi.fn(() => new Promise<void>((r) => ends.push(r)));
    return { read, endOne: async () => (ends.shift()!(), await vi.advanceTimersByTimeAsync(0)) };
  }

  const pacer = (read: () => unknown, o: PacerOptions = {}) => pacedRefetch(read, { random: () => 0.5, ...o });

  it.each([
    ['no debounce, drawn after the burst', 0, 0.9],
    ['the hands debounce, r=0', 300, 0],
    ['the hands debounce, r near 1', 300, 0.999],
  ])('merges ten notices within 300 ms into one read (%s)', async (_what, debounceMs, r) => {
    const read = vi.fn();
    const p = pacer(read, { debounceMs, random: () => r });
    for (let i = 0; i < 10; i++) {
      p.soon();
      await vi.advanceTimersByTimeAsync(30);
    }
    await vi.advanceTimersByTimeAsync(1_000);
    expect(read).toHaveBeenCalledTimes(1);
  });

  it('reads at the drawn point of the spread', async () => {
    const read = vi.fn();
    pacer(read, { random: () => 0.8 }).soon();
    await vi.advanceTimersByTimeAsync(399);
    expect(read).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(read).toHaveBeenCalledTimes(1);
  });

  it('reads at once on a direct call and drops the pending one', async () => {
    const read = vi.fn();
    const p = pacer(read);
    p.soon();
    p();
    await vi.advanceTimersByTimeAsync(0);
    expect(read).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(2_000);
    expect(read).toHaveBeenCalledTimes(1);
  });

  it('owes one read, however many are asked for while one is in flight, and runs it after', async () => {
    const { read, endOne } = heldRead();
    const p = pacer(read);
    p();
    await vi.advanceTimersByTimeAsync(0);
    p();
    p();
    p.soon();
    await vi.advanceTimersByTimeAsync(1_000);
    expect(read).toHaveBeenCalledTimes(1);
    await endOne();
    expect(read).toHaveBeenCalledTimes(2);
    await endOne();
    expect(read).toHaveBeenCalledTimes(2);
  });

  it('with a debounce, a steady stream still reads within debounce + spread + 1 s of its first notice', async () => {
    const read = vi.fn();
    const p = pacer(read, { debounceMs: 300 });
    const readsAt: number[] = [];
    read.mockImplementation(() => void readsAt.push(Date.now() - t0));
    const t0 = Date.now();
    for (let t = 0; t < 6_000; t += 100) {
      p.soon();
      await vi.advanceTimersByTimeAsync(100);
    }
    // max wait 300 + 500 + 1000 = 1800 ms from each batch's first notice
    expect(readsAt.length).toBeGreaterThanOrEqual(3);
    expect(readsAt[0]).toBeLessThanOrEqual(1_800);
    for (let i = 1; i < readsAt.length; i++) expect(readsAt[i]! - readsAt[i - 1]!).toBeLessThanOrEqual(1_900);
  });

  it('re-arms a debounced read on each notice while the stream is quiet enough', async () => {
    const read = vi.fn();
    const p = pacer(read, { debounceMs: 300, random: () => 0 });
    p.soon();
    await vi.advanceTimersByTimeAsync(200);
    p.soon();
    await vi.advanceTimersByTimeAsync(299);
    expect(read).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(read).toHaveBeenCalledTimes(1);
  });

  it('within: reads inside the given spread, merged with a pending read', async () => {
    const read = vi.fn();
    const p = pacer(read, { random: () => 0.999 });
    p.within(2_000);
    await vi.advanceTimersByTimeAsync(1_000);
    p.soon();
    await vi.advanceTimersByTimeAsync(997);
    expect(read).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(read).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(2_000);
    expect(read).toHaveBeenCalledTimes(1);
  });

  it('cancel drops the pending timer and the owed read', async () => {
    const { read, endOne } = heldRead();
    const p = pacer(read);
    p();
    await vi.advanceTimersByTimeAsync(0);
    p();
    p.soon();
    p.cancel();
    await endOne();
    await vi.advanceTimersByTimeAsync(2_000);
    expect(read).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['throws', () => {
      throw new Error('boom');
    }],
    ['rejects', () => Promise.reject(new Error('offline'))],
  ])('keeps working after a read that %s', async (_what, failing) => {
    const read = vi.fn(failing);
    const p = pacer(read);
    p();
    await vi.advanceTimersByTimeAsync(0);
    p();
    await vi.advanceTimersByTimeAsync(0);
    expect(read).toHaveBeenCalledTimes(2);
  });
});
