import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cachedPaths, clearPathCache } from './path-cache';
import { fillPenV1 } from './pen';

/** A Path2D that keeps the x of every point it was given. */
class XsPath {
  readonly xs: number[] = [];
  moveTo(x: number) {
    this.xs.push(x);
  }
  lineTo(x: number) {
    this.xs.push(x);
  }
  quadraticCurveTo(_cx: number, _cy: number, x: number) {
    this.xs.push(x);
  }
  arc(x: number, _y: number, r: number) {
    this.xs.push(x + r);
  }
  closePath() {}
}

beforeEach(() => {
  vi.stubGlobal('Path2D', XsPath);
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

describe('a pen stroke filled through the cache', () => {
  it('fills the outline of the points it has now after it grew in place', () => {
    const filled: XsPath[] = [];
    const ctx = Object.assign(new XsPath(), { canvas: {}, beginPath() {}, fill: (p: XsPath) => filled.push(p) });
    const points = [0, 0, 10, 0, 20, 0];
    fillPenV1(ctx as never, points, 2, 1);
    points.push(60, 0, 100, 0);
    fillPenV1(ctx as never, points, 2, 1);
    expect(filled.map((p) => Math.max(...p.xs) >= 100)).toEqual([false, true]);
  });
});
