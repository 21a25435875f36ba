// topAt reads only the grid cells near the point and walks them from the top
// down: on random pages under random edits its answers must be those of
// reading every kept box (topAtScan) and of testing every object exactly
// (topAtExact), for every tolerance and with an accept filter.

import { describe, expect, it } from 'vitest';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { applyToPage } from './apply';
import { probes, randomEdit, randomPage, rng } from './board-fixtures';
import { topAt, topAtExact, topAtScan } from './hit';
import { ops } from './ops';
import { newPage, pageObjects, type BObject, type PageState } from './types';

const TOLERANCES = [undefined, 0, 3, 16, 40, -4, Infinity, NaN];
const unlocked = (o: BObject) => !o.props.locked;

function differences(page: PageState, points: [number, number][], exact: boolean): unknown[] {
  const out: unknown[] = [];
  for (const [x, y] of points) {
    for (const t of TOLERANCES) {
      for (const accept of [undefined, unlocked]) {
        const got = topAt(page, x, y, t, accept)?.id ?? null;
        const want = topAtScan(page, x, y, t, accept)?.id ?? null;
        if (got !== want) out.push({ x, y, t, filtered: !!accept, got, want });
        if (exact && (topAtExact(page, x, y, t, accept)?.id ?? null) !== want) out.push({ x, y, t, filtered: !!accept, exact: true });
      }
    }
  }
  return out;
}

describe('topAt over the grid of kept boxes', () => {
  it.each([
    // seed, objects at the start, edits
    [1, 40, 150],
    [2, 300, 120],
    [3, 1200, 40],
    [4, 0, 200],
  ])('answers as reading every box while the page is edited (seed %i, %i objects)', (seed, n, edits) => {
    const r = rng(seed);
    const { page, add } = randomPage(r, n);
    const gone: BObject[] = [];
    for (let step = 0; step < edits; step++) {
      const what = randomEdit(page, r, add, gone);
      const diff = differences(page, probes(page, r, 12), step % 10 === 0);
      if (diff.length > 0) expect({ step, what, diff }).toEqual({ step, what, diff: [] });
    }
  });

  it('answers on each of two pages while the view goes back and forth and both are edited', () => {
    const r = rng(9);
    const a = randomPage(r, 200, 'a');
    const b = randomPage(r, 200, 'b');
    const gone: BObject[] = [];
    for (let step = 0; step < 80; step++) {
      const [view, other] = step % 3 === 0 ? [b, a] : [a, b];
      randomEdit(view.page, r, view.add, gone);
      // The page not on view changes too, by ops from others.
      if (r() < 0.5) randomEdit(other.page, r, other.add, []);
      for (const p of [view.page, other.page]) {
        const diff = differences(p, probes(p, r, 8), false);
        if (diff.length > 0) expect({ step, diff }).toEqual({ step, diff: [] });
      }
    }
  });

  it('a copy of a page with objects of its own keeps answers apart from the page it came from', () => {
    const r = rng(5);
    const { page } = randomPage(r, 300);
    topAt(page, 0, 0);
    const copy: PageState = { ...page, objects: pageObjects(page.objects) };
    const gone: BObject[] = [];
    for (let step = 0; step < 30; step++) {
      randomEdit(r() < 0.5 ? page : copy, r, () => {}, gone);
      for (const p of [page, copy]) {
        const diff = differences(p, probes(p, r, 8), false);
        if (diff.length > 0) expect({ step, diff }).toEqual({ step, diff: [] });
      }
    }
  });

  it('answers when the accept callback makes hit tests of its own', () => {
    const r = rng(12);
    const { page } = randomPage(r, 400);
    const other = randomPage(r, 100, 'b').page;
    // Takes an object only when something lies at a point beside it: a hit test inside a hit test.
    const accept = (o: BObject) => {
      const p = o.props.points;
      const x = (p[0] ?? o.props.box?.x ?? 0) + 30;
      const y = (p[1] ?? o.props.box?.y ?? 0) + 30;
      return topAt(page, x, y) !== null || topAt(other, x, y, 10) !== null;
    };
    const diff: unknown[] = [];
    for (const [x, y] of probes(page, r, 60)) {
      const got = topAt(page, x, y, undefined, accept)?.id ?? null;
      const want = topAtScan(page, x, y, undefined, accept)?.id ?? null;
      if (got !== want) diff.push({ x, y, got, want });
    }
    expect(diff).toEqual([]);
  });

  // A pile of squares over one point, each later one higher: the answer is
  // the top one the filter takes, wherever the z-keys put it.
  it.each<[string, (i: number) => string, (o: BObject) => boolean, string]>([
    ['keys in the order of adding', (i) => `k${String(i).padStart(3, '0')}`, () => true, 'o099'],
    ['keys against the order of adding', (i) => `k${String(999 - i).padStart(3, '0')}`, () => true, 'o000'],
    ['one key for all: the greatest id', () => 'k', () => true, 'o099'],
    ['the top ones refused', (i) => `k${String(i).padStart(3, '0')}`, (o) => o.id < 'o090', 'o089'],
    ['all refused', (i) => `k${String(i).padStart(3, '0')}`, () => false, ''],
  ])('a pile of squares, %s', (_name, key, accept, want) => {
    const page = newPage();
    for (let i = 0; i < 100; i++) {
      const id = `o${String(i).padStart(3, '0')}`;
      // Sizes on every level of the grid, all over the point (100, 100).
      const s = 2 + (i % 9) * 60;
      applyToPage(page, ops.addObject('p', { id, type: ObjectType.RECT, groupId: '', zKey: key(i), props: { points: [], box: { x: 100 - s / 2, y: 100 - s / 2, w: s, h: s } } }), 'u');
    }
    expect(topAt(page, 100, 100, undefined, accept)?.id ?? '').toBe(want);
    // One from the middle brought to the front.
    applyToPage(page, ops.reorder('p', 'o050', 'zzz'), 'u');
    expect(topAt(page, 100, 100, undefined, accept)?.id ?? '').toBe(accept(page.objects.get('o050')!) ? 'o050' : want);
  });
});
