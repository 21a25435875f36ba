// A spatial index of axis-aligned boxes under small integer ids: a stack of
// uniform grids whose cells double in size from one level to the next. A box,
// grown by the area's reach, lives on the finest level whose cells are at
// least half as large as it is, in every cell it meets there (3 × 3 at most,
// unless clamped at the area's edges), so that a point is looked up in one
// cell per level and a moved box touches a handful of cells: no rebuild and
// no rebalancing, whatever the order of the edits. A rectangle within the
// reach of a point (a press with its tolerance) is answered from the cell of
// that point alone on each level: no box can be met twice. Counts of listed
// boxes per cell of one level tell a press on an empty part of the board
// at once. The cells cover a
// fixed area; boxes beyond it are kept in its edge cells, still found, only
// less narrowly.
//
// Each cell lists its ids in the order the owner gives (for the board, z
// order), so that the highest box under a point that passes a test is found
// by walking each cell from its top and stopping at the first pass, or at
// the first id below the best so far: a press looks at a few boxes, however
// many lie under it. The owner's order is asked only when an id is stored
// or moved in it; each stored id then gets a rank, a number rising with that
// order, and the cells and searches compare ranks.

export interface GridArea {
  x: number;
  y: number;
  w: number;
  h: number;
  /** Side of the finest cells. */
  cell: number;
  /**
   * How far from its box a box is still listed: a rectangle less than
   * twice as wide and high is read from one cell per level. 0 by default.
   */
  reach?: number;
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
  private readonly ow: number;
  private readonly oh: number;
  private readonly reach: number;
  /** Widest rectangle read from one cell per level, kept below twice the reach for rounding. */
  private readonly pointSpan: number;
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
  /** Stored ids in the owner's order, and per id a rank that rises along it. */
  private readonly order: number[] = [];
  private rank = new Float64Array(0);
  // Union of the boxes stored since the last clear: a search outside it ends at once.
  private ex0 = Infinity;
  private ey0 = Infinity;
  private ex1 = -Infinity;
  private ey1 = -Infinity;
  /**
   * Per cell of one level (OCC_LEVEL), how many boxes are listed in cells
   * of any level that overlap it: a press where it is 0 meets no box, known
   * from one number.
   */
  private readonly occLevel: number;
  private readonly occ: Int32Array;
  /** Levels that hold ids; for a press, of each one its cells and its 1 / size, columns and rows. */
  private readonly active: number[] = [];
  private readonly activeCells: (number[] | null)[][] = [];
  private activeDims = new Float64Array(0);
  /** Set by `collect`. */
  private many = false;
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
    this.ow = area.w;
    this.oh = area.h;
    const reach = area.reach ?? 0;
    this.reach = reach > 0 && reach < Infinity ? reach : 0;
    this.pointSpan = this.reach > 0 ? 2 * this.reach - 1e-6 : 0;
    const cell = area.cell > 0 ? area.cell : 1;
    const span = Math.max(area.w, area.h, cell);
    // Each level's 1 / size is the finest one's over a power of 2: scaling
    // by it is exact, so that a point's cell on a level is its finest cell
    // shifted right by the level, whatever the cell size.
    const inv0 = 1 / cell;
    for (let size = cell, l = 0; ; size *= 2, l++) {
      const nx = Math.max(1, Math.ceil(area.w / size));
      const ny = Math.max(1, Math.ceil(area.h / size));
      this.levels.push({ size, inv: inv0 * 2 ** -l, nx, ny, cells: null, count: 0 });
      if (size >= span) break;
    }
    this.occLevel = Math.min(OCC_LEVEL, this.levels.length - 1);
    const O = this.levels[this.occLevel]!;
    this.occ = new Int32Array(O.nx * O.ny);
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
    const fresh = this.pos[id] === -1;
    const m = this.reach;
    const lv = this.levelOf(x1 - x0 + 2 * m, y1 - y0 + 2 * m);
    const L = this.levels[lv]!;
    const ix0 = this.cellX(L, x0 - m);
    const iy0 = this.cellY(L, y0 - m);
    const ix1 = this.cellX(L, x1 + m);
    const iy1 = this.cellY(L, y1 + m);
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
    if (at[a] === lv) {
      this.shift(id, ix0, iy0, ix1, iy1);
      return;
    }
    this.unlink(id);
    at[a] = lv;
    at[a + 1] = ix0;
    at[a + 2] = iy0;
    at[a + 3] = ix1;
    at[a + 4] = iy1;
    if (fresh) {
      this.place(id);
      this.pos[id] = this.live.length;
      this.live.push(id);
    }
    this.link(id);
  }

  /** The order of id changed: its place in its cells is found again. */
  reorder(id: number): void {
    if (id < 0 || id >= this.pos.length || this.pos[id] === -1) return;
    this.unlink(id);
    this.unplace(id);
    this.place(id);
    this.link(id);
  }

  /** Takes the box under id off; nothing when there is none. */
  delete(id: number): void {
    if (id < 0 || id >= this.pos.length || this.pos[id] === -1) return;
    this.unlink(id);
    this.unplace(id);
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
    this.active.length = 0;
    this.activeChanged();
    this.occ.fill(0);
    this.live.length = 0;
    this.order.length = 0;
    this.pos.fill(-1);
    this.at.fill(-1);
    this.ex0 = this.ey0 = Infinity;
    this.ex1 = this.ey1 = -Infinity;
  }

  /** False only when the rectangle misses every stored box, by their common bounds. */
  mayMeet(x0: number, y0: number, x1: number, y1: number): boolean {
    if (x0 > this.ex1 || this.ex0 > x1 || y0 > this.ey1 || this.ey0 > y1) return false;
    const cx = (x0 + x1) / 2 - this.ox;
    const cy = (y0 + y1) / 2 - this.oy;
    // Within the reach of a point in the area: a box it meets is listed in
    // the point's cell on its level, which is counted in the point's cell here.
    if (!(x1 - x0 <= this.pointSpan && y1 - y0 <= this.pointSpan && cx >= 0 && cx < this.ow && cy >= 0 && cy < this.oh)) return true;
    const O = this.levels[this.occLevel]!;
    const fx = cx * O.inv;
    const fy = cy * O.inv;
    return this.occ[(fy < O.ny ? fy | 0 : O.ny - 1) * O.nx + (fx < O.nx ? fx | 0 : O.nx - 1)] !== 0;
  }

  /**
   * Writes to out, from index 0, the ids of the boxes that meet the rectangle
   * (edges touching count), each once and in no particular order; returns
   * how many. A rectangle with a coordinate that is not a number meets nothing.
   */
  search(x0: number, y0: number, x1: number, y1: number, out: number[]): number {
    const to = this.collect(x0, y0, x1, y1, this.listsTop);
    if (to < 0) return to === NONE ? 0 : this.scan(x0, y0, x1, y1, out);
    const mark = this.many ? this.nextMark() : 0;
    const lists = this.lists;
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
    const from = this.listsTop;
    const to = this.collect(x0, y0, x1, y1, from);
    if (to < 0) return to === NONE ? -1 : this.scanTop(x0, y0, x1, y1, test);
    // No cell there holds a box: a press in an empty part of the board.
    if (to === from) return -1;
    const mark = this.many ? this.nextMark() : 0;
    const { lists, rank } = this;
    // A search from inside `test` gathers its lists above these.
    this.listsTop = to;
    let best = -1;
    let bestRank = -Infinity;
    try {
      for (let c = from; c < to; c++) {
        const list = lists[c]!;
        // From the top of the cell down to the first pass, or to the best so far.
        for (let i = list.length - 1; i >= 0; i--) {
          const id = list[i]!;
          const r = rank[id]!;
          if (r <= bestRank) break;
          if (!this.meets(id, x0, y0, x1, y1) || !this.first(id, mark)) continue;
          if (test(id)) {
            best = id;
            bestRank = r;
            break;
          }
        }
      }
    } finally {
      this.listsTop = from;
    }
    return best;
  }

  /**
   * Into `lists` from `n`, the lists of the cells the rectangle meets on
   * every level that holds ids; where they end. NONE when nothing can meet
   * it, ALL when reading every box costs less than the cells. After it,
   * `many` tells whether some level had more than one cell to read, so that
   * a box may be met twice. Small, so that a press is answered without
   * passing its numbers on through calls (each would box them).
   */
  private collect(x0: number, y0: number, x1: number, y1: number, n: number): number {
    if (!(x0 <= x1 && y0 <= y1)) return NONE;
    if (!(x0 <= this.ex1 && this.ex0 <= x1 && y0 <= this.ey1 && this.ey0 <= y1)) return NONE;
    const cx = (x0 + x1) / 2 - this.ox;
    const cy = (y0 + y1) / 2 - this.oy;
    // Within the reach of its centre, which lies in the area: every box it
    // meets is listed in the centre's cell, and each box is on one level.
    if (!(x1 - x0 <= this.pointSpan && y1 - y0 <= this.pointSpan && cx >= 0 && cx < this.ow && cy >= 0 && cy < this.oh)) return this.collectRange(x0, y0, x1, y1, n);
    const { activeCells, activeDims: dims, lists } = this;
    for (let a = 0, d = 0; a < activeCells.length; a++, d += 3) {
      const inv = dims[d]!;
      const nx = dims[d + 1]!;
      const ny = dims[d + 2]!;
      const fx = cx * inv;
      const fy = cy * inv;
      const list = activeCells[a]![(fy < ny ? fy | 0 : ny - 1) * nx + (fx < nx ? fx | 0 : nx - 1)];
      if (list) lists[n++] = list;
    }
    this.many = false;
    return n;
  }

  /** `collect` for a rectangle read from every cell it meets on each level. */
  private collectRange(x0: number, y0: number, x1: number, y1: number, n: number): number {
    const { levels, active, lists } = this;
    const limit = this.live.length;
    // The same offsets as cellX and cellY take.
    const ax = x0 - this.ox;
    const ay = y0 - this.oy;
    const bx = x1 - this.ox;
    const by = y1 - this.oy;
    let cells = 0;
    let many = false;
    for (let a = 0; a < active.length; a++) {
      const L = levels[active[a]!]!;
      const { inv, nx } = L;
      const mx = nx - 1;
      const my = L.ny - 1;
      const ix0 = clamped(ax * inv, mx);
      const iy0 = clamped(ay * inv, my);
      const ix1 = clamped(bx * inv, mx);
      const iy1 = clamped(by * inv, my);
      const all = L.cells!;
      // Mostly one cell: a press is small beside the cells.
      if (ix0 === ix1 && iy0 === iy1) {
        cells++;
        const list = all[iy0 * nx + ix0];
        if (list) lists[n++] = list;
        continue;
      }
      many = true;
      cells += (ix1 - ix0 + 1) * (iy1 - iy0 + 1);
      if (cells > limit) return ALL;
      for (let iy = iy0; iy <= iy1; iy++) {
        for (let ix = ix0; ix <= ix1; ix++) {
          const list = all[iy * nx + ix];
          if (list) lists[n++] = list;
        }
      }
    }
    if (cells > limit) return ALL;
    this.many = many;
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

  /** A mark no box holds yet. */
  private nextMark(): number {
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
    const { live, rank } = this;
    let best = -1;
    let bestRank = -Infinity;
    for (let i = 0; i < live.length; i++) {
      const id = live[i]!;
      if (!this.meets(id, x0, y0, x1, y1)) continue;
      const r = rank[id]!;
      if (r <= bestRank) continue;
      if (test(id)) {
        best = id;
        bestRank = r;
      }
    }
    return best;
  }

  private levelOf(w: number, h: number): number {
    const m = w > h ? w : h;
    const levels = this.levels;
    const top = levels.length - 1;
    for (let l = 0; l < top; l++) if (m <= 2 * levels[l]!.size) return l;
    return top;
  }

  // Floor of the offset in cells, clamped to the level: monotonic in v, so
  // that two ranges that meet always share a cell. Infinities clamp too.
  private cellX(L: Level, v: number): number {
    return clamped((v - this.ox) * L.inv, L.nx - 1);
  }

  private cellY(L: Level, v: number): number {
    return clamped((v - this.oy) * L.inv, L.ny - 1);
  }

  /** Into the cells of its range, each in order. */
  private link(id: number): void {
    const at = this.at;
    const a = id * AT;
    const lv = at[a]!;
    const L = this.levels[lv]!;
    const cells = (L.cells ??= newCells(L.nx * L.ny));
    this.occupy(id, 1);
    const rank = this.rank;
    const r = rank[id]!;
    for (let iy = at[a + 2]!; iy <= at[a + 4]!; iy++) {
      for (let ix = at[a + 1]!; ix <= at[a + 3]!; ix++) enter(cells, iy * L.nx + ix, id, r, rank);
    }
    if (L.count++ === 0) {
      this.active.push(lv);
      this.activeChanged();
    }
  }

  /**
   * From its cells to the range given on the same level: only the lists of
   * the cells it leaves and of those it enters change (a small move mostly
   * crosses one row or column of cells).
   */
  private shift(id: number, ix0: number, iy0: number, ix1: number, iy1: number): void {
    const at = this.at;
    const a = id * AT;
    const L = this.levels[at[a]!]!;
    const cells = L.cells!;
    const { rank } = this;
    const r = rank[id]!;
    const ox0 = at[a + 1]!;
    const oy0 = at[a + 2]!;
    const ox1 = at[a + 3]!;
    const oy1 = at[a + 4]!;
    this.occupy(id, -1);
    for (let iy = oy0; iy <= oy1; iy++) {
      for (let ix = ox0; ix <= ox1; ix++) if (ix < ix0 || ix > ix1 || iy < iy0 || iy > iy1) leave(cells, iy * L.nx + ix, id, r, rank);
    }
    at[a + 1] = ix0;
    at[a + 2] = iy0;
    at[a + 3] = ix1;
    at[a + 4] = iy1;
    for (let iy = iy0; iy <= iy1; iy++) {
      for (let ix = ix0; ix <= ix1; ix++) if (ix < ox0 || ix > ox1 || iy < oy0 || iy > oy1) enter(cells, iy * L.nx + ix, id, r, rank);
    }
    this.occupy(id, 1);
  }

  /** Adds d to the counts of the cells of OCC_LEVEL that the cells id is listed in overlap. */
  private occupy(id: number, d: number): void {
    const at = this.at;
    const a = id * AT;
    const lv = at[a]!;
    const L = this.levels[lv]!;
    const O = this.levels[this.occLevel]!;
    const k = this.occLevel;
    const x0 = firstUnder(at[a + 1]!, lv, k);
    const y0 = firstUnder(at[a + 2]!, lv, k);
    const x1 = lastUnder(at[a + 3]!, lv, k, L.nx, O.nx);
    const y1 = lastUnder(at[a + 4]!, lv, k, L.ny, O.ny);
    const occ = this.occ;
    for (let y = y0; y <= y1; y++) for (let x = x0, i = y * O.nx + x0; x <= x1; x++, i++) occ[i]! += d;
  }

  private activeChanged(): void {
    const { active, levels, activeCells } = this;
    activeCells.length = 0;
    const dims = (this.activeDims = new Float64Array(active.length * 3));
    active.forEach((l, a) => {
      const L = levels[l]!;
      activeCells.push(L.cells!);
      dims[a * 3] = L.inv;
      dims[a * 3 + 1] = L.nx;
      dims[a * 3 + 2] = L.ny;
    });
  }

  /** Into the owner's order, with a rank between those of its neighbours there. */
  private place(id: number): void {
    const { order, rank, before } = this;
    const n = order.length;
    // Mostly a new top.
    if (n === 0 || before(order[n - 1]!, id)) {
      rank[id] = n === 0 ? 0 : rank[order[n - 1]!]! + 1;
      order.push(id);
      return;
    }
    let lo = 0;
    let hi = n - 1;
    while (lo < hi) {
      const mid = (lo + hi) >>> 1;
      if (before(id, order[mid]!)) hi = mid;
      else lo = mid + 1;
    }
    const above = rank[order[lo]!]!;
    const below = lo === 0 ? above - 2 : rank[order[lo - 1]!]!;
    const r = (below + above) / 2;
    order.splice(lo, 0, id);
    if (below < r && r < above) {
      rank[id] = r;
      return;
    }
    // No number left between the two: every rank afresh, in the same order,
    // so that no cell's list needs sorting again.
    for (let i = 0; i < order.length; i++) rank[order[i]!] = i;
  }

  /** Out of the owner's order, found by its rank. */
  private unplace(id: number): void {
    const { order, rank } = this;
    const r = rank[id]!;
    let lo = 0;
    let hi = order.length - 1;
    while (lo < hi) {
      const mid = (lo + hi) >>> 1;
      if (rank[order[mid]!]! < r) lo = mid + 1;
      else hi = mid;
    }
    if (order[lo] !== id) return;
    if (lo === order.length - 1) order.pop();
    else order.splice(lo, 1);
  }

  /** Out of the cells it is in; its range and its place among the live ids are kept. */
  private unlink(id: number): void {
    const at = this.at;
    const a = id * AT;
    const lv = at[a]!;
    if (lv < 0) return;
    const L = this.levels[lv]!;
    const cells = L.cells!;
    this.occupy(id, -1);
    const rank = this.rank;
    const r = rank[id]!;
    for (let iy = at[a + 2]!; iy <= at[a + 4]!; iy++) {
      for (let ix = at[a + 1]!; ix <= at[a + 3]!; ix++) leave(cells, iy * L.nx + ix, id, r, rank);
    }
    if (--L.count === 0) {
      this.active.splice(this.active.indexOf(lv), 1);
      this.activeChanged();
    }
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
    const rank = new Float64Array(cap);
    rank.set(this.rank);
    this.rank = rank;
    this.box = box;
    this.at = at;
    this.seen = seen;
    this.pos = pos;
  }
}

