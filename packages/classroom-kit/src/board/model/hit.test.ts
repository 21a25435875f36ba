import { describe, expect, it } from 'vitest';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { hits, hitsEdge, newPage, topAt, type BObject, type BProps, type Shape } from '../model';

const shape = (type: ObjectType, props: Partial<BProps> = {}): Shape => ({ type, props: { points: [], ...props } });

describe('hits', () => {
  const stroke = shape(ObjectType.STROKE, { points: [0, 0, 100, 0, 100, 100], size: 4 });

  // r = size / 2 + tolerance: 2 + 6 = 8 for the stroke above.
  it.each<[string, Shape, number, number, boolean]>([
    ['on a segment', stroke, 50, 0, true],
    ['r away from a segment', stroke, 50, 8, true],
    ['just beyond r', stroke, 50, 8.01, false],
    ['near the second segment', stroke, 107, 50, true],
    // On the first segment's line beyond its end, but far from the second segment:
    // the projection must be clamped to the segment.
    ['on the line beyond a segment end', shape(ObjectType.LINE, { points: [0, 0, 100, 0], size: 4 }), 120, 0, false],
    ['on the line before a segment start', shape(ObjectType.LINE, { points: [0, 0, 100, 0], size: 4 }), -20, 0, false],
    ['inside the corner of an open polyline', stroke, 50, 50, false],
    ['a one-point stroke, within r', shape(ObjectType.STROKE, { points: [10, 10], size: 4 }), 15, 15, true],
    ['a one-point stroke, beyond r', shape(ObjectType.STROKE, { points: [10, 10], size: 4 }), 16, 16, false],
    ['a stroke without points', shape(ObjectType.STROKE), 0, 0, false],
    ['a stroke without size as if 4', shape(ObjectType.STROKE, { points: [0, 0, 100, 0] }), 50, 8, true],
    ['a highlight is 18 wide whatever its size', shape(ObjectType.HIGHLIGHT, { points: [0, 0, 100, 0], size: 2 }), 50, 15, true],
    ['a highlight beyond 9 + 6', shape(ObjectType.HIGHLIGHT, { points: [0, 0, 100, 0], size: 2 }), 50, 15.01, false],
    ['an arrow', shape(ObjectType.ARROW, { points: [0, 0, 100, 100], size: 8 }), 50, 60, true],
    ['an unknown type', shape(ObjectType.UNSPECIFIED, { points: [0, 0, 100, 0], box: { x: 0, y: 0, w: 9, h: 9 } }), 1, 0, false],
  ])('%s: %s', (_name, o, x, y, want) => {
    expect(hits(o, x, y)).toBe(want);
  });

  it('takes the tolerance', () => {
    expect(hits(stroke, 50, 12, 10)).toBe(true);
    expect(hits(stroke, 50, 3, 0)).toBe(false);
  });

  // A self-crossing pentagram: by the even-odd rule its middle is outside.
  const pentagram: number[] = [];
  for (let i = 0; i < 5; i++) {
    const a = -Math.PI / 2 + (i * 4 * Math.PI) / 5;
    pentagram.push(100 + 100 * Math.cos(a), 100 + 100 * Math.sin(a));
  }
  const triangle = shape(ObjectType.POLYGON, { points: [0, 0, 100, 0, 0, 100], size: 4 });

  it.each<[string, Shape, number, number, boolean]>([
    ['inside', triangle, 20, 20, true],
    ['outside, beyond r', triangle, 60, 60, false],
    ['near the closing edge', triangle, 55, 52, true],
    ['a point of the pentagram', shape(ObjectType.POLYGON, { points: pentagram }), 100, 40, true],
    ['the pentagram centre (even-odd)', shape(ObjectType.POLYGON, { points: pentagram }), 100, 100, false],
    ['two vertices: no inside', shape(ObjectType.POLYGON, { points: [0, 0, 100, 0] }), 50, 20, false],
  ])('polygon %s: %s', (_name, o, x, y, want) => {
    expect(hits(o, x, y)).toBe(want);
  });

  const box = { x: 100, y: 100, w: 100, h: 50 };
  it.each<[string, Shape, number, number, boolean]>([
    ['a hollow rectangle, in the middle', shape(ObjectType.RECT, { box, size: 4 }), 150, 125, true],
    ['an ellipse at its box corner', shape(ObjectType.ELLIPSE, { box, size: 4 }), 102, 102, true],
    ['a rectangle within the stroke pad', shape(ObjectType.RECT, { box, size: 4 }), 96, 125, true],
    // Bounds only: the tolerance plays no part.
    ['a rectangle at the tolerance', shape(ObjectType.RECT, { box, size: 4 }), 95, 125, false],
    ['an upright quarter-turned rectangle, top', shape(ObjectType.RECT, { box, size: 4, rotation: 9000 }), 150, 80, true],
    ['a quarter-turned rectangle, its old end', shape(ObjectType.RECT, { box, size: 4, rotation: 9000 }), 195, 125, false],
    ['a turned rectangle, pad (size/2 + 2) beyond', shape(ObjectType.RECT, { box, size: 8, rotation: 9000 }), 182, 125, false],
    ['a turned rectangle, within the pad', shape(ObjectType.RECT, { box, size: 8, rotation: 9000 }), 181, 125, true],
    ['a text in its text box', shape(ObjectType.TEXT, { points: [0, 0], text: 'ab', fontSize: 30 }), 37, 39, true],
    ['a text beyond its text box', shape(ObjectType.TEXT, { points: [0, 0], text: 'ab', fontSize: 30 }), 38.5, 0, false],
    // A half-turned text lies above and left of its anchor, with 2 more of tolerance.
    ['a half-turned text', shape(ObjectType.TEXT, { points: [0, 0], text: 'ab', fontSize: 30, rotation: 18000 }), -39, -40, true],
    ['a half-turned text, where it was', shape(ObjectType.TEXT, { points: [0, 0], text: 'ab', fontSize: 30, rotation: 18000 }), 20, 20, false],
  ])('%s: %s', (_name, o, x, y, want) => {
    expect(hits(o, x, y)).toBe(want);
  });
});

