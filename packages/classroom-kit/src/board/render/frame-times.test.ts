import { describe, expect, it } from 'vitest';
import { FRAME_TIMES_KEPT, FrameTimes } from './frame-times';

describe('frame times', () => {
  it.each([
    ['none yet', [], { frames: 0, p50: 0, p99: 0, max: 0 }],
    ['one', [4], { frames: 1, p50: 4, p99: 4, max: 4 }],
    ['a hundred, one slow', [...Array.from({ length: 99 }, (_, i) => i / 10), 50], { frames: 100, p50: 5, p99: 50, max: 50 }],
    // Only the last ones kept count: the early slow frames have left the window.
    ['more than are kept', [...Array<number>(10).fill(90), ...Array<number>(FRAME_TIMES_KEPT).fill(2)], { frames: FRAME_TIMES_KEPT + 10, p50: 2, p99: 2, max: 2 }],
  ])('%s', (_what, times, want) => {
    const t = new FrameTimes();
    for (const ms of times) t.add(ms);
    expect(t.summary()).toEqual(want);
  });
});
