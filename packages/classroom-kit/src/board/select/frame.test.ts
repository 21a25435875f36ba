// The marquee's test against a reference built another way (clipping each
// segment, corners and edge crossings of turned frames) on random pages,
// and the frame and shift rules of a selection.

import { describe, expect, it } from 'vitest';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { randomEdit, randomPage, rng } from '../model/board-fixtures';
import { bounds, frameCorners, hasRotation, inRect, overlap, rotatedFrame, type Rect } from '../model/geometry';
import type { BObject } from '../model/types';
import { marqueeIds } from '../engine/select-gesture';
import { clampShift, selectionFrame, touchesRect } from './frame';

type P = [number, number];

/** Liang–Barsky: whether the segment has a part inside the rectangle. */
function clips(a: P, b: P, r: Rect): boolean {
  let t0 = 0;
  let t1 = 1;
  const dx = b[0] - a[0];
  const dy = b[1] - a[1];
  const edges: [number, number][] = [
    [-dx, a[0] - r.x],
    [dx, r.x + r.w - a[0]],
    [-dy, a[1] - r.y],
    [dy, r.y + r.h - a[1]],
  ];
  for (const [p, q] of edges) {
    if (p === 0) {
      if (q < 0) return false;
      continue;
    }
    const t = q / p;
    if (p < 0) t0 = Math.max(t0, t);
    else t1 = Math.min(t1, t);
    if (t0 > t1) return false;
  }
  return true;
}

function insideConvex(poly: readonly P[], x: number, y: number): boolean {
  let sign = 0;
  for (let i = 0; i < poly.length; i++) {
    const a = poly[i]!;
    const b = poly[(i + 1) % poly.length]!;
    const c = (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
    if (c === 0) continue;
    if (sign === 0) sign = Math.sign(c);
    else if (Math.sign(c) !== sign) return false;
  }
  return true;
}

function reference(o: BObject, r: Rect): boolean {
  if (o.type === ObjectType.UNSPECIFIED || !overlap(bounds(o), r)) return false;
  const f = rotatedFrame(o);
  if (f) {
    const poly = frameCorners(f);
    if (poly.some(([x, y]) => inRect(r, x, y))) return true;
    const rc: P[] = [
      [r.x, r.y],
      [r.x + r.w, r.y],
      [r.x + r.w, r.y + r.h],
      [r.x, r.y + r.h],
    ];
    if (rc.some(([x, y]) => insideConvex(poly, x, y))) return true;
    return poly.some((a, i) => clips(a, poly[(i + 1) % 4]!, r));
  }
  if (o.props.box || hasRotation(o.type)) return true;
  const pts = o.props.points;
  if (pts.length < 4) return pts.length === 2 && inRect(r, pts[0]!, pts[1]!);
  for (let i = 2; i + 1 < pts.length; i += 2) if (clips([pts[i - 2]!, pts[i - 1]!], [pts[i]!, pts[i + 1]!], r)) return true;
  return false;
}

describe('the marquee', () => {
  it('takes what the reference takes on random pages and rectangles, edits between', () => {
    const r = rng(60);
    const { page, add } = randomPage(r, 400);
    const gone: BObject[] = [];
    let rects = 0;
    for (let round = 0; round < 30; round++) {
      for (let i = 0; i < 10; i++) randomEdit(page, r, add, gone);
      for (let i = 0; i < 20; i++) {
        const w = r() < 0.3 ? r() * 20 : r() * 600;
        const h = r() < 0.3 ? r() * 20 : r() * 400;
        const rect = { x: r() * 1700 - 100 - w / 2, y: r() * 1000 - 100 - h / 2, w, h };
        const want = [...page.objects.values()].filter((o) => reference(o, rect)).map((o) => o.id).sort();
        const got = marqueeIds(page, rect, () => true).sort();
        expect(got).toEqual(want);
        rects++;
      }
    }
    expect(rects).toBe(600);
  });

  it.each<[string, BObject, Rect, boolean]>([
    ['a stroke crossing the rectangle with both ends outside', { id: 's', type: ObjectType.STROKE, groupId: '', zKey: 'a', props: { points: [0, 50, 200, 50], size: 2 } }, { x: 90, y: 40, w: 20, h: 20 }, true],
    ['a diagonal stroke passing by a corner', { id: 's', type: ObjectType.STROKE, groupId: '', zKey: 'a', props: { points: [0, 100, 100, 0], size: 2 } }, { x: 60, y: 60, w: 30, h: 30 }, false],
    ['a one-point stroke inside', { id: 's', type: ObjectType.STROKE, groupId: '', zKey: 'a', props: { points: [10, 10], size: 2 } }, { x: 0, y: 0, w: 20, h: 20 }, true],
    ['a turned rectangle whose bounding box meets but whose frame does not', { id: 'r', type: ObjectType.RECT, groupId: '', zKey: 'a', props: { points: [], box: { x: 0, y: 0, w: 100, h: 100 }, rotation: 4500 } }, { x: 0, y: 0, w: 10, h: 10 }, false],
  ])('%s', (_n, o, rect, want) => {
    expect(touchesRect(o, rect)).toBe(want);
  });
});

describe('the selection frame and its shift', () => {
  const box = (id: string, x: number, rotation = 0): BObject => ({ id, type: ObjectType.RECT, groupId: '', zKey: id, props: { points: [], box: { x, y: 0, w: 100, h: 50 }, rotation } });

  it.each<[string, BObject[], { cx: number; cy: number; w: number; h: number; rot: number } | null]>([
    ['nothing', [], null],
    ['one turnable object keeps its turn', [box('a', 0, 9000)], { cx: 50, cy: 25, w: 100, h: 50, rot: Math.PI / 2 }],
    ['one unturned rectangle: its box', [box('a', 0)], { cx: 50, cy: 25, w: 100, h: 50, rot: 0 }],
    ['several: the unturned union of their frames', [box('a', 0), box('b', 200, 9000)], { cx: 137.5, cy: 25, w: 275, h: 100, rot: 0 }],
  ])('%s', (_n, objs, want) => {
    const f = selectionFrame(objs);
    if (!want) return expect(f).toBeNull();
    expect(f!.cx).toBeCloseTo(want.cx, 9);
    expect(f!.cy).toBeCloseTo(want.cy, 9);
    expect(f!.w).toBeCloseTo(want.w, 9);
    expect(f!.h).toBeCloseTo(want.h, 9);
    expect(f!.rot).toBeCloseTo(want.rot, 9);
  });

  it.each<[number, number, [number, number]]>([
    [100, 100, [100, 100]],
    [-2000, 0, [-800, 0]],
    [0, 5000, [0, 450]],
  ])('a shift of (%i, %i) from the page centre becomes %j', (dx, dy, want) => {
    expect(clampShift({ cx: 800, cy: 450, w: 10, h: 10, rot: 0 }, dx, dy)).toEqual(want);
  });
});
