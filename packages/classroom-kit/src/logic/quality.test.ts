import { describe, expect, it } from 'vitest';
import type { NetLevel } from './device-check';
import { FALLBACK_START, nextFallback, receivesVideo, type FallbackState } from './quality';

// Samples the quality every 100 ms over a script of [duration, quality]
// stretches, each sampled from its start to its end; gives the final state.
function run(script: Array<[number, NetLevel | null]>, start: FallbackState = FALLBACK_START) {
  let s = start;
  let t = 0;
  for (const [ms, q] of script) {
    const end = t + ms;
    for (; t <= end; t += 100) s = nextFallback(s, q, t);
  }
  return s;
}

describe('nextFallback', () => {
  it.each<[string, Array<[number, NetLevel | null]>, 0 | 1 | 2]>([
    ['poor 4.9 s then good', [[4900, 1], [1000, 3]], 0],
    ['poor 5 s', [[5000, 1]], 1],
    ['poor 15 s', [[15000, 1]], 2],
    ['poor 14 s', [[14000, 1]], 1],
    ['poor 15 s then good 9 s', [[15000, 1], [9000, 2]], 2],
    ['poor 15 s then good 10 s', [[15000, 1], [10000, 2]], 0],
    ['unknown quality changes nothing', [[5000, 1], [20000, null]], 1],
    ['poor with a good blip restarts the count', [[4000, 1], [250, 3], [4000, 1]], 0],
  ])('%s → level %i', (_, script, level) => {
    expect(run(script).level).toBe(level);
  });

  it('counts one episode per weak stretch', () => {
    const once = run([[15000, 1]]);
    expect(once.episodes).toBe(1);
    const twice = run([[6000, 1], [10000, 3], [6000, 1]]);
    expect(twice.episodes).toBe(2);
  });

  it('keeps the same object while nothing changes', () => {
    const s = nextFallback(FALLBACK_START, 3, 0);
    expect(nextFallback(s, 3, 250)).toBe(s);
  });
});

describe('receivesVideo', () => {
  it.each([
    [0, false, false, true],
    [1, true, false, true],
    [1, false, false, false],
    [2, true, false, false],
    [2, false, true, true],
  ] as const)('level %i, speaker %s, local %s → %s', (level, speaker, local, want) => {
    expect(receivesVideo(level, speaker, local)).toBe(want);
  });
});
