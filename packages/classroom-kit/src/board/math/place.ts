// Where a new formula goes: a free place near the centre of the view that
// keeps clear of objects and of the ink of a background image, and the
// pull-back that keeps a growing formula inside the page.

import type { BBox } from '../model/types';
import { BOARD_H, BOARD_W } from '../model/units';

export type PlaceRect = BBox;

/** Free margin around a new formula. */
export const PLACE_GAP = 16;
/** Rings of candidate places around the centre. */
export const PLACE_RINGS = 8;
/** The grid a background image is scanned on for ink (5 units a cell). */
export const INK_GRID_W = 320;
export const INK_GRID_H = 180;
/** A cell darker than this holds ink. */
export const INK_LUMA = 215;
/** Grid rows merged into one band. */
export const INK_BAND = 4;
/** Margin kept when a growing formula is pulled back into the page. */
export const MATH_PAGE_MARGIN = 20;

/** The part of the page shown at a view (top left and zoom), clipped to the page. */
export function viewRectOf(view: { x: number; y: number; zoom: number } | null): PlaceRect {
  if (!view || !(view.zoom > 0)) return { x: 0, y: 0, w: BOARD_W, h: BOARD_H };
  const x = Math.max(0, view.x);
  const y = Math.max(0, view.y);
  return { x, y, w: Math.max(0, Math.min(BOARD_W, view.x + BOARD_W / view.zoom) - x), h: Math.max(0, Math.min(BOARD_H, view.y + BOARD_H / view.zoom) - y) };
}

/** An overlap that matters: wider than nothing and taller than 30 % of the lower box (margins and line spacing do not count). */
export function deepOverlap(a: PlaceRect, b: PlaceRect): boolean {
  const w = Math.min(a.x + a.w, b.x + b.w) - Math.max(a.x, b.x);
  const h = Math.min(a.y + a.h, b.y + b.h) - Math.max(a.y, b.y);
  return w > 0 && h > 0.3 * Math.min(a.h, b.h);
}

const fit = (v: number, lo: number, span: number, size: number): number => Math.max(lo, Math.min(lo + Math.max(0, span - size), v));

interface Step {
  i: number;
  j: number;
}

// The ring order depends only on the steps' ratio; a few sizes repeat while
// one formula is written, so the last orders are kept.
const orders = new Map<string, readonly Step[]>();
const ORDERS_KEPT = 32;

function ringOrder(sx: number, sy: number): readonly Step[] {
  const key = `${sx}:${sy}`;
  const hit = orders.get(key);
  if (hit) return hit;
  const steps: (Step & { d: number })[] = [];
  for (let i = -PLACE_RINGS; i <= PLACE_RINGS; i++)
    for (let j = -PLACE_RINGS; j <= PLACE_RINGS; j++) if (i !== 0 || j !== 0) steps.push({ i, j, d: Math.hypot(i * sx, j * sy) });
  // Equal distances computed along different paths may differ in the last bits.
  const eps = 1e-9 * Math.max(sx, sy);
  steps.sort((a, b) => (Math.abs(a.d - b.d) > eps ? a.d - b.d : b.j !== a.j ? b.j - a.j : b.i - a.i));
  if (orders.size >= ORDERS_KEPT) orders.delete(orders.keys().next().value!);
  orders.set(key, steps);
  return steps;
}

/** Taken rectangles as edges in one flat array: the free test runs over every candidate. */
function edgesOf(taken: readonly PlaceRect[]): Float64Array {
  const e = new Float64Array(taken.length * 4);
  taken.forEach((t, i) => e.set([t.x, t.y, t.x + t.w, t.y + t.h], i * 4));
  return e;
}

/** The box grown by the gap on every side overlaps no taken rectangle (touching counts). */
function free(x: number, y: number, box: { w: number; h: number }, edges: Float64Array): boolean {
  const x0 = x - PLACE_GAP;
  const y0 = y - PLACE_GAP;
  const x1 = x + box.w + PLACE_GAP;
  const y1 = y + box.h + PLACE_GAP;
  for (let i = 0; i < edges.length; i += 4) {
    if (x0 <= edges[i + 2]! && edges[i]! <= x1 && y0 <= edges[i + 3]! && edges[i + 1]! <= y1) return false;
  }
  return true;
}

/**
 * The top left corner of a free place for a box around a centre, inside the
 * view: the centred place when free, else the nearest free candidate of
 * the rings (lower on the page, then to the right, on equal distance),
 * else the centred place anyway.
 */
export function placeFormula(
  box: { w: number; h: number },
  centre: { x: number; y: number },
  view: PlaceRect,
  taken: readonly PlaceRect[],
  snap = 0,
): { x: number; y: number } {
  const grid = (v: number) => (snap > 0 ? Math.round(v / snap) * snap : v);
  const at = (x: number, y: number) => ({ x: grid(fit(x, view.x, view.w, box.w)), y: grid(fit(y, view.y, view.h, box.h)) });
  const base = at(centre.x - box.w / 2, centre.y - box.h / 2);
  const edges = edgesOf(taken);
  if (free(base.x, base.y, box, edges)) return base;
  const sx = Math.max(PLACE_GAP, (box.w + PLACE_GAP) / 2);
  const sy = Math.max(PLACE_GAP, (box.h + PLACE_GAP) / 2);
  for (const s of ringOrder(sx, sy)) {
    const p = at(base.x + s.i * sx, base.y + s.j * sy);
    if (free(p.x, p.y, box, edges)) return p;
  }
  return base;
}

/**
 * Boxes of ink of an image drawn on a grid (RGBA): per band of rows, each
 * run of columns where some cell is darker than the threshold, with
 * transparency counting as white.
 */
export function inkRects(data: ArrayLike<number>, gw: number, gh: number, bw: number, bh: number): PlaceRect[] {
  const out: PlaceRect[] = [];
  const cw = bw / gw;
  const ch = bh / gh;
  const limit = 255 - INK_LUMA;
  for (let top = 0; top < gh; top += INK_BAND) {
    const rows = Math.min(INK_BAND, gh - top);
    let start = -1;
    for (let c = 0; c <= gw; c++) {
      let ink = false;
      for (let r = top; c < gw && r < top + rows && !ink; r++) {
        const k = (r * gw + c) * 4;
        const luma = 0.299 * data[k]! + 0.587 * data[k + 1]! + 0.114 * data[k + 2]!;
        // 255 − a·(255 − luma) < 215, a = alpha / 255.
        ink = (data[k + 3]! / 255) * (255 - luma) > limit;
      }
      if (ink && start < 0) start = c;
      else if (!ink && start >= 0) {
        out.push({ x: start * cw, y: top * ch, w: (c - start) * cw, h: rows * ch });
        start = -1;
      }
    }
  }
  return out;
}

/** One axis of a growing formula pulled back into the page; a formula larger than the page keeps its place. */
export function keepAxisInPage(pos: number, size: number, limit: number): number {
  if (size > 0 && size <= limit && pos + size > limit) return Math.max(0, limit - MATH_PAGE_MARGIN - size);
  if (pos < 0) return Math.min(MATH_PAGE_MARGIN, Math.max(0, limit - size));
  return pos;
}
