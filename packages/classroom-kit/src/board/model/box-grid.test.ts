// The grid must give exactly the boxes that meet a rectangle, and the top
// one in its owner's order that passes a test, whatever the edits before:
// every answer is compared with a reading of all the boxes.

import { describe, expect, it } from 'vitest';
import { BoxGrid, type GridArea } from './box-grid';
import { rng } from './board-fixtures';

type Box = readonly [number, number, number, number];

// Cells of 10 from (0, 0): 20 × 10 finest cells, levels up to 320.
const AREA: GridArea = { x: 0, y: 0, w: 200, h: 100, cell: 10 };
// Boxes listed 4 beyond their edges: rectangles up to 8 wide and high (most
// of queryOf's) are read from the cell of their centre.
const REACHING: GridArea = { ...AREA, reach: 4 };

/** The grid and, beside it, every box it was given, read in full for the answers. */
function pair(order?: (a: number, b: number) => boolean, area: GridArea = AREA) {
  const grid = new BoxGrid(area, order);
  const boxes = new Map<number, Box>();
  return {
    grid,
    boxes,
    set(id: number, b: Box) {
      grid.set(id, ...b);
      boxes.set(id, b);
    },
    delete(id: number) {
      grid.delete(id);
      boxes.delete(id);
    },
  };
}

// An inverted box is empty: it meets nothing.
const meets = (b: Box, q: Box) => b[0] <= b[2] && b[1] <= b[3] && b[0] <= q[2] && q[0] <= b[2] && b[1] <= q[3] && q[1] <= b[3];

function searched(grid: BoxGrid, q: Box): number[] {
  const out: number[] = [];
  const n = grid.search(q[0], q[1], q[2], q[3], out);
  return out.slice(0, n).sort((a, b) => a - b);
}

function wanted(boxes: Map<number, Box>, q: Box): number[] {
  return [...boxes].filter(([, b]) => meets(b, q)).map(([id]) => id).sort((a, b) => a - b);
}

// Boxes of every kind the board gives: points, lines, cells exactly, boxes
// larger than the area or beyond it, infinite ones, empty and NaN ones.
function boxOf(r: () => number): Box {
  const roll = r();
  const x = Math.round(r() * 260 - 30);
  const y = Math.round(r() * 160 - 30);
  if (roll < 0.1) return [x, y, x, y];
  if (roll < 0.2) return [x * 0.5, y, x * 0.5 + r() * 40, y];
  // On cell edges: multiples of 10 at every level.
  if (roll < 0.35) {
    const s = 10 * 2 ** Math.floor(r() * 4);
    const gx = Math.floor(x / s) * s;
    const gy = Math.floor(y / s) * s;
    return [gx, gy, gx + s, gy + s];
  }
  if (roll < 0.42) return [x - 500, y - 300, x + 500, y + 300];
  if (roll < 0.47) return [x + 1000, y - 2000, x + 1010, y - 1990];
  if (roll < 0.5) return [-Infinity, y, Infinity, y + 5];
  if (roll < 0.53) return [Infinity, Infinity, -Infinity, -Infinity];
  if (roll < 0.55) return [x, NaN, x + 5, y];
  return [x + r(), y + r(), x + r() * 60, y + r() * 40];
}

function queryOf(r: () => number): Box {
  const roll = r();
  const x = r() * 260 - 30;
  const y = r() * 160 - 30;
  if (roll < 0.3) return [x, y, x, y];
  if (roll < 0.4) {
    // A corner or an edge of the cells.
    const gx = Math.round(x / 10) * 10;
    const gy = Math.round(y / 10) * 10;
    return [gx, gy, gx, gy];
  }
  if (roll < 0.5) return [-Infinity, -Infinity, Infinity, Infinity];
  if (roll < 0.55) return [x - 2000, y - 2000, x + 2000, y + 2000];
  return [x, y, x + r() * 30, y + r() * 30];
}

