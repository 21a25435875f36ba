// Whether a new object lies under another (how it reaches the canvas) and
// which ink the eraser cuts are read from the grid cells near the object or
// the eraser: on random pages under random edits both must answer as
// reading every kept box did, the eraser's pieces in the page's order.

import { describe, expect, it } from 'vitest';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { probes, randomEdit, randomPage, rng } from '../model/board-fixtures';
import { applyToPage } from '../model/apply';
import { keptBoxes } from '../model/boxes';
import { bounds } from '../model/geometry';
import { ops } from '../model/ops';
import { newPage, type BObject, type PageState } from '../model/types';
import { coveredBy } from './draw';
import { inkNear } from './eraser';

/** Every kept box read: an object above o whose box meets o's, grown by 4. */
function coveredByScan(page: PageState, o: BObject): boolean {
  const b = bounds(o);
  const [x0, y0, x1, y1] = [b.x - 4, b.y - 4, b.x + b.w + 4, b.y + b.h + 4];
  const k = keptBoxes(page);
  for (let i = 0; i < k.n; i++) {
    const q = k.of[i];
    if (!q || q.id === o.id) continue;
    if (q.zKey < o.zKey || (q.zKey === o.zKey && q.id < o.id)) continue;
    const j = i * 4;
    if (k.box[j]! <= x1 && x0 <= k.box[j + 2]! && k.box[j + 1]! <= y1 && y0 <= k.box[j + 3]!) return true;
  }
  return false;
}

/** Every kept box read: ink within reach of the point, in slot order. */
function inkNearScan(page: PageState, x: number, y: number, reach: number): string[] {
  const k = keptBoxes(page);
  const out: string[] = [];
  for (let i = 0, j = 0; i < k.n; i++, j += 4) {
    const o = k.of[i];
    if (!o || (o.type !== ObjectType.STROKE && o.type !== ObjectType.HIGHLIGHT)) continue;
    if (x < k.box[j]! - reach || x > k.box[j + 2]! + reach || y < k.box[j + 1]! - reach || y > k.box[j + 3]! + reach) continue;
    out.push(o.id);
  }
  return out;
}

describe('queries near a point or an object, from the grid of kept boxes', () => {
  it.each([
    [1, 30],
    [2, 400],
    [3, 1500],
  ])('answer as reading every kept box while the page is edited (seed %i, %i objects)', (seed, n) => {
    const r = rng(seed);
    const { page, add } = randomPage(r, n);
    const gone: BObject[] = [];
    for (let step = 0; step < 60; step++) {
      const what = randomEdit(page, r, add, gone);
      const diff: unknown[] = [];
      const objs = [...page.objects.values()];
      for (let i = 0; i < 10 && objs.length > 0; i++) {
        const o = objs[Math.floor(r() * objs.length)]!;
        // Also an object not on the page: one drawn that the page does not hold yet.
        const probe = r() < 0.2 ? { ...o, id: 'new', zKey: o.zKey + 'm' } : o;
        if (coveredBy(page, probe) !== coveredByScan(page, probe)) diff.push({ covered: probe.id });
      }
      for (const [x, y] of probes(page, r, 10)) {
        for (const reach of [0, 12, 21, 300, Infinity]) {
          const got = inkNear(page, x, y, reach).map((o) => o.id);
          const want = inkNearScan(page, x, y, reach);
          if (JSON.stringify(got) !== JSON.stringify(want)) diff.push({ x, y, reach, got, want });
        }
      }
      if (diff.length > 0) expect({ step, what, diff }).toEqual({ step, what, diff: [] });
    }
  });

  it('the eraser takes ink whose box it reaches only after rounding', () => {
    const page = newPage();
    applyToPage(page, ops.addObject('p', { id: 's', type: ObjectType.STROKE, groupId: '', zKey: 'k', props: { points: [0, 0, 100, 0], size: 4 } }), 'u');
    const x1 = keptBoxes(page).box[2]!;
    // A reach whose sum with the box's edge rounds up: the point x1 + reach
    // is within reach of the box, yet x - reach computed lies past x1.
    let reach = 0;
    for (let d = 0.01; d < 30 && reach === 0; d += 0.01) if (x1 + d - d > x1) reach = d;
    expect(reach).toBeGreaterThan(0);
    expect(inkNearScan(page, x1 + reach, 0, reach)).toEqual(['s']);
    expect(inkNear(page, x1 + reach, 0, reach).map((o) => o.id)).toEqual(['s']);
  });
});
