// Painting one object or live stroke on a 2D canvas, by its type.

import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { cdegToRad } from '../model/geometry';
import { currentMathMeasure, lineBaselines, textLines } from '../model/layout';
import { hasMathRun, textFont } from '../model/runs';
import type { BBox, BObject } from '../model/types';
import { missingImageTile } from '../missing-image/tile';
import { hasInkShape, inkShapeOf, prefetchInkShapes } from '../pen/front';
import { fillBrush2, liveInkShape } from './brush';
import { inkOf } from './colors';
import { DASH_OFF, DASH_ON, DEFAULT_FONT, HIGHLIGHT_ALPHA, HIGHLIGHT_PX, PLACEHOLDER_LABEL_WEIGHT, TRACE_ALPHA } from './constants';
import type { DrawContext } from './context';
import { pageMathPainter } from './math-hook';
import { fillPenV1 } from './pen';

export type Drawable = Pick<BObject, 'type' | 'props'> & { id?: string };

const DASHED = new Set<ObjectType>([ObjectType.LINE, ObjectType.ARROW, ObjectType.RECT, ObjectType.ELLIPSE, ObjectType.POLYGON]);

function normBox(b: BBox): BBox {
  return { x: Math.min(b.x, b.x + b.w), y: Math.min(b.y, b.y + b.h), w: Math.abs(b.w), h: Math.abs(b.h) };
}

/** A shape's box, or while being drawn the box its two points span. */
function boxOf(o: Drawable): BBox | null {
  if (o.props.box) return normBox(o.props.box);
  const p = o.props.points;
  if (p.length < 4) return null;
  return normBox({ x: p[0]!, y: p[1]!, w: p[2]! - p[0]!, h: p[3]! - p[1]! });
}

/** A polyline through flat points; a single point draws a tiny segment so the round cap shows a dot. */
function polyline(c: CanvasRenderingContext2D, pts: ArrayLike<number>, s: number, upTo = pts.length): void {
  const n = Math.floor(Math.min(upTo, pts.length) / 2);
  if (n === 0) return;
  c.beginPath();
  c.moveTo(pts[0]! * s, pts[1]! * s);
  if (n === 1) c.lineTo(pts[0]! * s + 0.01, pts[1]! * s);
  for (let i = 1; i < n; i++) c.lineTo(pts[2 * i]! * s, pts[2 * i + 1]! * s);
  c.stroke();
}

function rotateAbout(c: CanvasRenderingContext2D, cx: number, cy: number, cdeg: number | undefined): void {
  if (!cdeg) return;
  c.translate(cx, cy);
  c.rotate(cdegToRad(cdeg));
  c.translate(-cx, -cy);
}

const isBrush2 = (o: Drawable): boolean => o.type === ObjectType.STROKE && o.props.brush === 2;

/** The props of the brush-2 strokes of list from index i on. */
function* brush2From(list: readonly Drawable[], i: number): Iterable<Drawable['props']> {
  for (let k = i; k < list.length; k++) if (isBrush2(list[k]!)) yield list[k]!.props;
}

/**
 * Paints objects one after another inside one saved state. A plain pen
 * stroke only sets its fill, so it skips the save and restore of its own
 * (thousands of them are most of a repaint). At the first brush-2 stroke
 * whose shape is not kept yet, the shapes of every such stroke still to
 * come are made in one call of the core.
 */
export function drawObjects(dc: DrawContext, objects: Iterable<Drawable>): void {
  const c = dc.ctx;
  const list = Array.isArray(objects) ? (objects as readonly Drawable[]) : Array.from(objects);
  // Thumbnails draw polylines and the live layer its own shapes: neither needs them.
  let shaped = !!dc.thumb || !!dc.live;
  c.save();
  try {
    for (let i = 0; i < list.length; i++) {
      const o = list[i]!;
      if (!shaped && isBrush2(o) && !hasInkShape(o.props)) {
        prefetchInkShapes(brush2From(list, i));
        shaped = true;
      }
      if (o.type === ObjectType.STROKE && !o.props.trace && !dc.thumb) {
        const color = inkOf(dc.palette, o.props.color);
        c.fillStyle = color;
        drawPen(dc, o, color, o.props.size ?? 4);
      } else drawObject(dc, o);
    }
  } finally {
    c.restore();
  }
}

