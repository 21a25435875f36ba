import { describe, expect, it } from 'vitest';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import type { BObject } from '../model/types';
import { BOARD_H, BOARD_W } from '../model/units';
import { anchorPoints, assistBox, assistLine, axisRad, insetPoint, insetShapeEnd, nearestAnchor } from '../shapeassist';

const deg = (d: number) => axisRad(d);
const obj = (id: string, type: ObjectType, props: Partial<BObject['props']>): BObject => ({ id, type, groupId: '', zKey: 'a', props: { points: [], ...props } });

describe('assistLine', () => {
  // At one unit per px: tolerance 10 units.
  const tol = 10;
  const far = (d: number, r = 200): [number, number] => [100 + r * Math.cos(deg(d)), 100 + r * Math.sin(deg(d))];
  it.each([
    { name: '3° off horizontal locks', d: 3, shift: false, end: [100 + 200 * Math.cos(deg(3)), 100], hint: 0 },
    { name: '5° off horizontal stays', d: 5, shift: false, end: far(5), hint: null },
    { name: '3° off vertical locks', d: 93, shift: false, end: [100, 100 + 200 * Math.cos(deg(3))], hint: 90 },
    { name: '47° locks to the diagonal', d: 47, shift: false, end: [100 + 200 * Math.cos(deg(2)) * Math.SQRT1_2, 100 + 200 * Math.cos(deg(2)) * Math.SQRT1_2], hint: 45 },
    { name: 'up and left locks to 135°', d: -137, shift: false, end: [100 - 200 * Math.cos(deg(2)) * Math.SQRT1_2, 100 - 200 * Math.cos(deg(2)) * Math.SQRT1_2], hint: 45 },
    { name: 'Shift locks to 15° steps, no guide off 45°', d: 32, shift: true, end: far(30, 200 * Math.cos(deg(2))), hint: null },
    { name: 'Shift at 88° gives 90° and its guide', d: 88, shift: true, end: [100, 100 + 200 * Math.cos(deg(2))], hint: 90 },
  ])('$name', ({ d, shift, end, hint }) => {
    const [x, y] = far(d);
    const r = assistLine(100, 100, x, y, { anchors: [], tol, shift });
    expect(r.x).toBeCloseTo(end[0]!, 9);
    expect(r.y).toBeCloseTo(end[1]!, 9);
    expect(r.hints).toEqual(hint === null ? [] : [{ kind: 'axis', x: 100, y: 100, deg: hint }]);
  });

  it('ends exactly on the axis, not merely near it', () => {
    const r = assistLine(100, 100, 300, 110, { anchors: [], tol });
    expect(r.y).toBe(100);
    const v = assistLine(100, 100, 95, 300, { anchors: [], tol });
    expect(v.x).toBe(100);
  });

  it.each([
    { name: 'snaps onto a point in reach', shift: false, alt: false, want: [305, 140], snapped: true },
    { name: 'Shift ignores snap points', shift: true, alt: false, want: null, snapped: false },
    { name: 'Alt ignores everything', shift: false, alt: true, want: [300, 140], snapped: false },
  ])('$name', ({ shift, alt, want, snapped }) => {
    const r = assistLine(100, 100, 300, 140, { anchors: [305, 140], tol, shift, alt });
    if (want) expect([r.x, r.y]).toEqual(want);
    else expect(r.snapped).toBeNull();
    expect(r.snapped !== null).toBe(snapped);
  });

  it('never snaps back onto its own start, nor locks a pointer still at it', () => {
    expect(assistLine(100, 100, 104, 103, { anchors: [100, 100], tol })).toEqual({ x: 104, y: 103, hints: [], snapped: null });
  });
});

describe('assistBox', () => {
  const tol = 10;
  it.each([
    { name: '100 × 104 becomes 104 × 104', w: 100, h: 104, o: {}, end: [204, 204], hint: 'square' },
    { name: '100 × 110 stays', w: 100, h: 110, o: {}, end: [200, 210], hint: null },
    { name: 'an ellipse evens into a circle', w: 100, h: 104, o: { round: true }, end: [204, 204], hint: 'circle' },
    { name: 'Shift evens any box', w: 50, h: 130, o: { shift: true }, end: [230, 230], hint: 'square' },
    { name: 'Alt leaves a nearly even box', w: 100, h: 104, o: { alt: true }, end: [200, 204], hint: null },
    { name: 'an even shape is even with Alt too', w: 60, h: 130, o: { alt: true, even: true }, end: [230, 230], hint: 'square' },
    { name: 'tiny boxes are not evened', w: 12, h: 17, o: {}, end: [112, 117], hint: null },
    { name: 'up and left keeps the directions', w: -100, h: -104, o: {}, end: [-4, -4], hint: 'square' },
    { name: 'a zero side counts as positive', w: 0, h: -50, o: { even: true }, end: [150, 50], hint: 'square' },
  ])('$name', ({ w, h, o, end, hint }) => {
    const r = assistBox(100, 100, 100 + w, 100 + h, { anchors: [], tol, ...o });
    expect([r.x, r.y]).toEqual(end);
    expect(r.hints.map((x) => x.kind)).toEqual(hint ? [hint] : []);
  });

  it('snaps an uneven box onto a point, but not an even one', () => {
    expect(assistBox(100, 100, 200, 260, { anchors: [205, 262], tol })).toMatchObject({ x: 205, y: 262, snapped: [205, 262] });
    expect(assistBox(100, 100, 200, 202, { anchors: [205, 205], tol }).snapped).toBeNull();
  });
});

