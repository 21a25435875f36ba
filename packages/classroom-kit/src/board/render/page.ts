// A whole page or one rectangle of it: background first, then the objects
// in z order, leaving out skipped ones and, when an area is given, those
// outside it.

import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { bounds, overlap, type Rect } from '../model/geometry';
import { isChalk } from '../model/background';
import { writesOf, type BObject, type PageState } from '../model/types';
import { BOARD_H, BOARD_W } from '../model/units';
import { ordered } from '../model/zkey';
import { defaultPageColors, drawBackgroundImage, paintBackground, type PageColors } from './background';
import type { DrawContext } from './context';
import { drawObjects } from './objects';

export interface PageOptions {
  /** Dot colour; empty for none. */
  grid?: string;
  colors?: PageColors;
  skip?: ReadonlySet<string>;
  /** Board units; objects whose bounds miss it are left out. */
  area?: Rect;
  /** False: no background at all, for ink over something else (a shared screen, a held underlay). */
  background?: boolean;
}

let fallbackColors: PageColors | null = null;
const colorsOf = (o: PageOptions): PageColors => {
  const base = o.colors ?? (fallbackColors ??= defaultPageColors());
  return o.grid === undefined ? base : { ...base, grid: o.grid };
};

/** The context for a page: a chalkboard swaps in the chalk palette and stops multiplying highlights. */
export function pageContext(dc: DrawContext, page: PageState | null | undefined): DrawContext {
  const chalk = !!page?.background && isChalk(page.background);
  return { ...dc, chalk, palette: chalk && dc.chalkPalette ? dc.chalkPalette : dc.palette };
}

/** An assigned page image by its image key; the loading frame until it is here. */
export function drawBackground(dc: DrawContext, key: string): void {
  drawBackgroundImage(dc, dc.images(key) ?? null);
}

/** The background of a page: its assigned image (key `page.bg`) or its pattern. */
export function drawPageBackground(dc: DrawContext, page: PageState | null | undefined, options: PageOptions = {}): void {
  const key = page?.bg;
  paintBackground(dc, page?.background, colorsOf(options), key ? dc.images(key) : null, !!key);
}

// The z order of a page, kept until its objects are written again: a
// repaint of thousands of strokes would otherwise sort them every frame.
const orders = new WeakMap<Map<string, BObject>, { writes: number; list: BObject[] }>();

function zOrder(page: PageState): readonly BObject[] {
  const writes = writesOf(page.objects);
  if (writes < 0) return ordered(page);
  const hit = orders.get(page.objects);
  if (hit && hit.writes === writes) return hit.list;
  const list = ordered(page);
  orders.set(page.objects, { writes, list });
  return list;
}

// Bounds per object, while its props stay the same. Text is measured each
// time: its box grows when the formula module lays its formulas out.
const boxes = new WeakMap<BObject, { props: BObject['props']; rect: Rect }>();

function boundsOf(o: BObject): Rect {
  if (o.type === ObjectType.TEXT) return bounds(o);
  const hit = boxes.get(o);
  if (hit && hit.props === o.props) return hit.rect;
  const rect = bounds(o);
  boxes.set(o, { props: o.props, rect });
  return rect;
}

const wanted = (o: BObject, skip: ReadonlySet<string> | undefined, area: Rect | undefined): boolean =>
  !skip?.has(o.id) && (!area || overlap(boundsOf(o), area));

/** Paints objects in order. (One path per stroke: one big path of many strokes fills far slower.) */
export function paintObjects(dc: DrawContext, objects: Iterable<BObject>): void {
  drawObjects(dc, objects);
}

export function drawPage(dc0: DrawContext, page: PageState | null | undefined, options: PageOptions = {}): void {
  const dc = pageContext(dc0, page);
  dc.ctx.clearRect(0, 0, BOARD_W * dc.scale, BOARD_H * dc.scale);
  if (options.background !== false) drawPageBackground(dc, page, options);
  if (!page) return;
  const skip = options.skip;
  const area = options.area;
  paintObjects(dc, skip?.size || area ? zOrder(page).filter((o) => wanted(o, skip, area)) : zOrder(page));
}

/** Repaints one rectangle (board units), widened to whole canvas pixels and clipped to it. */
export function drawRegion(dc0: DrawContext, page: PageState, rect: Rect, options: PageOptions = {}): void {
  const dc = pageContext(dc0, page);
  const s = dc.scale;
  const x0 = Math.floor(rect.x * s);
  const y0 = Math.floor(rect.y * s);
  const x1 = Math.ceil((rect.x + rect.w) * s);
  const y1 = Math.ceil((rect.y + rect.h) * s);
  const wide: Rect = { x: x0 / s, y: y0 / s, w: (x1 - x0) / s, h: (y1 - y0) / s };
  const c = dc.ctx;
  c.save();
  c.beginPath();
  c.rect(x0, y0, x1 - x0, y1 - y0);
  c.clip();
  c.clearRect(x0, y0, x1 - x0, y1 - y0);
  if (options.background !== false) drawPageBackground(dc, page, options);
  paintObjects(dc, zOrder(page).filter((o) => wanted(o, options.skip, wide)));
  c.restore();
}
