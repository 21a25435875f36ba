import { describe, expect, it } from 'vitest';
import { eventTime } from './event-time';
import { GridProbe } from './grid-probe';

const probe = (positions: [number, number][]) => {
  const g = new GridProbe();
  for (const [x, y] of positions) g.observe(x, y);
  return g;
};
const whole = Array.from({ length: 8 }, (_, i) => [i * 3, 100 - i] as [number, number]);

describe('GridProbe', () => {
  it.each([
    ['8 whole-pixel positions', whole, 1, 1],
    ['the same at dpr 2', whole, 2, 1],
    ['half pixels at dpr 2', whole.map(([x, y]) => [x + 0.5, y] as [number, number]), 2, 0.5],
    ['thirds at dpr 3', whole.map(([x, y]) => [x + 1 / 3, y - 2 / 3] as [number, number]), 3, 1 / 3],
    ['half pixels at dpr 1', whole.map(([x, y]) => [x + 0.5, y] as [number, number]), 1, 0],
    ['within 0.001 of whole pixels', whole.map(([x, y]) => [x + 0.0009, y - 0.0009] as [number, number]), 1, 1],
    ['7 positions', whole.slice(1), 1, 0],
    ['one fractional position among them', [...whole.slice(1), [5.25, 3] as [number, number]], 1, 0],
  ])('%s: step %d at dpr %d', (_, positions, dpr, step) => {
    expect(probe(positions).step(dpr)).toBeCloseTo(step, 12);
  });

  it('forgets the oldest positions: a fractional one 8 moves back no longer counts', () => {
    const g = probe([[0.3, 0.7], ...whole]);
    expect(g.step(1)).toBe(1);
    g.observe(1.5, 2);
    expect(g.step(1)).toBe(0);
  });
});

describe('eventTime', () => {
  it.each([
    [1000, 1200, 1000],
    [2200, 1200, 2200],
    [5000, 1200, 1200],
    [1_700_000_000_000, 1200, 1200],
    [Number.NaN, 1200, 1200],
  ])('stamp %d at clock %d gives %d', (stamp, now, t) => {
    expect(eventTime(stamp, now)).toBe(t);
  });
});