describe('keeping shapes inside the page', () => {
  it.each([
    { name: 'inside: unchanged', p: [400, 300], hw: 4, want: [400, 300] },
    { name: 'left and top edges', p: [-20, 1], hw: 4, want: [4, 4] },
    { name: 'right and bottom edges', p: [1700, 950], hw: 2, want: [BOARD_W - 2, BOARD_H - 2] },
  ])('insetPoint: $name', ({ p, hw, want }) => {
    expect(insetPoint(p[0]!, p[1]!, hw)).toEqual(want);
  });

  it.each([
    { name: 'a circle at the right edge shrinks, both sides equal', s: [1500, 300], e: [1700, 500], hw: 4, want: [BOARD_W - 4, 396] },
    { name: 'towards the top left', s: [50, 80], e: [-100, -70], hw: 2, want: [2, 32] },
    { name: 'a start past the edge leaves no room', s: [1599, 450], e: [1700, 551], hw: 4, want: [1599, 450] },
    { name: 'room enough: unchanged', s: [100, 100], e: [300, 300], hw: 4, want: [300, 300] },
  ])('insetShapeEnd, even: $name', ({ s, e, hw, want }) => {
    const [x, y] = insetShapeEnd(s[0]!, s[1]!, e[0]!, e[1]!, hw, true);
    expect([x, y]).toEqual(want);
    expect(Math.abs(x - s[0]!)).toBe(Math.abs(y - s[1]!));
  });

  it('insetShapeEnd of an uneven box clamps each coordinate alone', () => {
    expect(insetShapeEnd(1500, 300, 1700, 500, 4, false)).toEqual([BOARD_W - 4, 500]);
  });
});

describe('anchorPoints', () => {
  const page = {
    objects: new Map<string, BObject>([
      ['l', obj('l', ObjectType.LINE, { points: [1, 2, 3, 4] })],
      ['p', obj('p', ObjectType.POLYGON, { points: [0, 0, 10, 0, 5, 8] })],
      ['r', obj('r', ObjectType.RECT, { box: { x: 0, y: 0, w: 20, h: 10 } })],
      ['e', obj('e', ObjectType.ELLIPSE, { box: { x: 0, y: 0, w: 20, h: 10 } })],
      ['s', obj('s', ObjectType.STROKE, { points: [9, 9, 10, 10] })],
      ['t', obj('t', ObjectType.TEXT, { points: [9, 9], text: 'x' })],
    ]),
  };
  it.each([
    { id: 'l', want: [1, 2, 3, 4] },
    { id: 'p', want: [0, 0, 10, 0, 5, 8] },
    { id: 'r', want: [10, 5, 0, 0, 20, 0, 20, 10, 0, 10, 10, 0, 20, 5, 10, 10, 0, 5] },
    { id: 'e', want: [10, 5, 10, 0, 20, 5, 10, 10, 0, 5] },
    { id: 's', want: [] },
    { id: 't', want: [] },
  ])('$id gives its points', ({ id, want }) => {
    expect(anchorPoints({ objects: new Map([[id, page.objects.get(id)!]]) })).toEqual(want);
  });

  it('skips the object named and turns with a rotated box', () => {
    expect(anchorPoints(page, 'p')).not.toContain(8);
    const turned = anchorPoints({ objects: new Map([['r', obj('r', ObjectType.RECT, { box: { x: 0, y: 0, w: 20, h: 10 }, rotation: 9000 })]]) });
    // A quarter turn about (10, 5): the top left corner goes to the top right of the turned box.
    expect(turned[2]).toBeCloseTo(15, 9);
    expect(turned[3]).toBeCloseTo(-5, 9);
  });

  it('nearestAnchor takes the closest in reach, the later of equals', () => {
    expect(nearestAnchor([0, 0, 10, 0, 4, 0], 5, 0, 3)).toEqual([4, 0]);
    expect(nearestAnchor([4, 0, 6, 0], 5, 0, 3)).toEqual([6, 0]);
    expect(nearestAnchor([40, 0], 5, 0, 3)).toBeNull();
  });
});