describe('hitsEdge', () => {
  // 100 × 50 of size 4: r = 2 + 6 = 8.
  const rect = shape(ObjectType.RECT, { box: { x: 0, y: 0, w: 100, h: 50 }, size: 4 });

  it('a point 10 inside the edge is not on the outline, but hits the shape', () => {
    expect(hitsEdge(rect, 10, 25)).toBe(false);
    expect(hits(rect, 10, 25)).toBe(true);
  });

  it.each<[string, Shape, number, number, boolean]>([
    ['rectangle, 8 inside the edge', rect, 8, 25, true],
    ['rectangle, 8 outside the edge', rect, -8, 25, true],
    ['rectangle, 9 outside the edge', rect, -9, 25, false],
    ['rectangle, near the bottom edge', rect, 50, 57, true],
    ['rectangle, centre', rect, 50, 25, false],
    ['rectangle, past a corner on the diagonal', rect, -7, -7, true],
    ['rectangle, in line with an edge beyond the corner', rect, -20, 0, false],
    // Upright after a quarter turn: its ends are now at y 0 - 25 and 50 + 25.
    ['turned rectangle, its new top edge', shape(ObjectType.RECT, { box: { x: 0, y: 0, w: 100, h: 50 }, size: 4, rotation: 9000 }), 50, -25, true],
    ['turned rectangle, its old left edge', shape(ObjectType.RECT, { box: { x: 0, y: 0, w: 100, h: 50 }, size: 4, rotation: 9000 }), 0, 25, false],
    ['zero-size rectangle, near it', shape(ObjectType.RECT, { box: { x: 10, y: 10, w: 0, h: 0 }, size: 4 }), 17, 3, true],
    ['zero-size rectangle, away from it', shape(ObjectType.RECT, { box: { x: 10, y: 10, w: 0, h: 0 }, size: 4 }), 19, 10, false],
  ])('%s: %s', (_name, o, x, y, want) => {
    expect(hitsEdge(o, x, y)).toBe(want);
  });

  // a = 50, b = 25 about (50, 25).
  const ellipse = shape(ObjectType.ELLIPSE, { box: { x: 0, y: 0, w: 100, h: 50 }, size: 4 });
  it.each<[string, Shape, number, number, boolean]>([
    ['end of the long axis', ellipse, 100, 25, true],
    ['end of the short axis', ellipse, 50, 0, true],
    ['just inside the outline', ellipse, 50, 5, true],
    ['centre', ellipse, 50, 25, false],
    ['box corner, off the outline', ellipse, 0, 0, false],
    ['far outside', ellipse, 200, 25, false],
    ['turned: a quarter turn puts the long axis upright', shape(ObjectType.ELLIPSE, { box: { x: 0, y: 0, w: 100, h: 50 }, size: 4, rotation: 9000 }), 50, -25, true],
  ])('ellipse, %s: %s', (_name, o, x, y, want) => {
    expect(hitsEdge(o, x, y)).toBe(want);
  });

  // A flat ellipse is the segment of its other axis: from (0, 50) to (100, 50) here.
  const flat = shape(ObjectType.ELLIPSE, { box: { x: 0, y: 50, w: 100, h: 0 }, size: 4 });
  const thin = shape(ObjectType.ELLIPSE, { box: { x: 50, y: 0, w: 0, h: 100 }, size: 4 });
  const dot = shape(ObjectType.ELLIPSE, { box: { x: 50, y: 50, w: 0, h: 0 }, size: 4 });
  it.each<[string, Shape, number, number, boolean]>([
    ['zero height, on the segment', flat, 30, 50, true],
    ['zero height, r above the segment', flat, 30, 42, true],
    ['zero height, beyond r', flat, 30, 41, false],
    ['zero height, far away', flat, 50, 800, false],
    ['zero height, past its end', flat, 107, 50, true],
    ['zero height, past its end beyond r', flat, 109, 50, false],
    ['zero width, on the segment', thin, 50, 90, true],
    ['zero width, far away', thin, 700, 50, false],
    ['zero size, near the point', dot, 55, 55, true],
    ['zero size, away from it', dot, 60, 55, false],
  ])('%s: %s', (_name, o, x, y, want) => {
    expect(hitsEdge(o, x, y)).toBe(want);
  });

  it.each<[string, Shape]>([
    ['a stroke', shape(ObjectType.STROKE, { points: [0, 0, 10, 10] })],
    ['an image', shape(ObjectType.IMAGE, { box: { x: 0, y: 0, w: 10, h: 10 } })],
    ['a text', shape(ObjectType.TEXT, { points: [0, 0], text: 'a' })],
    ['a rectangle without a box', shape(ObjectType.RECT, { points: [0, 0, 10, 10] })],
  ])('no answer for %s: use hits', (_name, o) => {
    expect(hitsEdge(o, 0, 0)).toBeNull();
  });
});

