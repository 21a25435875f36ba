import { describe, expect, it } from 'vitest';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import {
  POLYGON_UNIT,
  bounds,
  frameAabb,
  frameCorners,
  inFrame,
  overlap,
  polygonOf,
  rectOf,
  regularPolygonOf,
  rotatedFrame,
  textBox,
  type BProps,
  type Frame,
  type PolygonKind,
  type Rect,
  type Shape,
} from '../model';

const shape = (type: ObjectType, props: Partial<BProps> = {}): Shape => ({ type, props: { points: [], ...props } });

const pairs = (flat: number[]): [number, number][] => {
  const out: [number, number][] = [];
  for (let i = 0; i < flat.length; i += 2) out.push([flat[i]!, flat[i + 1]!]);
  return out;
};

function expectClose(got: readonly number[], want: readonly number[]): void {
  expect(got).toHaveLength(want.length);
  got.forEach((v, i) => expect(v).toBeCloseTo(want[i]!, 9));
}

function expectRect(got: Rect, want: Rect): void {
  expectClose([got.x, got.y, got.w, got.h], [want.x, want.y, want.w, want.h]);
}

describe('polygons', () => {
  const r: Rect = { x: 100, y: 50, w: 200, h: 100 };

  it.each<[PolygonKind, number[]]>([
    ['triangle', [200, 50, 300, 150, 100, 150]],
    ['right_triangle', [100, 50, 300, 150, 100, 150]],
    ['parallelogram', [150, 50, 300, 50, 250, 150, 100, 150]],
    ['diamond', [200, 50, 300, 100, 200, 150, 100, 100]],
    ['trapezoid', [150, 50, 250, 50, 300, 150, 100, 150]],
  ])('%s maps its unit vertices into the frame', (kind, want) => {
    expect(polygonOf(kind, r)).toEqual(want);
  });

  it('star: ten vertices from the top, its box exactly the unit square', () => {
    const star = POLYGON_UNIT.star;
    expect(star).toHaveLength(10);
    const us = star.map((p) => p[0]);
    const vs = star.map((p) => p[1]);
    // Exactly, not nearly: the points fill the drawn frame edge to edge.
    expect([Math.min(...us), Math.max(...us), Math.min(...vs), Math.max(...vs)]).toEqual([0, 1, 0, 1]);
    expect(star[0]![0]).toBeCloseTo(0.5, 12);
    expect(star[0]![1]).toBe(0);
    // Mirror image about the vertical axis: vertex i and 10 − i.
    for (let i = 1; i < 10; i++) {
      expect(star[i]![0]).toBeCloseTo(1 - star[10 - i]![0], 12);
      expect(star[i]![1]).toBeCloseTo(star[10 - i]![1], 12);
    }
    // The inner radius is sin 18° / sin 54° of the outer: the shoulder
    // vertices (outer, at ±18° above the middle) and the inner ones beside
    // the top lie on one line, as in a regular star.
    expect(star[2]![1]).toBeCloseTo(star[1]![1], 12);
  });

  it('a regular polygon is inscribed in the largest circle, not stretched', () => {
    const pts = pairs(regularPolygonOf(r, 6));
    expect(pts).toHaveLength(6);
    expect(pts[0]![0]).toBeCloseTo(200, 9);
    expect(pts[0]![1]).toBeCloseTo(50, 9);
    for (const [x, y] of pts) expect(Math.hypot(x - 200, y - 100)).toBeCloseTo(50, 9);
    // Clockwise on screen (y down): the second vertex lies to the right.
    expect(pts[1]![0]).toBeGreaterThan(200);
  });

  it.each([
    [3, 5],
    [12.4, 12],
    [20, 12],
    [NaN, 6],
  ])('sides %f give %i vertices', (sides, n) => {
    expect(regularPolygonOf(r, sides)).toHaveLength(2 * n);
    expect(polygonOf('regular_polygon', r, sides)).toHaveLength(2 * n);
  });

  it('regular_polygon defaults to six sides', () => {
    expect(polygonOf('regular_polygon', r)).toHaveLength(12);
  });

  it.each<[number, number, number, number, Rect]>([
    [10, 20, 30, 50, { x: 10, y: 20, w: 20, h: 30 }],
    [30, 50, 10, 20, { x: 10, y: 20, w: 20, h: 30 }],
    [30, 20, 10, 50, { x: 10, y: 20, w: 20, h: 30 }],
    [5, 5, 5, 5, { x: 5, y: 5, w: 0, h: 0 }],
  ])('rectOf(%i, %i, %i, %i)', (x0, y0, x1, y1, want) => {
    expect(rectOf(x0, y0, x1, y1)).toEqual(want);
  });
});

