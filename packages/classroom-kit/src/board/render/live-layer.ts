// The live layer of a board canvas, in its fixed order: others' live
// strokes, the own stroke, previews, highlighted objects, tags and cursors,
// lasers, spotlights, pointers, drafts, the dragged selection, and last the
// chrome in screen pixels.

import type { Rect } from '../model/geometry';
import type { BObject } from '../model/types';
import type { View } from '../viewcache/cache';
import { setView } from '../viewcache/cache';
import { drawGuides, drawMarquee, drawSelection, drawVertexDots, type ScreenPoint, type SelectionChrome } from './chrome';
import { UNSAVED_ALPHA } from './constants';
import type { DrawContext } from './context';
import { clearBox, strokeBox, type Drawn } from './live-clear';
import { drawAuthorTag, drawHighlighted, drawLaser, drawNameTag, drawPointerDot, drawSpotlight, typingLabel, type LaserTrail, type Spot } from './markers';
import { drawObject, type Drawable } from './objects';

export interface LiveItems {
  others: readonly { stroke: Drawable; opacity: number; unsaved: boolean }[];
  own: Drawable | null;
  vertexPreview: Drawable | null;
  highlighted: readonly BObject[];
  authorTags: readonly { x: number; y: number; name: string; opacity: number }[];
  cursors: readonly { x: number; y: number; name: string }[];
  lasers: readonly LaserTrail[];
  spots: readonly Spot[];
  pointers: readonly { x: number; y: number; name?: string }[];
  drafts: readonly { text: Drawable; name: string | null; ended: boolean }[];
  /** Objects dragged with their 2 × 3 matrix (a, b, c, d, e, f in board units). */
  drag: { objects: readonly Drawable[]; matrix: readonly [number, number, number, number, number, number] } | null;
  now: number;
  // Chrome, canvas px.
  guides?: { xs: readonly number[]; ys: readonly number[] };
  selection?: SelectionChrome;
  vertexDots?: readonly ScreenPoint[];
  marquee?: { x: number; y: number; w: number; h: number };
  shapeGuide?: (c: CanvasRenderingContext2D) => void;
}

export interface LiveColors {
  primary: string;
  accent: string;
}

export interface LiveFrame {
  view: View;
  dpr: number;
  /** Device px per CSS px of the canvas. */
  d: number;
  width: number;
  height: number;
  reducedMotion: boolean;
}

/** The visible board area of a view. */
export const visibleArea = (v: View): Rect => ({ x: v.x, y: v.y, w: 1600 / v.zoom, h: 900 / v.zoom });

// Where the last paint of each layer drew.
const drawnLast = new WeakMap<object, Drawn>();

/** Whether the paint draws the own stroke at most (no chrome, no markers, no other object). */
function ownAtMost(items: LiveItems): boolean {
  return (
    items.others.length === 0 &&
    !items.vertexPreview &&
    items.highlighted.length === 0 &&
    items.authorTags.length === 0 &&
    items.cursors.length === 0 &&
    items.lasers.length === 0 &&
    items.spots.length === 0 &&
    items.pointers.length === 0 &&
    items.drafts.length === 0 &&
    !items.drag &&
    !items.guides &&
    !items.selection &&
    !items.vertexDots &&
    !items.marquee &&
    !items.shapeGuide
  );
}

/** Where this paint will draw. */
function drawnBy(dc: DrawContext, items: LiveItems, f: LiveFrame, gpuStrokes: boolean): Drawn {
  if (gpuStrokes || !ownAtMost(items)) return null;
  return items.own ? strokeBox(items.own, f.view, dc.scale) : 'nothing';
}

export function paintLiveLayer(dc: DrawContext, items: LiveItems, colors: LiveColors, f: LiveFrame, gpuStrokes = false): void {
  const c = dc.ctx;
  const drawn = drawnBy(dc, items, f, gpuStrokes);
  const box = clearBox(drawnLast.get(c) ?? null, drawn, f.width, f.height);
  drawnLast.set(c, drawn);
  c.save();
  c.setTransform(1, 0, 0, 1, 0, 0);
  if (box) {
    if (box.x1 > box.x0 && box.y1 > box.y0) c.clearRect(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
  } else c.clearRect(0, 0, f.width, f.height);
  c.restore();
  const live = { ...dc, live: true };
  c.save();
  setView(c, f.view, dc.scale);
  const area = visibleArea(f.view);
  // With the GPU drawing, it draws the strokes and the drag; the markers stay here.
  if (!gpuStrokes) {
    for (const o of items.others) {
      c.save();
      c.globalAlpha = o.opacity * (o.unsaved ? UNSAVED_ALPHA : 1);
      drawObject(live, o.stroke);
      c.restore();
    }
    if (items.own) drawObject(live, items.own);
    if (items.vertexPreview) drawObject(dc, items.vertexPreview);
  }
  drawHighlighted(dc, items.highlighted, colors.primary);
  for (const t of items.authorTags) drawAuthorTag(dc, t.x, t.y, t.name, t.opacity, f.dpr, area);
  for (const k of items.cursors) drawNameTag(dc, k.x, k.y, k.name, colors.primary, f.dpr, area);
  for (const l of items.lasers) drawLaser(dc, l, items.now, f.dpr, area);
  for (const s of items.spots) drawSpotlight(dc, s, items.now, colors.accent, f.dpr, f.reducedMotion);
  for (const p of items.pointers) drawPointerDot(dc, p.x, p.y, colors.primary, p.name, f.dpr, area);
  for (const dr of items.drafts) {
    drawObject(dc, dr.text);
    const a = dr.text.props.points;
    if (!dr.ended && a.length >= 2) drawNameTag(dc, a[0]!, a[1]! - 16, typingLabel(dr.name), dc.palette.gray, f.dpr, area);
  }
  if (items.drag && !gpuStrokes) {
    const [a, b, cc, d, e, ff] = items.drag.matrix;
    c.transform(a, b, cc, d, e * dc.scale, ff * dc.scale);
    for (const o of items.drag.objects) drawObject(dc, o);
  }
  c.restore();
  items.shapeGuide?.(c);
  if (items.guides) drawGuides(c, items.guides, f.width, f.height, colors.primary);
  if (items.selection) drawSelection(c, items.selection, f.d, colors.primary);
  if (items.vertexDots) drawVertexDots(c, items.vertexDots, f.d, colors.primary);
  if (items.marquee) drawMarquee(c, items.marquee, colors.primary);
}
