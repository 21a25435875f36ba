import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cachedPaths, clearPathCache } from './path-cache';

beforeEach(() => {
  vi.stubGlobal('Path2D', class {});
  clearPathCache();
});
afterEach(() => {
  vi.unstubAllGlobals();
});

describe('stroke outline cache', () => {
  const base = { count: 4, size: 2, scale: 1, parts: 1 };
  it.each([
    ['the same stroke', {}, false],
    ['a stroke that grew', { count: 6 }, true],
    ['another pen size', { size: 3 }, true],
    ['another scale', { scale: 2 }, true],
    ['another number of parts', { parts: 2 }, true],
  ])('%s: built again %s', (_n, change, rebuilt) => {
    const key = {};
    const build = vi.fn();
    const first = cachedPaths(key, base.count, base.size, base.scale, base.parts, build);
    const next = { ...base, ...change };
    const second = cachedPaths(key, next.count, next.size, next.scale, next.parts, build);
    expect([build.mock.calls.length, second === first]).toEqual([rebuilt ? 2 : 1, !rebuilt]);
  });
});