describe('frames', () => {
  const box = { x: 100, y: 100, w: 100, h: 50 };

  it.each<[string, Shape, boolean]>([
    ['a stroke never', shape(ObjectType.STROKE, { points: [0, 0, 10, 10], rotation: 9000 }), true],
    ['a polygon never (it turns by its points)', shape(ObjectType.POLYGON, { points: [0, 0, 10, 0, 5, 5], rotation: 9000 }), true],
    ['an unturned rectangle', shape(ObjectType.RECT, { box }), false],
    ['a rectangle turned by 0', shape(ObjectType.RECT, { box, rotation: 0 }), false],
    ['a turned rectangle without a box', shape(ObjectType.RECT, { rotation: 9000 }), true],
  ])('no frame for %s', (_name, o, always) => {
    expect(rotatedFrame(o, always)).toBeNull();
  });

  it.each<[string, Shape, boolean, Frame]>([
    ['unturned, asked for always', shape(ObjectType.ELLIPSE, { box }), true, { cx: 150, cy: 125, w: 100, h: 50, rot: 0 }],
    ['a quarter turn', shape(ObjectType.IMAGE, { box, rotation: 9000 }), false, { cx: 150, cy: 125, w: 100, h: 50, rot: Math.PI / 2 }],
    ['negative cdeg', shape(ObjectType.RECT, { box, rotation: -4500 }), false, { cx: 150, cy: 125, w: 100, h: 50, rot: -Math.PI / 4 }],
    ['a box drawn from its far corner', shape(ObjectType.RECT, { box: { x: 200, y: 150, w: -100, h: -50 }, rotation: 100 }), false, { cx: 150, cy: 125, w: 100, h: 50, rot: Math.PI / 180 }],
  ])('frame of %s', (_name, o, always, want) => {
    const f = rotatedFrame(o, always)!;
    expectClose([f.cx, f.cy, f.w, f.h, f.rot], [want.cx, want.cy, want.w, want.h, want.rot]);
  });

  it('a text turns its box about the anchor, not about the box centre', () => {
    // "abcd" at 30: 72 × 37.5, so the box is 76 × 41.5 from (98, 198).
    const props = { points: [100, 200], text: 'abcd', fontSize: 30 };
    const b = textBox(props);
    const f = rotatedFrame(shape(ObjectType.TEXT, { ...props, rotation: 18000 }))!;
    const bx = b.x + b.w / 2;
    const by = b.y + b.h / 2;
    // A half turn mirrors the centre through the anchor.
    expectClose([f.cx, f.cy, f.w, f.h], [200 - bx, 400 - by, b.w, b.h]);
  });

  it('corners run top-left, top-right, bottom-right, bottom-left, turned clockwise on screen', () => {
    const f: Frame = { cx: 10, cy: 20, w: 4, h: 2, rot: Math.PI / 2 };
    expectClose(frameCorners(f).flat(), [11, 18, 11, 22, 9, 22, 9, 18]);
  });

  it('the bounding box of a turned frame contains its corners', () => {
    const f: Frame = { cx: 0, cy: 0, w: 10, h: 10, rot: Math.PI / 4 };
    const d = 5 * Math.SQRT2;
    expectRect(frameAabb(f), { x: -d, y: -d, w: 2 * d, h: 2 * d });
  });

  describe('inFrame', () => {
    // A long thin frame turned upright: 100 tall and 10 wide on screen.
    const f: Frame = { cx: 0, cy: 0, w: 100, h: 10, rot: Math.PI / 2 };
    it.each([
      [0, 49, 0, true],
      [0, 51, 0, false],
      [0, 51, 2, true],
      // Inside the unturned box, outside the turned one.
      [49, 0, 0, false],
      [5, 0, 0, true],
      [6, 0, 0.5, false],
      [6, 0, 1, true],
    ])('(%f, %f) with tol %f: %s', (x, y, tol, want) => {
      expect(inFrame(f, x, y, tol)).toBe(want);
    });
  });
});

