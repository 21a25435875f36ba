import { describe, expect, it } from 'vitest';
import { dragTo, previewSize, released, startDrag } from './crop';

describe('the crop frame', () => {
  const W = 480;
  const H = 360;
  it.each([
    ['a drag draws a frame from where it started', null, [0.1, 0.2], [0.6, 0.7], { x: 0.1, y: 0.2, w: 0.5, h: 0.5 }],
    ['backwards too', null, [0.6, 0.7], [0.1, 0.2], { x: 0.1, y: 0.2, w: 0.5, h: 0.5 }],
    ['past the photo it stops at the edge', null, [0.5, 0.5], [1.4, -0.3], { x: 0.5, y: 0, w: 0.5, h: 0.5 }],
    ['near a corner it moves that corner', { x: 0.2, y: 0.2, w: 0.5, h: 0.5 }, [0.7 + 10 / W, 0.7], [0.9, 0.8], { x: 0.2, y: 0.2, w: 0.7, h: 0.6 }],
    ['away from the corners it draws anew', { x: 0.2, y: 0.2, w: 0.5, h: 0.5 }, [0.45, 0.45], [0.55, 0.55], { x: 0.45, y: 0.45, w: 0.1, h: 0.1 }],
  ] as const)('%s', (_what, crop, [x0, y0], [x1, y1], want) => {
    const got = dragTo(startDrag(crop, x0, y0, W, H), x1, y1);
    for (const k of ['x', 'y', 'w', 'h'] as const) expect(got[k]).toBeCloseTo(want[k]);
  });

  it.each([
    ['a frame 3 % wide is a tap: the whole photo is kept', { x: 0.5, y: 0.1, w: 0.03, h: 0.8 }, null],
    ['one 3 % high likewise', { x: 0.1, y: 0.5, w: 0.8, h: 0.03 }, null],
    ['a frame of 4 % stays', { x: 0.1, y: 0.1, w: 0.04, h: 0.04 }, { x: 0.1, y: 0.1, w: 0.04, h: 0.04 }],
  ])('%s', (_what, crop, want) => {
    expect(released(crop)).toEqual(want);
  });

  it('previews the turned photo at 480 on its long side', () => {
    expect([previewSize(4000, 3000, 0), previewSize(4000, 3000, 90)]).toEqual([
      { w: 480, h: 360 },
      { w: 360, h: 480 },
    ]);
  });
});
