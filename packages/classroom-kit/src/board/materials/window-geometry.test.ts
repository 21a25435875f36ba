import { describe, expect, it } from 'vitest';
import { FrameMemory, mirrorPlace, type HeldFrame } from './window-geometry';

const F = { left: 100, top: 50, width: 1_000, height: 600 };
const win = (x: number, y: number, w: number, h: number) => ({ x, y, w, h, max: false });

describe('the held frame', () => {
  it.each([
    // [step: key, frame, at ms] → frame drawn
    ['no projected file', [[null, null, 0, null]]],
    ['a file with its frame', [['a', win(0.1, 0.1, 0.5, 0.5), 0, 'frame']]],
    ['a file whose frame has not arrived: hold, then full frame after 600 ms', [['a', null, 0, 'hold'], ['a', null, 599, 'hold'], ['a', null, 600, null]]],
    ['the frame arrives within the wait', [['a', null, 0, 'hold'], ['a', win(0, 0, 0.4, 0.4), 200, 'frame']]],
    ['a file whose frame is remembered shows in it at once', [['a', win(0, 0, 0.4, 0.4), 0, 'frame'], ['b', null, 100, 'hold'], ['a', null, 200, 'frame']]],
    ['a new key waits anew', [['a', null, 0, 'hold'], ['a', null, 700, null], ['b', null, 800, 'hold'], ['b', null, 1_400, null]]],
  ] as const)('%s', (_, steps) => {
    const m = new FrameMemory();
    for (const [key, frame, at, want] of steps) {
      const got = m.held(key, frame, at).frame;
      expect(got === null || got === 'hold' ? got : 'frame').toBe(want);
    }
  });
});

describe('the mirrored window', () => {
  it.each<[string, HeldFrame, 'page' | 'frame', ReturnType<typeof mirrorPlace>]>([
    ['held: built but not seen', 'hold', 'page', { visible: false }],
    ['no frame: full frame', null, 'page', null],
    ['maximised: full frame', { x: 0, y: 0, w: 1, h: 1, max: true }, 'page', null],
    // Width from the teacher's share of the frame, height from the page's 16:9 and the title bar.
    ['a file window', win(0.1, 0.2, 0.5, 0.5), 'page', { visible: true, left: 200, top: 170, width: 500, height: Math.round((498 * 9) / 16 + 46) }],
    ['a window 10 % wide is 160 px wide', win(0, 0, 0.1, 0.1), 'page', { visible: true, left: 100, top: 50, width: 160, height: Math.round((158 * 9) / 16 + 46) }],
    ['kept inside the frame', win(0.9, 0.9, 0.5, 0.5), 'page', { visible: true, left: 600, top: 650 - Math.round((498 * 9) / 16 + 46), width: 500, height: Math.round((498 * 9) / 16 + 46) }],
    ['a media window keeps its height share', win(0, 0, 0.5, 0.5), 'frame', { visible: true, left: 100, top: 50, width: 500, height: 300 }],
    ['a media window is never lower than 92 px', win(0, 0, 0.5, 0.05), 'frame', { visible: true, left: 100, top: 50, width: 500, height: 92 }],
  ])('%s', (_, held, fit, want) => {
    expect(mirrorPlace(held, F, fit)).toEqual(want);
  });

  it('is invisible until the board frame is measured', () => {
    expect(mirrorPlace(win(0, 0, 0.5, 0.5), null, 'page')).toEqual({ visible: false });
  });
});
