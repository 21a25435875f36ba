import { describe, expect, it } from 'vitest';
import { isPalmContact, palmAfterPen, pressureScale } from './index';

describe('palm rules', () => {
  it.each([
    [70, true],
    [61, true],
    [60, false],
    [50, false],
    [undefined, false],
  ])('a contact %s px wide is a palm: %s', (w, palm) => {
    expect(isPalmContact(w)).toBe(palm);
  });

  it.each([
    [1000, true],
    [1499, true],
    [1500, false],
    [2000, false],
  ])('a finger %i ms after the pen is a palm: %s', (after, palm) => {
    expect(palmAfterPen(5000 + after, 5000)).toBe(palm);
  });

  it('never treats a finger as a palm before any pen was seen', () => {
    expect(palmAfterPen(0, -Infinity)).toBe(false);
  });
});

describe('pressureScale', () => {
  it.each([
    ['pen', 0.5, 1],
    ['pen', 1, 1.3],
    ['pen', 0.1, 0.76],
    ['pen', 0.0001, 0.70006],
    ['pen', 0, 1],
    ['pen', -1, 1],
    ['pen', 2, 1.3],
    ['pen', Number.NaN, 1],
    ['pen', undefined, 1],
    ['touch', 0.9, 1],
    ['mouse', 1, 1],
  ])('%s at %s → %d', (type, p, scale) => {
    expect(pressureScale(type, p)).toBeCloseTo(scale, 10);
  });
});
