import { describe, expect, it } from 'vitest';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { polygonOf, regularPolygonOf } from '../model/geometry';
import { rng } from '../model/board-fixtures';
import type { BObject } from '../model/types';
import { editVertex, polyFamily, snapLoci, type Locus } from '../shapesnap';
import { isRegularPolygon } from '../vertexedit';

const obj = (type: ObjectType, props: Partial<BObject['props']>): BObject => ({ id: 'o', type, groupId: '', zKey: 'a', props: { points: [], ...props } });
const poly = (points: number[]) => obj(ObjectType.POLYGON, { points });
const opts = { tol: 10, anchors: [] as number[] };

/** A turned copy of flat points about (cx, cy). */
function turn(points: readonly number[], rad: number, cx = 0, cy = 0): number[] {
  const out: number[] = [];
  for (let i = 0; i < points.length; i += 2) {
    const dx = points[i]! - cx;
    const dy = points[i + 1]! - cy;
    out.push(cx + dx * Math.cos(rad) - dy * Math.sin(rad), cy + dx * Math.sin(rad) + dy * Math.cos(rad));
  }
  return out;
}

const box = { x: 100, y: 100, w: 200, h: 120 };

describe('polyFamily', () => {
  it.each([
    { name: 'rectangle', p: [0, 0, 200, 0, 200, 100, 0, 100], want: { kind: 'rect' } },
    { name: 'tilted square', p: turn([0, 0, 100, 0, 100, 100, 0, 100], 0.3), want: { kind: 'rect' } },
    { name: 'parallelogram kind', p: polygonOf('parallelogram', box), want: { kind: 'parallelogram' } },
    { name: 'diamond kind', p: polygonOf('diamond', { x: 0, y: 0, w: 100, h: 100 }), want: { kind: 'rect' } },
    { name: 'flat diamond', p: polygonOf('diamond', box), want: { kind: 'rhombus' } },
    { name: 'trapezoid kind', p: polygonOf('trapezoid', box), want: { kind: 'trapezoid', pair: 0 } },
    { name: 'trapezoid on its side', p: [0, 0, 100, 20, 100, 80, 0, 100], want: { kind: 'trapezoid', pair: 1 } },
    { name: 'right triangle kind', p: polygonOf('right_triangle', box), want: { kind: 'right_triangle', at: 2 } },
    { name: 'triangle kind', p: polygonOf('triangle', box), want: { kind: 'free' } },
    { name: 'equilateral triangle', p: regularPolygonOf(box, 3), want: { kind: 'regular' } },
    { name: 'regular hexagon', p: regularPolygonOf(box, 6), want: { kind: 'regular' } },
    { name: 'star', p: polygonOf('star', box), want: { kind: 'free' } },
    { name: 'kite', p: [50, 0, 100, 30, 50, 120, 0, 30], want: { kind: 'free' } },
  ])('$name', ({ p, want }) => {
    expect(polyFamily(p)).toEqual(want);
  });
});

