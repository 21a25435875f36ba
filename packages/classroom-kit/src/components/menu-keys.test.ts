import { describe, expect, it } from 'vitest';
import { menuKeys } from './menu-keys';

describe('menuKeys', () => {
  it.each<[string, number, number, number | null]>([
    ['ArrowDown', 0, 3, 1],
    ['ArrowDown', 2, 3, 0],
    ['ArrowDown', -1, 3, 0],
    ['ArrowUp', 1, 3, 0],
    ['ArrowUp', 0, 3, 2],
    ['ArrowUp', -1, 3, 2],
    ['Home', 2, 3, 0],
    ['End', 0, 3, 2],
    ['ArrowDown', 0, 1, 0],
    ['ArrowDown', -1, 0, null],
    ['End', -1, 0, null],
    ['Tab', 0, 3, null],
    ['Enter', 0, 3, null],
    ['ArrowRight', 0, 3, null],
  ])('%s from %i of %i -> %s', (key, index, count, want) => {
    expect(menuKeys(key, index, count)).toBe(want);
  });
});
