import { describe, expect, it } from 'vitest';
import { inkRects, keepAxisInPage, placeFormula, viewRectOf, type PlaceRect } from './place';

const PAGE: PlaceRect = { x: 0, y: 0, w: 1600, h: 900 };
const dot = (x: number, y: number): PlaceRect => ({ x, y, w: 1, h: 1 });

describe('choosing a place', () => {
  const cases: { name: string; box: { w: number; h: number }; view?: PlaceRect; taken: PlaceRect[]; snap?: number; at: { x: number; y: number } }[] = [
    { name: 'a free centre is taken as it is', box: { w: 100, h: 20 }, taken: [dot(100, 100)], at: { x: 750, y: 440 } },
    { name: 'everything taken: the centred place', box: { w: 100, h: 20 }, taken: [PAGE], at: { x: 750, y: 440 } },
    { name: 'everything taken, snap 40: the centred place on the grid', box: { w: 100, h: 20 }, taken: [PAGE], snap: 40, at: { x: 760, y: 440 } },
    // Blocked: the centre and one ring step up and down; two steps up and down are both free.
    { name: 'equal distance: lower on the page wins', box: { w: 100, h: 20 }, taken: [dot(770, 450)], at: { x: 750, y: 476 } },
    // Blocked: the centre and one step left and right; two steps either way are free.
    { name: 'equal distance on one row: the right one wins', box: { w: 20, h: 100 }, taken: [dot(800, 420)], at: { x: 826, y: 400 } },
    { name: 'a box larger than the view: the view’s top left', box: { w: 900, h: 500 }, view: { x: 100, y: 50, w: 800, h: 450 }, taken: [], at: { x: 100, y: 50 } },
    { name: 'a box larger than the page: the page’s top left', box: { w: 2000, h: 1000 }, taken: [], at: { x: 0, y: 0 } },
    { name: 'near the view’s edge the place stays inside the view', box: { w: 100, h: 20 }, view: { x: 0, y: 0, w: 120, h: 900 }, taken: [], at: { x: 10, y: 440 } },
  ];
  for (const c of cases) {
    it(c.name, () => {
      const view = c.view ?? PAGE;
      const centre = { x: view.x + view.w / 2, y: view.y + view.h / 2 };
      expect(placeFormula(c.box, centre, view, c.taken, c.snap)).toEqual(c.at);
    });
  }

  it('with snap 40 a free candidate lands on the grid too', () => {
    const p = placeFormula({ w: 100, h: 20 }, { x: 800, y: 450 }, PAGE, [dot(770, 450)], 40);
    expect([p.x % 40, p.y % 40]).toEqual([0, 0]);
    expect(p).not.toEqual({ x: 760, y: 440 });
  });

  it('keeps 16 units of margin: a rect just outside the margin leaves the centre free', () => {
    const box = { w: 100, h: 20 };
    expect(placeFormula(box, { x: 800, y: 450 }, PAGE, [{ x: 867, y: 440, w: 10, h: 10 }])).toEqual({ x: 750, y: 440 });
    expect(placeFormula(box, { x: 800, y: 450 }, PAGE, [{ x: 866, y: 440, w: 10, h: 10 }])).not.toEqual({ x: 750, y: 440 });
  });
});

describe('the view rectangle', () => {
  const cases: { view: { x: number; y: number; zoom: number } | null; rect: PlaceRect }[] = [
    { view: null, rect: PAGE },
    { view: { x: 0, y: 0, zoom: 1 }, rect: PAGE },
    { view: { x: 400, y: 225, zoom: 2 }, rect: { x: 400, y: 225, w: 800, h: 450 } },
    { view: { x: 1200, y: 600, zoom: 2 }, rect: { x: 1200, y: 600, w: 400, h: 300 } },
    { view: { x: -200, y: -100, zoom: 0.5 }, rect: PAGE },
  ];
  for (const c of cases) it(JSON.stringify(c.view), () => expect(viewRectOf(c.view)).toEqual(c.rect));
});

/** An RGBA grid, white and opaque, with the given cells painted. */
function grid(w: number, h: number, paint: [number, number, [number, number, number, number]][] = [], base: [number, number, number, number] = [255, 255, 255, 255]): Uint8ClampedArray {
  const d = new Uint8ClampedArray(w * h * 4);
  for (let i = 0; i < w * h; i++) d.set(base, i * 4);
  for (const [c, r, px] of paint) d.set(px, (r * w + c) * 4);
  return d;
}

describe('ink of a background image', () => {
  const black: [number, number, number, number] = [0, 0, 0, 255];
  const cases: { name: string; data: Uint8ClampedArray; w: number; h: number; rects: PlaceRect[] }[] = [
    { name: 'a transparent image', data: grid(8, 8, [], [0, 0, 0, 0]), w: 8, h: 8, rects: [] },
    { name: 'light dots', data: grid(8, 8, [[2, 2, [230, 230, 230, 255]], [5, 6, [220, 220, 220, 255]]]), w: 8, h: 8, rects: [] },
    { name: 'a pale ruled line', data: grid(8, 8, Array.from({ length: 8 }, (_, c) => [c, 4, [216, 216, 216, 255]] as [number, number, [number, number, number, number]])), w: 8, h: 8, rects: [] },
    { name: 'black at half alpha is still ink', data: grid(8, 4, [[1, 1, [0, 0, 0, 128]]]), w: 8, h: 4, rects: [{ x: 5, y: 0, w: 5, h: 20 }] },
    { name: 'black at a low alpha reads as light', data: grid(8, 4, [[1, 1, [0, 0, 0, 30]]]), w: 8, h: 4, rects: [] },
    {
      name: 'two runs in one band, and a shorter last band',
      data: grid(8, 6, [[1, 0, black], [2, 3, black], [6, 2, black], [7, 5, black]]),
      w: 8,
      h: 6,
      rects: [
        { x: 5, y: 0, w: 10, h: 20 },
        { x: 30, y: 0, w: 5, h: 20 },
        { x: 35, y: 20, w: 5, h: 10 },
      ],
    },
    { name: 'a run reaching the last column', data: grid(4, 4, [[2, 0, black], [3, 0, black]]), w: 4, h: 4, rects: [{ x: 10, y: 0, w: 10, h: 20 }] },
  ];
  for (const c of cases) it(c.name, () => expect(inkRects(c.data, c.w, c.h, c.w * 5, c.h * 5)).toEqual(c.rects));
});

describe('keeping a growing formula on the page', () => {
  const cases: { name: string; pos: number; size: number; limit: number; out: number }[] = [
    { name: 'inside: unchanged', pos: 100, size: 200, limit: 1600, out: 100 },
    { name: 'right edge past the page: ends 20 inside', pos: 1500, size: 200, limit: 1600, out: 1380 },
    { name: 'wider than the page: stays', pos: 100, size: 1700, limit: 1600, out: 100 },
    { name: 'as wide as the page: to the left edge', pos: 10, size: 1600, limit: 1600, out: 0 },
    { name: 'above the page: 20 in', pos: -30, size: 100, limit: 900, out: 20 },
    { name: 'above, nearly as tall as the page: as far in as it fits', pos: -30, size: 890, limit: 900, out: 10 },
    { name: 'no size yet: only a negative place moves', pos: 1650, size: 0, limit: 1600, out: 1650 },
  ];
  for (const c of cases) it(c.name, () => expect(keepAxisInPage(c.pos, c.size, c.limit)).toBe(c.out));
});
