// A spatial index of axis-aligned boxes under small integer ids: a stack of
// uniform grids whose cells double in size from one level to the next. A box
// lives on the finest level whose cells are at least as large as it is, in
// every cell it meets there (2 × 2 at most, unless clamped at the area's
// edges), so that a point is looked up in one cell per level and a moved box
// touches a handful of cells: no rebuild and no rebalancing, whatever the
// order of the edits. The cells cover a fixed area; boxes beyond it are kept
// in its edge cells, still found, only less narrowly.
//
// Each cell lists its ids in the order the owner gives (for the board, z
// order), so that the highest box under a point that passes a test is found
// by walking each cell from its top and stopping at the first pass, or at
// the first id below the best so far: a press looks at a few boxes, however
// many lie under it.

export interface GridArea {
  x: number;
  y: number;
  w: number;
  h: number;
  /** Side of the finest cells. */
  cell: number;
}

/** Whether id a comes before id b (below it); a strict total order over the stored ids. */
export type IdOrder = (a: number, b: number) => boolean;

interface Level {
  size: number;
  inv: number;
  nx: number;
  ny: number;
  /** Ids per cell, row by row, each list in the owner's order; made with the level's first box. */
  cells: (number[] | null)[] | null;
  count: number;
}

// Per id: level (-1 when not stored), then the cell range ix0, iy0, ix1, iy1.
const AT = 5;

export class BoxGrid {
  private readonly ox: number;
  private readonly oy: number;
  private readonly levels: Level[] = [];
  /** x0, y0, x1, y1 of each stored id. */
  private box = new Float64Array(0);
  private at = new Int32Array(0);
  /** Marks of the current search, so that a box met in several cells is taken once. */
  private seen = new Uint32Array(0);
  private mark = 0;
  /** Stored ids in no order, and each one's place there (-1: not stored). */
  private live: number[] = [];
  private pos = new Int32Array(0);
  // Union of the boxes stored since the last clear: a search outside it ends at once.
  private ex0 = Infinity;
  private ey0 = Infinity;
  private ex1 = -Infinity;
  private ey1 = -Infinity;
  // Cell ranges of one search, per level.
  private readonly range: Int32Array;
  // The lists of the cells a search reads: those of a search from inside a
  // `top` test stand above the outer one's, from `listsTop`.
  private readonly lists: number[][] = [];
  private listsTop = 0;

  /**
   * `before` orders the ids within every cell; it is asked only about
   * stored ids and the one being stored, and whenever it changes its mind
   * about an id the owner calls `reorder` for it.
   */
  constructor(
    area: GridArea,
    private readonly before: IdOrder = (a, b) => a < b,
  ) {
    this.ox = area.x;
    this.oy = area.y;
    const cell = area.cell > 0 ? area.cell : 1;
    const span = Math.max(area.w, area.h, cell);
    for (let size = cell; ; size *= 2) {
      const nx = Math.max(1, Math.ceil(area.w / size));
      const ny = Math.max(1, Math.ceil(area.h / size));
      this.levels.push({ size, inv: 1 / size, nx, ny, cells: null, count: 0 });
      if (size >= span) break;
    }
    this.range = new Int32Array(this.levels.length * 4);
  }

  /** Boxes stored (empty ones and those with a coordinate that is not a number are not). */
  get size(): number {
    return this.live.length;
  }

  /** Puts the box under id, in place of the one it had. */
  set(id: number, x0: number, y0: number, x1: number, y1: number): void {
    this.room(id);
    // An empty box meets nothing; NaN meets nothing either.
    if (!(x0 <= x1 && y0 <= y1)) {
      this.delete(id);
      return;
    }
    const lv = this.levelOf(x1 - x0, y1 - y0);
    const L = this.levels[lv]!;
    const ix0 = this.cellX(L, x0);
    const iy0 = this.cellY(L, y0);
    const ix1 = this.cellX(L, x1);
    const iy1 = this.cellY(L, y1);
    const b = this.box;
    const j = id * 4;
    b[j] = x0;
    b[j + 1] = y0;
    b[j + 2] = x1;
    b[j + 3] = y1;
    if (x0 < this.ex0) this.ex0 = x0;
    if (y0 < this.ey0) this.ey0 = y0;
    if (x1 > this.ex1) this.ex1 = x1;
    if (y1 > this.ey1) this.ey1 = y1;
    const at = this.at;
    const a = id * AT;
    // A move within the same cells leaves the lists alone.
    if (at[a] === lv && at[a + 1] === ix0 && at[a + 2] === iy0 && at[a + 3] === ix1 && at[a + 4] === iy1) return;
    this.unlink(id);
    at[a] = lv;
    at[a + 1] = ix0;
    at[a + 2] = iy0;
    at[a + 3] = ix1;
    at[a + 4] = iy1;
    this.link(id);
    if (this.pos[id] === -1) {
      this.pos[id] = this.live.length;
      this.live.push(id);
    }
  }

  /** The order of id changed: its place in its cells is found again. */
  reorder(id: number): void {
    if (id < 0 || id >= this.pos.length || this.pos[id] === -1) return;
    this.unlink(id);
    this.link(id);
  }

