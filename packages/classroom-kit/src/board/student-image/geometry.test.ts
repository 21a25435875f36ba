import { describe, expect, it } from 'vitest';
import { clampToPage, freeSpot, outputGeometry, photoSize, type Box, type CropRect, type Rotation } from './geometry';

describe('output size of a prepared photo', () => {
  it.each<[string, number, number, Rotation, CropRect | null, [number, number]]>([
    ['a 12 MP photo is cut to 2,000 on its long side', 4000, 3000, 0, null, [2000, 1500]],
    ['turned a quarter, the sides swap', 4000, 3000, 90, null, [1500, 2000]],
    ['turned three quarters, likewise', 4000, 3000, 270, null, [1500, 2000]],
    ['turned half, they stay', 4000, 3000, 180, null, [2000, 1500]],
    ['a small photo keeps its size', 1000, 800, 0, null, [1000, 800]],
    ['a crop of a small photo is its pixels', 1000, 800, 0, { x: 0.25, y: 0.25, w: 0.5, h: 0.5 }, [500, 400]],
    ['a crop is taken of the turned photo', 1000, 800, 90, { x: 0, y: 0, w: 1, h: 0.5 }, [800, 500]],
    ['a crop of a large photo is scaled after cropping', 8000, 2000, 0, { x: 0, y: 0, w: 0.5, h: 1 }, [2000, 1000]],
    ['a sliver keeps at least one pixel', 100, 100, 0, { x: 0, y: 0, w: 0.001, h: 1 }, [1, 100]],
  ])('%s', (_what, w, h, rot, crop, want) => {
    const g = outputGeometry(w, h, rot, crop);
    expect([g.w, g.h]).toEqual(want);
  });

  it('places the crop in pixels of the turned photo, rounded', () => {
    expect(outputGeometry(1000, 800, 90, { x: 0.1, y: 0.2, w: 0.3, h: 0.4 }).crop).toEqual({ x: 80, y: 200, w: 240, h: 400 });
  });
});

describe('free spot on the visible page', () => {
  const view: Box = { x: 0, y: 0, w: 1600, h: 900 };
  const size = { w: 400, h: 300 };
  it.each<[string, Box, Box[], { x: number; y: number }]>([
    ['an empty page: the centre', view, [], { x: 600, y: 300 }],
    ['the centre taken: the free spot nearest to it', view, [{ x: 500, y: 250, w: 600, h: 400 }], { x: 0, y: 300 }],
    ['all but the bottom right taken', view, [{ x: 0, y: 0, w: 1600, h: 599 }, { x: 0, y: 599, w: 1199, h: 301 }], { x: 1200, y: 600 }],
    ['a tiny overlap at the centre does not lose to a corner', view, [{ x: 999, y: 599, w: 1, h: 1 }], { x: 600, y: 300 }],
    ['a zoomed view: spots inside what is seen', { x: 100, y: 50, w: 800, h: 450 }, [], { x: 300, y: 125 }],
    ['a photo wider than the view starts at its left edge', { x: 100, y: 0, w: 300, h: 900 }, [], { x: 100, y: 300 }],
  ])('%s', (_what, v, taken, want) => {
    expect(freeSpot(v, size, taken)).toEqual(want);
  });
});

describe('a photo on the page', () => {
  it.each<[string, { w: number; h: number }, { w: number; h: number }, { w: number; h: number }]>([
    ['a landscape photo takes at most 560 units', { w: 1600, h: 900 }, { w: 2000, h: 1500 }, { w: 560, h: 420 }],
    ['half of a narrow view', { w: 800, h: 450 }, { w: 2000, h: 1000 }, { w: 400, h: 200 }],
    ['a tall photo is held to 80 % of the height', { w: 1600, h: 900 }, { w: 1000, h: 4000 }, { w: 180, h: 720 }],
    ['an unknown size is 4 by 3', { w: 1600, h: 900 }, { w: 0, h: 0 }, { w: 560, h: 420 }],
    ['a strip is at least 20 high', { w: 1600, h: 900 }, { w: 10000, h: 10 }, { w: 560, h: 20 }],
  ])('%s', (_what, view, natural, want) => {
    expect(photoSize(view, natural)).toEqual(want);
  });

  it('is moved into the 1600 by 900 page', () => {
    expect(clampToPage({ x: 1500, y: -20, w: 200, h: 100 })).toEqual({ x: 1400, y: 0, w: 200, h: 100 });
  });
});