/** Floor of f clamped to 0 … max; below 0 and beyond max no floor is taken, so truncating is the floor. */
function clamped(f: number, max: number): number {
  return f < 0 ? 0 : f >= max + 1 ? max : f | 0;
}

// The level of the counts of listed boxes: cells of 4 × 4 finest ones.
const OCC_LEVEL = 2;

// Column (or row) c of level l as columns of level k: the first and the
// last under it. An edge cell takes in what is clamped into it, up to the
// edge (n: columns of level l, m: of level k).
function firstUnder(c: number, l: number, k: number): number {
  return l >= k ? c << (l - k) : c >> (k - l);
}

function lastUnder(c: number, l: number, k: number, n: number, m: number): number {
  if (c === n - 1) return m - 1;
  return Math.min(m - 1, l >= k ? ((c + 1) << (l - k)) - 1 : c >> (k - l));
}

const NONE = -1;
const ALL = -2;

/** Into the list of cell c at its place by rank r. */
function enter(cells: (number[] | null)[], c: number, id: number, r: number, rank: Float64Array): void {
  const list = cells[c];
  if (!list) {
    cells[c] = [id];
    return;
  }
  // Mostly a new top: appended.
  const n = list.length;
  if (r > rank[list[n - 1]!]!) {
    list.push(id);
    return;
  }
  // The first place whose id comes after it.
  let lo = 0;
  let hi = n - 1;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (r < rank[list[mid]!]!) hi = mid;
    else lo = mid + 1;
  }
  list.splice(lo, 0, id);
}

/** Out of the list of cell c, found by its rank r: an old id lies far from the top of a long list. */
function leave(cells: (number[] | null)[], c: number, id: number, r: number, rank: Float64Array): void {
  const list = cells[c]!;
  let i = 0;
  let hi = list.length - 1;
  while (i < hi) {
    const mid = (i + hi) >>> 1;
    if (rank[list[mid]!]! < r) i = mid + 1;
    else hi = mid;
  }
  if (list[i] !== id) return;
  // The order is kept: removal shifts the ids above it down.
  list.splice(i, 1);
  if (list.length === 0) cells[c] = null;
}

function newCells(n: number): (number[] | null)[] {
  // Pushed, not `new Array(n)`: a long array made with holes is slow to read.
  const cells: (number[] | null)[] = [];
  for (let i = 0; i < n; i++) cells.push(null);
  return cells;
}
