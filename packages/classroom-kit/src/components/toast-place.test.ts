import { describe, expect, it } from 'vitest';
import { toastBeside } from './toast-place';

const VIEW = { width: 1280, height: 800 };

describe('toastBeside', () => {
  it.each([
    ['279 px free: the default corner', { left: 279, bottom: 700 }, null],
    ['280 px free: beside, bottoms aligned', { left: 280, bottom: 700 }, { right: 1016, bottom: 100 }],
    ['element at the right wall', { left: 960, bottom: 800 }, { right: 336, bottom: 0 }],
  ])('%s', (_, target, want) => {
    expect(toastBeside(target, VIEW)).toEqual(want);
  });
});
