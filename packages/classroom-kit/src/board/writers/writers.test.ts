import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { InkWriters, spreadTags, tagAlpha, type AuthorTag } from './writers';

beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] }));
afterEach(() => vi.useRealTimers());

const timers = { setTimeout: (fn: () => void, ms: number) => setTimeout(fn, ms), clearTimeout: (h: unknown) => clearTimeout(h as number) };

describe('name tags', () => {
  it.each([
    [0, 1],
    [3000, 1],
    [6000, 0.675],
    [9000, 0.35],
    [60000, 0.35],
    [null, 0.35],
  ])('alpha at age %s is %s', (age, want) => {
    expect(tagAlpha(age)).toBeCloseTo(want, 6);
  });

  it('spreads overlapping tags down by their height, in order of y then x', () => {
    const tag = (id: string, x: number, y: number): AuthorTag => ({ id, uid: id, name: 'Lan', x, y, alpha: 1 });
    const out = spreadTags([tag('b', 10, 5), tag('a', 0, 0), tag('far', 500, 0)]);
    expect(out.map((t) => [t.id, t.y])).toEqual([
      ['a', 0],
      ['far', 0],
      ['b', 31],
    ]);
  });
});

describe('group writers', () => {
  it('publishes only when someone starts or stops writing, with one sweep 2 s after the oldest frame', () => {
    const w = new InkWriters(timers, Date.now);
    const seen: (readonly string[])[] = [];
    w.subscribe(() => seen.push(w.getSnapshot()));
    w.note('u-an');
    vi.advanceTimersByTime(500);
    w.note('u-an');
    w.note('u-binh');
    vi.advanceTimersByTime(1999);
    expect(seen).toEqual([['u-an'], ['u-an', 'u-binh']]);
    vi.advanceTimersByTime(1);
    expect(seen.at(-1)).toEqual([]);
    expect(seen).toHaveLength(3);
  });
});