export function drawObject(dc: DrawContext, o: Drawable): void {
  const c = dc.ctx;
  const s = dc.scale;
  const p = o.props;
  const color = inkOf(dc.palette, p.color);
  const size = p.size ?? 4;
  const width = size * s;
  c.save();
  try {
    c.lineCap = 'round';
    c.lineJoin = 'round';
    c.strokeStyle = color;
    c.fillStyle = color;
    c.lineWidth = width;
    if (p.trace) c.globalAlpha *= TRACE_ALPHA;
    if (p.dashed && DASHED.has(o.type)) c.setLineDash([DASH_ON * width, DASH_OFF * width]);
    switch (o.type) {
      case ObjectType.STROKE:
        drawPen(dc, o, color, size);
        break;
      case ObjectType.HIGHLIGHT:
        c.globalAlpha *= HIGHLIGHT_ALPHA;
        if (!dc.chalk) c.globalCompositeOperation = 'multiply';
        c.lineWidth = HIGHLIGHT_PX * s;
        c.lineCap = 'butt';
        polyline(c, p.points, s);
        break;
      case ObjectType.LINE:
        polyline(c, p.points, s, 4);
        break;
      case ObjectType.ARROW:
        drawArrow(c, p.points, s, width);
        break;
      case ObjectType.RECT: {
        const b = boxOf(o);
        if (!b) break;
        rotateAbout(c, (b.x + b.w / 2) * s, (b.y + b.h / 2) * s, p.rotation);
        c.lineJoin = 'miter';
        c.beginPath();
        c.rect(b.x * s, b.y * s, b.w * s, b.h * s);
        c.stroke();
        break;
      }
      case ObjectType.ELLIPSE: {
        const b = boxOf(o);
        if (!b) break;
        rotateAbout(c, (b.x + b.w / 2) * s, (b.y + b.h / 2) * s, p.rotation);
        c.beginPath();
        c.ellipse((b.x + b.w / 2) * s, (b.y + b.h / 2) * s, (b.w / 2) * s, (b.h / 2) * s, 0, 0, Math.PI * 2);
        c.stroke();
        break;
      }
      case ObjectType.POLYGON: {
        const n = Math.floor(p.points.length / 2);
        if (n === 0) break;
        if (n >= 3) {
          c.lineJoin = 'miter';
          c.beginPath();
          c.moveTo(p.points[0]! * s, p.points[1]! * s);
          for (let i = 1; i < n; i++) c.lineTo(p.points[2 * i]! * s, p.points[2 * i + 1]! * s);
          c.closePath();
          c.stroke();
        } else polyline(c, p.points, s);
        break;
      }
      case ObjectType.TEXT:
        drawText(dc, o);
        break;
      case ObjectType.IMAGE:
        drawImage(dc, o);
        break;
      default:
        break;
    }
  } finally {
    c.restore();
  }
}

function drawPen(dc: DrawContext, o: Drawable, color: string, size: number): void {
  const c = dc.ctx;
  const p = o.props;
  if (dc.thumb) {
    c.lineWidth = Math.max(0.75, size * dc.scale);
    polyline(c, p.points, dc.scale);
    return;
  }
  if (p.brush === 2) {
    const liveId = dc.live && o.id ? o.id : undefined;
    const shape = liveId ? liveInkShape(liveId, p) : inkShapeOf(p);
    if (fillBrush2(c, shape, size, dc.scale, color, liveId)) return;
  }
  fillPenV1(c, p.points, size, dc.scale);
}

function drawArrow(c: CanvasRenderingContext2D, pts: readonly number[], s: number, width: number): void {
  if (pts.length < 4) {
    polyline(c, pts, s);
    return;
  }
  polyline(c, pts, s, 4);
  const x0 = pts[0]! * s;
  const y0 = pts[1]! * s;
  const x1 = pts[2]! * s;
  const y1 = pts[3]! * s;
  const a = Math.atan2(y1 - y0, x1 - x0);
  const len = Math.max(10, 3 * width);
  c.setLineDash([]);
  c.beginPath();
  c.moveTo(x1, y1);
  c.lineTo(x1 - len * Math.cos(a - Math.PI / 6), y1 - len * Math.sin(a - Math.PI / 6));
  c.lineTo(x1 - len * Math.cos(a + Math.PI / 6), y1 - len * Math.sin(a + Math.PI / 6));
  c.closePath();
  c.fill();
}