describe('topAt', () => {
  const obj = (id: string, zKey: string, props: Partial<BProps> = {}): BObject => ({
    id,
    type: ObjectType.RECT,
    groupId: '',
    zKey,
    props: { points: [], box: { x: 0, y: 0, w: 100, h: 100 }, ...props },
  });

  function page(...objects: BObject[]) {
    const p = newPage();
    for (const o of objects) p.objects.set(o.id, o);
    return p;
  }

  it.each<[string, BObject[], number, number, string | null]>([
    ['the highest key, whatever the insertion order', [obj('a', 'k3'), obj('b', 'k9'), obj('c', 'k1')], 50, 50, 'b'],
    ['by code units, not locale', [obj('a', 'a'), obj('b', 'Z')], 50, 50, 'a'],
    ['equal keys by id', [obj('b', 'k'), obj('a', 'k')], 50, 50, 'b'],
    ['a higher object elsewhere does not count', [obj('a', 'k1'), obj('b', 'k9', { box: { x: 500, y: 500, w: 10, h: 10 } })], 50, 50, 'a'],
    ['nothing there', [obj('a', 'k1')], 300, 300, null],
    ['an empty page', [], 0, 0, null],
  ])('%s', (_name, objects, x, y, want) => {
    expect(topAt(page(...objects), x, y)?.id ?? null).toBe(want);
  });

  it('passes the tolerance to the hit test', () => {
    const p = page({ id: 's', type: ObjectType.STROKE, groupId: '', zKey: 'k', props: { points: [0, 0, 100, 0], size: 4 } });
    expect(topAt(p, 50, 10)).toBeNull();
    expect(topAt(p, 50, 10, 8)?.id).toBe('s');
  });

  it('skips what the caller does not accept, finding the object below', () => {
    const p = page(obj('a', 'k1'), obj('b', 'k2', { locked: true }));
    expect(topAt(p, 50, 50, undefined, (o) => !o.props.locked)?.id).toBe('a');
  });
});
