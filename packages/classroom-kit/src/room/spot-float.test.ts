import { describe, expect, it } from 'vitest';
import { areaOf, frameOf, spotBox, type Rect } from './spot-float';

const area: Rect = { x: 0, y: 0, w: 1600, h: 900 };

describe('spotBox', () => {
  it.each([
    ['no server frame: 70 % centred', area, null, null, { x: 240, y: 135, w: 1120, h: 630 }],
    ['a tall area limits the default by its height', { x: 0, y: 0, w: 1600, h: 450 }, null, null, { x: 520, y: 67.5, w: 560, h: 315 }],
    ['a server frame over the board', area, { x: 100, y: 0, w: 1000, h: 562.5 }, { x: 5000, y: 2000, w: 2500 }, { x: 600, y: 112.5, w: 250, h: 140.625 }],
    ['too small grows to 192 px', area, null, { x: 0, y: 0, w: 500 }, { x: 0, y: 0, w: 192, h: 108 }],
    ['larger than the area shrinks and stays inside', { x: 10, y: 20, w: 400, h: 300 }, null, { x: -2000, y: 9000, w: 12000 }, { x: 10, y: 95, w: 400, h: 225 }],
    ['pushed past the right edge comes back', area, null, { x: 12000, y: 0, w: 2000 }, { x: 1280, y: 0, w: 320, h: 180 }],
    ['an area narrower than 192 px gives its whole width', { x: 0, y: 0, w: 100, h: 900 }, null, null, { x: 0, y: 421.875, w: 100, h: 56.25 }],
  ] as const)('%s', (_n, a, board, frame, want) => {
    const box = spotBox(a, board, frame);
    expect(box).toEqual(want);
    expect(box.x).toBeGreaterThanOrEqual(a.x);
    expect(box.x + box.w).toBeLessThanOrEqual(a.x + a.w + 1e-9);
    expect(box.y + box.h).toBeLessThanOrEqual(a.y + a.h + 1e-9);
  });
});

describe('areaOf', () => {
  it.each([
    ['a column on the right', [{ x: 1400, y: 0, w: 200, h: 900 }], { x: 0, y: 0, w: 1392, h: 900 }],
    ['a tool column on the left', [{ x: 0, y: 100, w: 60, h: 400 }], { x: 68, y: 0, w: 1532, h: 900 }],
    ['outside the band it does not cut', [{ x: 1400, y: 950, w: 200, h: 100 }], area],
  ] as const)('%s', (_n, obstacles, want) => {
    expect(areaOf(area, obstacles)).toEqual(want);
  });
});

describe('frameOf', () => {
  it.each([
    [{ x: 1, y: 2, w: 3000 }, { x: 1, y: 2, w: 3000 }],
    [{ x: -9000, y: 99999, w: 1 }, { x: -2000, y: 12000, w: 500 }],
    [{ x: 1, y: 'a', w: 3 }, null],
    [null, null],
  ])('%j → %j', (raw, want) => {
    expect(frameOf(raw)).toEqual(want);
  });
});