function drawText(dc: DrawContext, o: Drawable): void {
  const c = dc.ctx;
  const s = dc.scale;
  const p = o.props;
  if (p.points.length < 2) return;
  const ax = p.points[0]!;
  const ay = p.points[1]!;
  const math = dc.math === undefined ? pageMathPainter : dc.math;
  if (math && hasMathRun(p.runs)) math.request();
  rotateAbout(c, ax * s, ay * s, p.rotation);
  const layout = textLines(p, currentMathMeasure());
  const baselines = lineBaselines(layout);
  const family = dc.font ?? DEFAULT_FONT;
  c.textBaseline = 'alphabetic';
  c.textAlign = 'left';
  layout.lines.forEach((line, i) => {
    let x = ax * s;
    const y = (ay + baselines[i]!) * s;
    for (const seg of line.segs) {
      const color = inkOf(dc.palette, seg.color);
      const px = seg.fontSize * s;
      if (seg.math && seg.box && math?.paint(c, seg, x, y, s, color)) {
        x += seg.box.w * s;
        continue;
      }
      c.font = textFont(seg, px, family);
      c.fillStyle = color;
      c.fillText(seg.text, x, y);
      const w = c.measureText(seg.text).width;
      if (seg.math && math?.failed()) math.frame(c, x, y, w, px, s, dc.palette.gray);
      x += w;
    }
  });
}

function drawImage(dc: DrawContext, o: Drawable): void {
  const c = dc.ctx;
  const s = dc.scale;
  const b = boxOf(o);
  if (!b) return;
  rotateAbout(c, (b.x + b.w / 2) * s, (b.y + b.h / 2) * s, o.props.rotation);
  const img = o.props.assetId ? dc.images(o.props.assetId) : null;
  if (img && !('missing' in img)) {
    c.drawImage(img, b.x * s, b.y * s, b.w * s, b.h * s);
    return;
  }
  if (img && 'missing' in img) {
    drawMissingImage(dc, b, img.label);
    return;
  }
  drawPlaceholder(dc, b, dc.loadingLabel);
}

/** The frame of an image that is not here yet: dashed gray, with the loading label when given. */
export function drawPlaceholder(dc: DrawContext, b: BBox, label?: string): void {
  const c = dc.ctx;
  const s = dc.scale;
  const gray = dc.palette.gray;
  c.save();
  c.globalAlpha *= 0.6;
  c.setLineDash([8 * s, 6 * s]);
  c.lineWidth = Math.max(1, 1.5 * s);
  c.strokeStyle = gray;
  c.fillStyle = 'rgba(128,128,128,0.08)';
  c.beginPath();
  c.roundRect(b.x * s, b.y * s, b.w * s, b.h * s, 8 * s);
  c.fill();
  c.stroke();
  c.restore();
  if (label) {
    c.save();
    c.fillStyle = gray;
    c.font = `${PLACEHOLDER_LABEL_WEIGHT} ${16 * s}px ${dc.font ?? DEFAULT_FONT}`;
    c.textAlign = 'center';
    c.textBaseline = 'middle';
    c.fillText(label, (b.x + b.w / 2) * s, (b.y + b.h / 2) * s);
    c.restore();
  }
}

// The tile is built here rather than by whoever imported the tile module
// first, so every painting path (live board, thumbnails, export) shows it.
type TileMaker = (label: string, gray: string) => CanvasImageSource | null;
const defaultTile: TileMaker = (label, gray) => missingImageTile(label, gray);
let tileFor: TileMaker | null = defaultTile;

/** Replaces the tile builder (tests, a host without canvases); none restores the default. */
export function setMissingTileMaker(fn: TileMaker | null): void {
  tileFor = fn ?? defaultTile;
}

/** A lost image's box: the missing-image tile scaled into it, or its dashed frame with the label. */
export function drawMissingImage(dc: DrawContext, b: BBox, label: string): void {
  const tile = tileFor?.(label, dc.palette.gray) ?? null;
  if (tile) dc.ctx.drawImage(tile, b.x * dc.scale, b.y * dc.scale, b.w * dc.scale, b.h * dc.scale);
  else drawPlaceholder(dc, b, label);
}