describe('editVertex', () => {
  const tilted = turn([0, 0, 200, 0, 200, 100, 0, 100], 0.5, 100, 50).map((v) => v + 300);

  it('a tilted rectangle keeps its right angles; Alt moves that vertex only', () => {
    const r = editVertex(poly(tilted), 2, 620, 560, opts);
    expect(polyFamily(r.props.points).kind).toBe('rect');
    expect(r.props.points.slice(0, 2)).toEqual(tilted.slice(0, 2));
    expect(r.hints.map((h) => h.kind)).toContain('right');
    const alt = editVertex(poly(tilted), 2, 620, 560, { ...opts, alt: true });
    expect(alt.props.points).toEqual([...tilted.slice(0, 4), 620, 560, ...tilted.slice(6)]);
    expect(alt.hints).toEqual([]);
  });

  it('a nearly square rectangle becomes square, with the square guide', () => {
    const r = editVertex(poly([0, 0, 100, 0, 100, 60, 0, 60]), 2, 100, 104, opts);
    expect(r.props.points).toEqual([0, 0, 104, 0, 104, 104, 0, 104]);
    expect(r.hints.map((h) => h.kind)).toEqual(['right', 'square']);
  });

  it('a regular hexagon turns and scales as a whole; near upright it snaps upright', () => {
    const hex = regularPolygonOf({ x: 100, y: 100, w: 200, h: 200 }, 6);
    const r = editVertex(poly(hex), 0, 200 + 150 * Math.cos(-1.2), 200 + 150 * Math.sin(-1.2), opts);
    expect(isRegularPolygon(r.props.points)).toBe(true);
    expect(Math.hypot(r.props.points[0]! - 200, r.props.points[1]! - 200)).toBeCloseTo(150, 6);
    expect(r.hints).toEqual([]);
    // 2° off the upright pose at −90°.
    const a = ((-88 * Math.PI) / 180) as number;
    const up = editVertex(poly(hex), 0, 200 + 150 * Math.cos(a), 200 + 150 * Math.sin(a), opts);
    expect(up.props.points[0]).toBeCloseTo(200, 9);
    expect(up.props.points[1]).toBeCloseTo(50, 9);
    expect(up.hints).toEqual([{ kind: 'axis', x: expect.closeTo(200, 9), y: expect.closeTo(200, 9), deg: 90 }]);
  });

  it.each([
    { name: 'line: the other end stays, 45° lock', o: obj(ObjectType.LINE, { points: [0, 0, 50, 50] }), i: 1, q: [98, 100], want: [0, 0, 99, 99] },
    { name: 'line: snaps onto another shape', o: obj(ObjectType.LINE, { points: [0, 0, 50, 50] }), i: 0, q: [200, 7], anchors: [204, 9], want: [204, 9, 50, 50] },
  ])('$name', ({ o, i, q, want, anchors }) => {
    const r = editVertex(o, i, q[0]!, q[1]!, { tol: 10, anchors: anchors ?? [] });
    r.props.points.forEach((v, k) => expect(v).toBeCloseTo(want[k]!, 9));
  });

  it.each([
    { name: 'rectangle corner, the opposite one fixed', o: obj(ObjectType.RECT, { box }), i: 2, q: [400, 250], want: { x: 100, y: 100, w: 300, h: 150 } },
    { name: 'a circle stays a circle', o: obj(ObjectType.ELLIPSE, { box: { x: 0, y: 0, w: 100, h: 100 } }), i: 2, q: [150, 120], want: { x: 0, y: 0, w: 150, h: 150 } },
    { name: 'never below the smallest side', o: obj(ObjectType.RECT, { box }), i: 2, q: [100.2, 400], want: { x: 100, y: 100, w: 1, h: 300 } },
  ])('box: $name', ({ o, i, q, want }) => {
    expect(editVertex(o, i, q[0]!, q[1]!, opts).props.box).toEqual(want);
  });

  it('a parallelogram keeps both pairs of sides parallel', () => {
    const p = polygonOf('parallelogram', box);
    const r = editVertex(poly(p), 0, 180, 60, opts);
    expect(polyFamily(r.props.points).kind).toMatch(/parallelogram|rhombus|rect/);
    expect(r.hints.map((h) => h.kind)).toContain('parallel');
  });

  it.each([
    {
      name: 'parallelogram: the side closer to level moves along, the leg snaps upright',
      p: polygonOf('parallelogram', box),
      i: 0,
      q: [104, 90],
      want: [100, 90, 250, 90, 250, 220, 100, 220],
      kinds: ['right', 'axis', 'parallel'],
    },
    {
      name: 'trapezoid: the partner moves across the base only',
      p: polygonOf('trapezoid', box),
      i: 1,
      q: [262, 80],
      want: [150, 80, 262, 80, 300, 220, 100, 220],
      kinds: ['parallel'],
    },
  ])('$name', ({ p, i, q, want, kinds }) => {
    const r = editVertex(poly(p), i, q[0]!, q[1]!, opts);
    r.props.points.forEach((v, k) => expect(v).toBeCloseTo(want[k]!, 9));
    expect(r.hints.map((h) => h.kind)).toEqual(kinds);
  });

  it('a trapezoid keeps its bases parallel', () => {
    const r = editVertex(poly(polygonOf('trapezoid', box)), 1, 260, 80, opts);
    expect(polyFamily(r.props.points)).toEqual({ kind: 'trapezoid', pair: 0 });
  });

  it('a right triangle keeps its right angle from either kind of vertex', () => {
    const p = polygonOf('right_triangle', box);
    for (const i of [0, 1, 2]) expect(polyFamily(editVertex(poly(p), i, 350, 50, opts).props.points)).toEqual({ kind: 'right_triangle', at: 2 });
  });

  it('a free vertex snaps to a right angle over its neighbours', () => {
    // Triangle (0,0) (100,0) (50,60): the apex near the circle over the base.
    const r = editVertex(poly([0, 0, 100, 0, 50, 47]), 2, 50, 47, opts);
    expect(Math.hypot(r.props.points[4]! - 50, r.props.points[5]!)).toBeCloseTo(50, 6);
    expect(r.hints.some((h) => h.kind === 'right')).toBe(true);
  });
});