describe('BoxGrid.search', () => {
  it.each([
    [1, AREA],
    [2, AREA],
    [3, AREA],
    [4, AREA],
    [5, AREA],
    [6, REACHING],
    [7, REACHING],
    [8, REACHING],
  ])('gives the boxes that meet the rectangle while boxes come, move and go (seed %i)', (seed, area) => {
    const r = rng(seed);
    const p = pair(undefined, area);
    for (let step = 0; step < 400; step++) {
      const roll = r();
      const id = Math.floor(r() * 120);
      if (roll < 0.6) p.set(id, boxOf(r));
      else if (roll < 0.8) {
        // A small move, mostly within the same cells.
        const b = p.boxes.get(id);
        if (b) p.set(id, [b[0] + r() * 3, b[1] - r() * 3, b[2] + r() * 3, b[3]]);
      } else if (roll < 0.97) p.delete(id);
      else {
        p.grid.clear();
        p.boxes.clear();
      }
      for (let k = 0; k < 6; k++) {
        const q = queryOf(r);
        const got = searched(p.grid, q);
        if (JSON.stringify(got) !== JSON.stringify(wanted(p.boxes, q))) expect({ step, q, got }).toEqual({ step, q, got: wanted(p.boxes, q) });
        // Never told that nothing is there when something is.
        if (got.length > 0 && !p.grid.mayMeet(...q)) expect({ step, q, mayMeet: false }).toEqual({ step, q, mayMeet: true });
      }
      const stored = [...p.boxes.values()].filter((b) => b[0] <= b[2] && b[1] <= b[3]).length;
      expect(p.grid.size).toBe(stored);
    }
  });

  it.each<[string, Box, Box, boolean]>([
    ['a zero-size box under the same point', [50, 50, 50, 50], [50, 50, 50, 50], true],
    ['a zero-size box beside the point', [50, 50, 50, 50], [50.0001, 50, 60, 50], false],
    ['a box ending on a cell edge, from the next cell', [0, 0, 10, 10], [10, 10, 15, 15], true],
    ['a box starting on a cell edge, from the cell before', [20, 20, 25, 25], [15, 15, 20, 20], true],
    ['a cell exactly, at its far corner', [40, 40, 80, 80], [80, 80, 80, 80], true],
    ['just past a cell edge', [0, 0, 10, 10], [10.000001, 0, 12, 2], false],
    ['a box larger than the area, in its middle', [-1e6, -1e6, 1e6, 1e6], [100, 50, 100, 50], true],
    ['a box larger than the area, far outside it', [-1e6, -1e6, 1e6, 1e6], [9e5, -9e5, 9e5, -9e5], true],
    ['a box beyond the area, found beyond it', [5000, 5000, 5010, 5010], [5005, 5005, 5005, 5005], true],
    ['a box beyond the area, not at the area edge', [5000, 5000, 5010, 5010], [199, 99, 199, 99], false],
    ['an infinite box', [-Infinity, -Infinity, Infinity, Infinity], [3, 4, 3, 4], true],
    ['an infinite strip', [-Infinity, 10, Infinity, 20], [1e9, 15, 1e9, 15], true],
    ['an empty box', [Infinity, Infinity, -Infinity, -Infinity], [-Infinity, -Infinity, Infinity, Infinity], false],
    ['a box with NaN', [0, NaN, 10, 10], [-Infinity, -Infinity, Infinity, Infinity], false],
    ['a query with NaN', [0, 0, 10, 10], [5, NaN, 5, 5], false],
    ['an inverted query', [0, 0, 10, 10], [8, 8, 2, 2], false],
    ['an infinite query', [0, 0, 10, 10], [-Infinity, -Infinity, Infinity, Infinity], true],
  ])('%s', (_name, box, q, want) => {
    for (const area of [AREA, REACHING]) {
      const grid = new BoxGrid(area);
      grid.set(7, ...box);
      expect(searched(grid, q)).toEqual(want ? [7] : []);
      // What meets a box is within the bounds of all boxes.
      if (want) expect(grid.mayMeet(...q)).toBe(true);
      expect(grid.top(...q, () => true)).toBe(want ? 7 : -1);
    }
  });

  // With a reach, a small rectangle is read from the cell of its centre
  // only: the boxes it meets must all be listed there, up to the reach.
  it.each<[string, Box, Box, boolean]>([
    ['a point just within the reach, in the next cell', [2, 2, 9, 9], [9, 9, 12.9, 12.9], true],
    ['a rectangle touching a box from three cells off', [30, 30, 31, 31], [31, 31, 38.9, 38.9], true],
    ['a rectangle as wide as it may be, touching the box', [0, 0, 5, 5], [5, 0, 12.999, 3], true],
    ['a rectangle as wide as it may be, short of the box', [0, 0, 5, 5], [5.001, 0, 13, 3], false],
    ['a box on a cell edge, from the other side', [19.5, 40, 20, 41], [20, 41, 27.9, 48.9], true],
    ['near the far corner of the area', [190, 90, 199.99, 99.99], [199, 99, 199.999, 99.999], true],
    ['a box beyond the area, from its edge cell', [210, 50, 220, 60], [198, 52, 199.9, 53], false],
  ])('reaching: %s', (_name, box, q, want) => {
    const grid = new BoxGrid(REACHING);
    grid.set(3, ...box);
    expect(searched(grid, q)).toEqual(want ? [3] : []);
    if (want) expect(grid.mayMeet(...q)).toBe(true);
    expect(grid.top(...q, () => true)).toBe(want ? 3 : -1);
  });

  it('tells a rectangle beyond the bounds of all boxes, and a point where no cell lists a box', () => {
    for (const area of [AREA, REACHING]) {
      const grid = new BoxGrid(area);
      grid.set(1, 10, 10, 20, 20);
      grid.set(2, 100, 50, 120, 60);
      // Between the two, within their bounds: a rectangle may meet one, a point in empty cells does not.
      expect(grid.mayMeet(20, 20, 100, 50)).toBe(true);
      expect(grid.mayMeet(60, 35, 60, 35)).toBe(false);
      expect(grid.mayMeet(20, 20, 20, 20)).toBe(true);
      expect(grid.mayMeet(121, 30, 130, 40)).toBe(false);
      expect(grid.mayMeet(50, 0, 60, 9.9)).toBe(false);
      grid.delete(1);
      expect(grid.mayMeet(15, 15, 15, 15)).toBe(false);
      grid.clear();
      expect(grid.mayMeet(110, 55, 110, 55)).toBe(false);
    }
  });

  // One box of each size, so that every level is used, and presses all
  // over the area: each one that meets the box is told so by mayMeet and
  // finds it, from the cell of its centre alone.
  it.each<[Box]>([[[33, 41, 35, 42]], [[12, 12, 37, 37]], [[50, 20, 110, 80]], [[70, 5, 170, 35]], [[10, 10, 150, 40]], [[20, 10, 170, 95]], [[-40, -30, 260, 60]], [[185, 85, 240, 140]]])('finds the box %j from every press that meets it', (box) => {
    for (const [area, half] of [
      [AREA, 0],
      [REACHING, 3.9],
    ] as const) {
      const grid = new BoxGrid(area);
      grid.set(3, ...box);
      const wrong: unknown[] = [];
      for (let x = -5; x <= 205; x += 2.5) {
        for (let y = -5; y <= 105; y += 2.5) {
          const q: Box = [x - half, y - half, x + half, y + half];
          if (!meets(box, q)) continue;
          if (!grid.mayMeet(...q) || grid.top(...q, () => true) !== 3) wrong.push([x, y, half]);
        }
      }
      expect(wrong).toEqual([]);
    }
  });

  it('gives a box met in several cells once', () => {
    const grid = new BoxGrid(AREA);
    // Four finest cells, and a query over all of them.
    grid.set(1, 5, 5, 15, 15);
    grid.set(2, 9, 9, 11, 11);
    // Enough boxes elsewhere that the cells are read, not every box.
    for (let i = 10; i < 30; i++) grid.set(i, 150, 80, 151, 81);
    expect(searched(grid, [0, 0, 19, 19])).toEqual([1, 2]);
    // Also once the search marks have gone all the way round.
    (grid as unknown as { mark: number }).mark = 0xffffffff;
    expect(searched(grid, [0, 0, 19, 19])).toEqual([1, 2]);
    expect(searched(grid, [0, 0, 19, 19])).toEqual([1, 2]);
  });

  it('a box moved, taken off and put back is found only where it is now', () => {
    const grid = new BoxGrid(AREA);
    grid.set(3, 0, 0, 5, 5);
    grid.set(3, 100, 50, 150, 90);
    expect(searched(grid, [2, 2, 2, 2])).toEqual([]);
    expect(searched(grid, [120, 60, 120, 60])).toEqual([3]);
    grid.delete(3);
    grid.delete(3);
    expect(grid.size).toBe(0);
    expect(searched(grid, [120, 60, 120, 60])).toEqual([]);
    grid.set(3, 1, 1, 2, 2);
    expect(searched(grid, [1.5, 1.5, 1.5, 1.5])).toEqual([3]);
    // An empty box in its place takes it off.
    grid.set(3, Infinity, Infinity, -Infinity, -Infinity);
    expect(grid.size).toBe(0);
  });

  it('takes large and sparse ids and refuses ids that are not whole and at least 0', () => {
    const grid = new BoxGrid(AREA);
    grid.set(100_000, 1, 1, 2, 2);
    grid.set(0, 1, 1, 2, 2);
    expect(searched(grid, [1, 1, 1, 1])).toEqual([0, 100_000]);
    for (const id of [-1, 1.5, NaN, Infinity]) expect(() => grid.set(id, 0, 0, 1, 1)).toThrow(RangeError);
    grid.delete(-1);
    grid.delete(5e9);
    expect(grid.size).toBe(2);
  });
});