  /** Takes the box under id off; nothing when there is none. */
  delete(id: number): void {
    if (id < 0 || id >= this.pos.length || this.pos[id] === -1) return;
    this.unlink(id);
    this.at[id * AT] = -1;
    const p = this.pos[id]!;
    const last = this.live.pop()!;
    if (last !== id) {
      this.live[p] = last;
      this.pos[last] = p;
    }
    this.pos[id] = -1;
  }

  clear(): void {
    for (const L of this.levels) {
      L.cells = null;
      L.count = 0;
    }
    this.live.length = 0;
    this.pos.fill(-1);
    this.at.fill(-1);
    this.ex0 = this.ey0 = Infinity;
    this.ex1 = this.ey1 = -Infinity;
  }

  /** False only when the rectangle misses every stored box, by their common bounds. */
  mayMeet(x0: number, y0: number, x1: number, y1: number): boolean {
    return !(x0 > this.ex1 || this.ex0 > x1 || y0 > this.ey1 || this.ey0 > y1);
  }

  /**
   * Writes to out, from index 0, the ids of the boxes that meet the rectangle
   * (edges touching count), each once and in no particular order; returns
   * how many. A rectangle with a coordinate that is not a number meets nothing.
   */
  search(x0: number, y0: number, x1: number, y1: number, out: number[]): number {
    const mark = this.ranges(x0, y0, x1, y1);
    if (mark < 0) return mark === NONE ? 0 : this.scan(x0, y0, x1, y1, out);
    const lists = this.lists;
    const to = this.gather(this.listsTop);
    let k = 0;
    for (let c = this.listsTop; c < to; c++) {
      const list = lists[c]!;
      for (let i = 0; i < list.length; i++) {
        const id = list[i]!;
        if (this.meets(id, x0, y0, x1, y1) && this.first(id, mark)) out[k++] = id;
      }
    }
    return k;
  }

  /**
   * The last id in the owner's order whose box meets the rectangle and that
   * passes `test`, or -1. `test` is asked from the top down and never about
   * an id below one it passed.
   */
  top(x0: number, y0: number, x1: number, y1: number, test: (id: number) => boolean): number {
    const mark = this.ranges(x0, y0, x1, y1);
    if (mark < 0) return mark === NONE ? -1 : this.scanTop(x0, y0, x1, y1, test);
    const { lists, before } = this;
    const from = this.listsTop;
    const to = (this.listsTop = this.gather(from));
    let best = -1;
    try {
      for (let c = from; c < to; c++) {
        const list = lists[c]!;
        // From the top of the cell down to the first pass, or to the best so far.
        for (let i = list.length - 1; i >= 0; i--) {
          const id = list[i]!;
          if (best >= 0 && !before(best, id)) break;
          if (!this.meets(id, x0, y0, x1, y1) || !this.first(id, mark)) continue;
          if (test(id)) {
            best = id;
            break;
          }
        }
      }
    } finally {
      this.listsTop = from;
    }
    return best;
  }

  /** The lists of the cells in `range` that hold ids, level by level, into `lists` from `n`; where they end. */
  private gather(n: number): number {
    const { levels, range, lists } = this;
    for (let l = 0, r = 0; l < levels.length; l++, r += 4) {
      const L = levels[l]!;
      if (L.count === 0) continue;
      const all = L.cells!;
      const nx = L.nx;
      const ix0 = range[r]!;
      const ix1 = range[r + 2]!;
      const iy1 = range[r + 3]!;
      for (let iy = range[r + 1]!; iy <= iy1; iy++) {
        for (let ix = ix0; ix <= ix1; ix++) {
          const list = all[iy * nx + ix];
          if (list) lists[n++] = list;
        }
      }
    }
    return n;
  }

  /** Whether the box of id meets the rectangle, edges touching. */
  private meets(id: number, x0: number, y0: number, x1: number, y1: number): boolean {
    const b = this.box;
    const j = id * 4;
    return !(b[j]! > x1 || x0 > b[j + 2]! || b[j + 1]! > y1 || y0 > b[j + 3]!);
  }

  /** Whether this search (of `mark`) comes to id for the first time; always so under mark 0. */
  private first(id: number, mark: number): boolean {
    if (mark === 0) return true;
    if (this.seen[id] === mark) return false;
    this.seen[id] = mark;
    return true;
  }