describe('snapLoci', () => {
  const line = (px: number, py: number, dx: number, dy: number, tag: number): Locus => ({
    kind: 'line',
    p: [px, py],
    d: [dx, dy],
    hint: () => ({ kind: 'axis', x: tag, y: 0, deg: 0 }),
  });
  it.each([
    { name: 'none in reach', loci: [line(0, 50, 1, 0, 1)], q: [10, 10], want: [10, 10], tags: [] },
    { name: 'projects onto the nearest', loci: [line(0, 50, 1, 0, 1), line(0, 58, 1, 0, 2)], q: [10, 53], want: [10, 50], tags: [1] },
    { name: 'two crossing guides: their crossing', loci: [line(0, 50, 1, 0, 1), line(14, 0, 0, 1, 2)], q: [10, 53], want: [14, 50], tags: [1, 2] },
    { name: 'coinciding lines add their hints', loci: [line(0, 50, 1, 0, 1), line(30, 50, -2, 0, 2)], q: [10, 53], want: [10, 50], tags: [1, 2] },
    { name: 'line and circle: the nearer crossing', loci: [line(0, 0, 1, 0, 1), { kind: 'circle', c: [0, 0], r: 20, hint: () => null }], q: [18, 3], want: [20, 0], tags: [1] },
  ])('$name', ({ loci, q, want, tags }) => {
    const s = snapLoci(loci as Locus[], q[0]!, q[1]!, 10);
    expect(s.x).toBeCloseTo(want[0]!, 9);
    expect(s.y).toBeCloseTo(want[1]!, 9);
    expect(s.hints.map((h) => (h.kind === 'axis' ? h.x : -1))).toEqual(tags);
  });
});

describe('a vertex edit keeps the family (random shapes)', () => {
  const kinds = ['rect', 'rhombus', 'parallelogram', 'trapezoid', 'right_triangle', 'regular'] as const;
  function shapeOf(kind: (typeof kinds)[number], r: () => number): number[] {
    const b = { x: 200 + r() * 400, y: 150 + r() * 300, w: 60 + r() * 300, h: 60 + r() * 300 };
    const rot = r() * Math.PI * 2;
    const cx = b.x + b.w / 2;
    const cy = b.y + b.h / 2;
    switch (kind) {
      case 'rect':
        return turn([b.x, b.y, b.x + b.w, b.y, b.x + b.w, b.y + b.h, b.x, b.y + b.h], rot, cx, cy);
      case 'rhombus':
        return polygonOf('diamond', { ...b, h: b.w * (0.4 + r() * 0.4) });
      case 'parallelogram':
        return polygonOf('parallelogram', b);
      case 'trapezoid':
        return polygonOf('trapezoid', b);
      case 'right_triangle':
        return turn(polygonOf('right_triangle', b), rot, cx, cy);
      case 'regular':
        return regularPolygonOf(b, 5 + Math.floor(r() * 8));
    }
  }
  it.each(kinds)('%s', (kind) => {
    const r = rng(kind.length * 7919);
    for (let n = 0; n < 200; n++) {
      const p = shapeOf(kind, r);
      const fam = polyFamily(p);
      const i = Math.floor(r() * (p.length / 2));
      const q = [p[2 * i]! + (r() - 0.5) * 120, p[2 * i + 1]! + (r() - 0.5) * 120];
      const out = editVertex(poly(p), i, q[0]!, q[1]!, { tol: 10, anchors: [], shift: r() < 0.2 });
      const got = polyFamily(out.props.points);
      // A rhombus may become a square, a parallelogram a rhombus or a rectangle, and a trapezoid
      // whose bases come out equal a parallelogram: the parallel sides stay parallel.
      if (kind === 'parallelogram' || kind === 'rhombus' || (kind === 'trapezoid' && got.kind !== 'trapezoid')) expect(['parallelogram', 'rhombus', 'rect'], JSON.stringify({ p, i, q })).toContain(got.kind);
      else expect(got, JSON.stringify({ p, i, q })).toEqual(fam);
      expect(out.props.points.every(Number.isFinite)).toBe(true);
    }
  });
});
