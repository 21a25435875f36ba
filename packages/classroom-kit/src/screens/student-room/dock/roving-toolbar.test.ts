import { describe, expect, it } from 'vitest';
import { toolbarKey } from './roving-toolbar';

describe('the dock’s arrow keys', () => {
  it.each([
    ['ArrowRight', 0, 4, 1],
    ['ArrowRight', 3, 4, 0],
    ['ArrowLeft', 0, 4, 3],
    ['ArrowLeft', 2, 4, 1],
    ['Home', 2, 4, 0],
    ['End', 1, 4, 3],
    ['ArrowDown', 1, 4, null],
    ['ArrowUp', 1, 4, null],
    ['Enter', 1, 4, null],
    ['ArrowRight', 0, 0, null],
  ])('%s from %i of %i → %s', (key, at, count, want) => {
    expect(toolbarKey(key, at, count)).toBe(want);
  });
});