describe('BoxGrid.top', () => {
  it.each([
    [1, AREA],
    [2, AREA],
    [3, AREA],
    [4, AREA],
    [5, REACHING],
    [6, REACHING],
  ])('gives the highest box in the order that meets the rectangle and passes the test (seed %i)', (seed, area) => {
    const r = rng(seed);
    // The owner's order: a rank per id, changed by reorders.
    const rank = new Map<number, number>();
    const order = (a: number, b: number) => rank.get(a)! < rank.get(b)! || (rank.get(a) === rank.get(b) && a < b);
    const p = pair(order, area);
    let next = 0;
    const asked: number[] = [];
    for (let step = 0; step < 400; step++) {
      const roll = r();
      const id = Math.floor(r() * 150);
      if (roll < 0.5) {
        // New boxes mostly on top, some anywhere.
        if (!p.boxes.has(id)) rank.set(id, r() < 0.7 ? next++ : Math.floor(r() * next));
        p.set(id, boxOf(r));
      } else if (roll < 0.7 && p.boxes.has(id)) {
        rank.set(id, r() < 0.5 ? next++ : Math.floor(r() * next) - 0.5);
        p.grid.reorder(id);
      } else if (roll < 0.8 && p.boxes.has(id)) {
        // Reordered and moved at once.
        rank.set(id, -next++);
        p.set(id, boxOf(r));
        p.grid.reorder(id);
      } else if (roll < 0.95) p.delete(id);
      // Order of an id not stored: nothing to do.
      else p.grid.reorder(1000);
      for (let k = 0; k < 6; k++) {
        const q = queryOf(r);
        const pass = new Set([...p.boxes.keys()].filter(() => r() < 0.5));
        asked.length = 0;
        const got = p.grid.top(q[0], q[1], q[2], q[3], (i) => {
          asked.push(i);
          return pass.has(i);
        });
        const candidates = [...p.boxes].filter(([i, b]) => meets(b, q) && pass.has(i)).map(([i]) => i);
        const want = candidates.reduce((best, i) => (best < 0 || order(best, i) ? i : best), -1);
        if (got !== want) expect({ step, q, got }).toEqual({ step, q, got: want });
        // Never asked about a box that misses the rectangle, nor about one below a box that passed.
        const passed: number[] = [];
        const wrong: number[] = [];
        for (const i of asked) {
          if (!meets(p.boxes.get(i)!, q) || passed.some((j) => !order(j, i))) wrong.push(i);
          if (pass.has(i)) passed.push(i);
        }
        if (wrong.length > 0) expect({ step, q, wrong }).toEqual({ step, q, wrong: [] });
      }
    }
  });

  it.each<[string, (i: number) => number]>([
    // Each new one just above the same one: the numbers between run out.
    ['each just above the same one', (i) => 5 + 1 / (i + 2)],
    ['each just below the same one', (i) => 6 - 1 / (i + 2)],
    ['each below all', (i) => -i],
    ['alternately at both ends', (i) => (i % 2 ? 1000 + i : -i)],
  ])('keeps the order of boxes placed %s, and of those moved among them', (_name, key) => {
    // Ids 0 to 9 in their own order, then 200 more placed among them.
    const keys = new Map<number, number>();
    const order = (a: number, b: number) => keys.get(a)! < keys.get(b)!;
    const grid = new BoxGrid(AREA, order);
    for (let i = 0; i < 10; i++) {
      keys.set(i, i);
      grid.set(i, 40, 40, 48, 48);
    }
    for (let i = 0; i < 200; i++) {
      keys.set(10 + i, key(i));
      grid.set(10 + i, 40, 40, 48, 48);
      // Now and then one moved to the top, or taken off.
      if (i % 17 === 0) {
        keys.set(i, 2000 + i);
        grid.reorder(i);
      }
      if (i % 23 === 0) grid.delete(10 + i - 1);
    }
    const ids = [...keys.keys()].filter((i) => grid.top(44, 44, 44, 44, (j) => j === i) === i);
    const stored = ids.sort((a, b) => keys.get(a)! - keys.get(b)!);
    // Passing any one at a time finds it; passing two finds the higher.
    for (let k = 1; k < stored.length; k++) {
      const [lo, hi] = [stored[k - 1]!, stored[k]!];
      expect(grid.top(44, 44, 44, 44, (j) => j === lo || j === hi)).toBe(hi);
    }
    expect(stored.length).toBe(grid.size);
  });

  it('stops at the first box that passes, from the top of each cell', () => {
    const grid = new BoxGrid(AREA);
    for (let i = 0; i < 50; i++) grid.set(i, 0, 0, 8, 8);
    const asked: number[] = [];
    expect(grid.top(4, 4, 4, 4, (i) => (asked.push(i), i < 45))).toBe(44);
    expect(asked).toEqual([49, 48, 47, 46, 45, 44]);
    expect(grid.top(4, 4, 4, 4, () => false)).toBe(-1);
    expect(grid.top(50, 50, 50, 50, () => true)).toBe(-1);
  });
});
