import { describe, expect, it } from 'vitest';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { regularPolygonOf } from '../model/geometry';
import type { BObject } from '../model/types';
import { MIN_BOX, MIN_RADIUS } from '../shapeassist';
import { dragVertex, isCircle, isRegularPolygon, nearestVertex, sameGeometry, vertexHandlesOf } from '../vertexedit';

const obj = (type: ObjectType, props: Partial<BObject['props']>): BObject => ({ id: 'o', type, groupId: '', zKey: 'a', props: { points: [], ...props } });
const box = { x: 10, y: 20, w: 100, h: 50 };
const hexagon = regularPolygonOf({ x: 100, y: 100, w: 200, h: 200 }, 6);

describe('vertexHandlesOf', () => {
  it.each([
    { name: 'line: both ends', o: obj(ObjectType.LINE, { points: [1, 2, 3, 4] }), want: [1, 2, 3, 4] },
    { name: 'arrow: both ends', o: obj(ObjectType.ARROW, { points: [1, 2, 3, 4] }), want: [1, 2, 3, 4] },
    { name: 'triangle: every vertex', o: obj(ObjectType.POLYGON, { points: [0, 0, 9, 0, 4, 7] }), want: [0, 0, 9, 0, 4, 7] },
    { name: 'two-point polygon: none', o: obj(ObjectType.POLYGON, { points: [0, 0, 9, 0] }), want: null },
    { name: 'rectangle: corners clockwise from top left', o: obj(ObjectType.RECT, { box }), want: [10, 20, 110, 20, 110, 70, 10, 70] },
    { name: 'box drawn from its other corner', o: obj(ObjectType.ELLIPSE, { box: { x: 110, y: 70, w: -100, h: -50 } }), want: [10, 20, 110, 20, 110, 70, 10, 70] },
    { name: 'turned rectangle: none', o: obj(ObjectType.RECT, { box, rotation: 4500 }), want: null },
    { name: 'stroke: none', o: obj(ObjectType.STROKE, { points: [1, 2, 3, 4] }), want: null },
  ])('$name', ({ o, want }) => {
    expect(vertexHandlesOf(o)).toEqual(want);
  });

  it('nearestVertex takes the closest within reach, else −1', () => {
    const vs = [0, 0, 10, 0, 20, 0];
    expect(nearestVertex(vs, 12, 1, 5)).toBe(1);
    expect(nearestVertex(vs, 50, 0, 5)).toBe(-1);
  });
});

describe('dragVertex', () => {
  it.each([
    { name: 'rectangle corner with the opposite one fixed', o: obj(ObjectType.RECT, { box }), i: 2, to: [150, 90], want: { x: 10, y: 20, w: 140, h: 70 } },
    { name: 'dragged past the opposite corner', o: obj(ObjectType.RECT, { box }), i: 2, to: [0, 0], want: { x: 0, y: 0, w: 10, h: 20 } },
    { name: 'never thinner than the smallest box', o: obj(ObjectType.RECT, { box }), i: 2, to: [10, 20], want: { x: 10, y: 20, w: MIN_BOX, h: MIN_BOX } },
    { name: 'a circle stays even', o: obj(ObjectType.ELLIPSE, { box: { x: 0, y: 0, w: 50, h: 50 } }), i: 2, to: [80, 60], want: { x: 0, y: 0, w: 80, h: 80 } },
  ])('$name', ({ o, i, to, want }) => {
    expect(dragVertex(o, i, to[0]!, to[1]!, true).box).toEqual(want);
  });

  it('a circle with regularity let go takes the pointer', () => {
    expect(dragVertex(obj(ObjectType.ELLIPSE, { box: { x: 0, y: 0, w: 50, h: 50 } }), 2, 80, 60, false).box).toEqual({ x: 0, y: 0, w: 80, h: 60 });
  });

  it('a line moves the end dragged only', () => {
    expect(dragVertex(obj(ObjectType.LINE, { points: [0, 0, 10, 10] }), 1, 30, 5, true).points).toEqual([0, 0, 30, 5]);
  });

  it('a regular polygon turns and scales about its centre, or moves one vertex without regularity', () => {
    const o = obj(ObjectType.POLYGON, { points: hexagon });
    const turned = dragVertex(o, 0, 200, 0, true).points;
    expect(isRegularPolygon(turned)).toBe(true);
    expect([turned[0], turned[1]]).toEqual([200, 0]);
    const raw = dragVertex(o, 0, 200, 0, false).points;
    expect(raw.slice(2)).toEqual(hexagon.slice(2));
    expect(isRegularPolygon(raw)).toBe(false);
  });

  it('a regular polygon is never shrunk below the smallest radius', () => {
    const p = dragVertex(obj(ObjectType.POLYGON, { points: hexagon }), 0, 200, 201, true).points;
    expect(Math.hypot(p[0]! - 200, p[1]! - 200)).toBeCloseTo(MIN_RADIUS, 9);
  });
});

describe('regularity and sameness', () => {
  it.each([
    { name: 'hexagon', p: hexagon, want: true },
    { name: 'square', p: [0, 0, 10, 0, 10, 10, 0, 10], want: true },
    { name: 'rectangle', p: [0, 0, 20, 0, 20, 10, 0, 10], want: false },
    { name: 'rhombus (equal sides, unequal radii)', p: [5, 0, 10, 8, 5, 16, 0, 8], want: false },
    { name: 'two points', p: [0, 0, 5, 5], want: false },
  ])('isRegularPolygon: $name', ({ p, want }) => {
    expect(isRegularPolygon(p)).toBe(want);
  });

  it.each([
    { name: 'even ellipse', o: obj(ObjectType.ELLIPSE, { box: { x: 0, y: 0, w: 100, h: 100.5 } }), want: true },
    { name: '2 % off', o: obj(ObjectType.ELLIPSE, { box: { x: 0, y: 0, w: 100, h: 102 } }), want: false },
    { name: 'a square rectangle is no circle', o: obj(ObjectType.RECT, { box: { x: 0, y: 0, w: 10, h: 10 } }), want: false },
    { name: 'empty box', o: obj(ObjectType.ELLIPSE, { box: { x: 0, y: 0, w: 0, h: 0 } }), want: false },
  ])('isCircle: $name', ({ o, want }) => {
    expect(isCircle(o)).toBe(want);
  });

  it.each([
    { a: { points: [1, 2] }, b: { points: [1, 2], color: 'red' }, want: true },
    { a: { points: [1, 2] }, b: { points: [1, 2.0001] }, want: false },
    { a: { points: [], box }, b: { points: [], box: { ...box } }, want: true },
    { a: { points: [], box }, b: { points: [], box: { ...box, w: 101 } }, want: false },
    { a: { points: [], box }, b: { points: [] }, want: false },
  ])('sameGeometry %#', ({ a, b, want }) => {
    expect(sameGeometry(a, b)).toBe(want);
  });
});