describe('bounds', () => {
  const line = [10, 20, 110, 70];
  it.each<[string, Shape, Rect]>([
    ['a stroke grows by half its size plus 2', shape(ObjectType.STROKE, { points: line, size: 8 }), { x: 4, y: 14, w: 112, h: 62 }],
    ['a stroke without size as if 4', shape(ObjectType.STROKE, { points: line }), { x: 6, y: 16, w: 108, h: 58 }],
    ['a highlight always 18 wide', shape(ObjectType.HIGHLIGHT, { points: line, size: 2 }), { x: -1, y: 9, w: 122, h: 72 }],
    ['a one-point stroke', shape(ObjectType.STROKE, { points: [50, 50], size: 4 }), { x: 46, y: 46, w: 8, h: 8 }],
    ['an odd trailing value is no point', shape(ObjectType.STROKE, { points: [5], size: 4 }), { x: 0, y: 0, w: 0, h: 0 }],
    ['an object without points', shape(ObjectType.LINE), { x: 0, y: 0, w: 0, h: 0 }],
    ['a boxed shape', shape(ObjectType.RECT, { box: { x: 100, y: 100, w: 100, h: 50 }, size: 2 }), { x: 97, y: 97, w: 106, h: 56 }],
    ['a box drawn from its far corner', shape(ObjectType.RECT, { box: { x: 200, y: 150, w: -100, h: -50 }, size: 2 }), { x: 97, y: 97, w: 106, h: 56 }],
    ['an image (no size: pad 4)', shape(ObjectType.IMAGE, { box: { x: 0, y: 0, w: 10, h: 10 } }), { x: -4, y: -4, w: 18, h: 18 }],
    [
      'a quarter-turned rectangle stands upright',
      shape(ObjectType.RECT, { box: { x: 100, y: 100, w: 100, h: 50 }, size: 4, rotation: 9000 }),
      { x: 121, y: 71, w: 58, h: 108 },
    ],
    ['a text: its text box', shape(ObjectType.TEXT, { points: [100, 200], text: 'ab\ncdef', fontSize: 30 }), { x: 98, y: 198, w: 76, h: 79 }],
    [
      'a quarter-turned text: its frame, no pad',
      shape(ObjectType.TEXT, { points: [100, 200], text: 'ab\ncdef', fontSize: 30, size: 8, rotation: 9000 }),
      // The box (98, 198) 76 × 79 turned about (100, 200).
      { x: 100 - 77, y: 198, w: 79, h: 76 },
    ],
  ])('%s', (_name, o, want) => {
    expectRect(bounds(o), want);
  });

  it('a text box: widest line by character estimate, 1.25 per line, 2 of margin', () => {
    // The edge case of a single-style 30-unit box with two lines: 75 high, its box 79.
    expect(textBox({ points: [100, 200], text: 'ab\ncdef', fontSize: 30 })).toEqual({ x: 98, y: 198, w: 76, h: 79 });
    expect(textBox({ points: [], text: 'ab' })).toEqual({ x: -2, y: -2, w: 40, h: 41.5 });
  });
});

describe('overlap', () => {
  const a: Rect = { x: 0, y: 0, w: 10, h: 10 };
  it.each<[string, Rect, boolean]>([
    ['touching on the right edge', { x: 10, y: 0, w: 5, h: 5 }, true],
    ['touching at a corner', { x: 10, y: 10, w: 5, h: 5 }, true],
    ['just apart', { x: 10.001, y: 0, w: 5, h: 5 }, false],
    ['below', { x: 0, y: 11, w: 5, h: 5 }, false],
    ['inside', { x: 2, y: 2, w: 1, h: 1 }, true],
    ['around', { x: -5, y: -5, w: 50, h: 50 }, true],
    ['an empty rectangle on the edge', { x: 5, y: 10, w: 0, h: 0 }, true],
  ])('%s: %s', (_name, b, want) => {
    expect(overlap(a, b)).toBe(want);
    expect(overlap(b, a)).toBe(want);
  });
});