  /**
   * The cell ranges of the rectangle per level into `range`; the mark of
   * this search (0 when no level has more than one cell to read, so no box
   * can be met twice), NONE when nothing can meet it, ALL when reading
   * every box costs less than the cells.
   */
  private ranges(x0: number, y0: number, x1: number, y1: number): number {
    if (!(x0 <= x1 && y0 <= y1)) return NONE;
    if (!(x0 <= this.ex1 && this.ex0 <= x1 && y0 <= this.ey1 && this.ey0 <= y1)) return NONE;
    const { levels, range } = this;
    let cells = 0;
    let many = false;
    for (let l = 0, r = 0; l < levels.length; l++, r += 4) {
      const L = levels[l]!;
      if (L.count === 0) continue;
      const ix0 = this.cellX(L, x0);
      const iy0 = this.cellY(L, y0);
      const ix1 = this.cellX(L, x1);
      const iy1 = this.cellY(L, y1);
      range[r] = ix0;
      range[r + 1] = iy0;
      range[r + 2] = ix1;
      range[r + 3] = iy1;
      const n = (ix1 - ix0 + 1) * (iy1 - iy0 + 1);
      cells += n;
      if (n > 1) many = true;
    }
    if (cells > this.live.length) return ALL;
    if (!many) return 0;
    let mark = (this.mark = (this.mark + 1) >>> 0);
    // After 2^32 searches the marks start over.
    if (mark === 0) {
      this.seen.fill(0);
      mark = this.mark = 1;
    }
    return mark;
  }

  private scan(x0: number, y0: number, x1: number, y1: number, out: number[]): number {
    const live = this.live;
    let k = 0;
    for (let i = 0; i < live.length; i++) {
      const id = live[i]!;
      if (this.meets(id, x0, y0, x1, y1)) out[k++] = id;
    }
    return k;
  }

  private scanTop(x0: number, y0: number, x1: number, y1: number, test: (id: number) => boolean): number {
    const { live, before } = this;
    let best = -1;
    for (let i = 0; i < live.length; i++) {
      const id = live[i]!;
      if (!this.meets(id, x0, y0, x1, y1)) continue;
      if (best >= 0 && !before(best, id)) continue;
      if (test(id)) best = id;
    }
    return best;
  }

  private levelOf(w: number, h: number): number {
    const m = w > h ? w : h;
    const levels = this.levels;
    const top = levels.length - 1;
    for (let l = 0; l < top; l++) if (m <= levels[l]!.size) return l;
    return top;
  }

  // Floor of the offset in cells, clamped to the level: monotonic in v, so
  // that two ranges that meet always share a cell. Infinities clamp too.
  private cellX(L: Level, v: number): number {
    const i = Math.floor((v - this.ox) * L.inv);
    return i < 0 ? 0 : i >= L.nx ? L.nx - 1 : i;
  }

  private cellY(L: Level, v: number): number {
    const i = Math.floor((v - this.oy) * L.inv);
    return i < 0 ? 0 : i >= L.ny ? L.ny - 1 : i;
  }

  /** Into the cells of its range, each in order. */
  private link(id: number): void {
    const at = this.at;
    const a = id * AT;
    const L = this.levels[at[a]!]!;
    const cells = (L.cells ??= newCells(L.nx * L.ny));
    const before = this.before;
    for (let iy = at[a + 2]!; iy <= at[a + 4]!; iy++) {
      for (let ix = at[a + 1]!; ix <= at[a + 3]!; ix++) {
        const c = iy * L.nx + ix;
        const list = cells[c];
        if (!list) {
          cells[c] = [id];
          continue;
        }
        // Mostly a new top: appended.
        const n = list.length;
        if (!before(id, list[n - 1]!)) {
          list.push(id);
          continue;
        }
        // The first place whose id comes after it.
        let lo = 0;
        let hi = n - 1;
        while (lo < hi) {
          const mid = (lo + hi) >>> 1;
          if (before(id, list[mid]!)) hi = mid;
          else lo = mid + 1;
        }
        list.splice(lo, 0, id);
      }
    }
    L.count++;
  }

  /** Out of the cells it is in; its range and its place among the live ids are kept. */
  private unlink(id: number): void {
    const at = this.at;
    const a = id * AT;
    const lv = at[a]!;
    if (lv < 0) return;
    const L = this.levels[lv]!;
    const cells = L.cells!;
    for (let iy = at[a + 2]!; iy <= at[a + 4]!; iy++) {
      for (let ix = at[a + 1]!; ix <= at[a + 3]!; ix++) {
        const c = iy * L.nx + ix;
        const list = cells[c]!;
        const i = list.lastIndexOf(id);
        if (i < 0) continue;
        // The order is kept: removal shifts the ids above it down.
        list.splice(i, 1);
        if (list.length === 0) cells[c] = null;
      }
    }
    L.count--;
  }

  /** Arrays long enough for id. */
  private room(id: number): void {
    if (!(id >= 0 && Number.isInteger(id))) throw new RangeError(`box id ${id}`);
    if (id < this.pos.length) return;
    let cap = Math.max(16, this.pos.length);
    while (cap <= id) cap *= 2;
    const box = new Float64Array(cap * 4);
    box.set(this.box);
    const at = new Int32Array(cap * AT).fill(-1);
    at.set(this.at);
    const seen = new Uint32Array(cap);
    seen.set(this.seen);
    const pos = new Int32Array(cap).fill(-1);
    pos.set(this.pos);
    this.box = box;
    this.at = at;
    this.seen = seen;
    this.pos = pos;
  }
}

const NONE = -1;
const ALL = -2;

function newCells(n: number): (number[] | null)[] {
  // Pushed, not `new Array(n)`: a long array made with holes is slow to read.
  const cells: (number[] | null)[] = [];
  for (let i = 0; i < n; i++) cells.push(null);
  return cells;
}
