// Live markers on the live layer: laser trails, spotlight rings, the
// teacher's pointer, name tags and highlighted objects.

import type { Rect } from '../model/geometry';
import type { BObject } from '../model/types';
import { BOARD_H, BOARD_W } from '../model/units';
import { DEFAULT_FONT, FX_MIN, LASER_FADE_MS, SPOTLIGHT_MS, TAG_WEIGHT } from './constants';
import type { DrawContext } from './context';
import { TAG_NAME_MAX, clipText } from '../../logic/clip-text';
import { drawObject } from './objects';

export interface LaserPoint {
  x: number;
  y: number;
  time: number;
}

export interface LaserTrail {
  points: readonly LaserPoint[];
  /** Someone else's trail gets a name tag. */
  name?: string;
  color?: string;
}

/** Marker size per design unit: never below FX_MIN device px. */
export const markerUnit = (scale: number, dpr: number): number => Math.max(scale, FX_MIN * dpr);

export function drawLaser(dc: DrawContext, trail: LaserTrail, now: number, dpr = 1, visible?: Rect): void {
  const c = dc.ctx;
  const s = dc.scale;
  const pts = trail.points;
  const red = dc.palette.red;
  c.save();
  c.lineCap = 'round';
  c.lineJoin = 'round';
  c.strokeStyle = red;
  for (let i = 1; i < pts.length; i++) {
    const a = pts[i - 1]!;
    const b = pts[i]!;
    const life = 1 - (now - b.time) / LASER_FADE_MS;
    if (life <= 0) continue;
    const o = Math.min(1, life);
    for (const [alpha, w] of [[o * 0.35, 14], [o, 5]] as const) {
      c.globalAlpha = alpha;
      c.lineWidth = w * s;
      c.beginPath();
      c.moveTo(a.x * s, a.y * s);
      c.lineTo(b.x * s, b.y * s);
      c.stroke();
    }
  }
  const last = pts[pts.length - 1];
  if (last && 1 - (now - last.time) / LASER_FADE_MS > 0) {
    c.globalAlpha = 1;
    c.fillStyle = red;
    c.beginPath();
    c.arc(last.x * s, last.y * s, 7 * s, 0, Math.PI * 2);
    c.fill();
    c.restore();
    if (trail.name) drawNameTag(dc, last.x, last.y, trail.name, trail.color ?? red, dpr, visible);
    return;
  }
  c.restore();
}

export interface Spot {
  x: number;
  y: number;
  at: number;
}

export function drawSpotlight(dc: DrawContext, spot: Spot, now: number, accent: string, dpr = 1, reducedMotion = false): void {
  const age = now - spot.at;
  if (age < 0 || age >= SPOTLIGHT_MS) return;
  const c = dc.ctx;
  const s = dc.scale;
  const k = age / SPOTLIGHT_MS;
  const pulse = reducedMotion ? 0 : (age % 500) / 500;
  const m = markerUnit(s, dpr);
  const x = spot.x * s;
  const y = spot.y * s;
  c.save();
  c.strokeStyle = accent;
  c.globalAlpha = reducedMotion ? 1 - 0.5 * k : (1 - pulse) * (1 - 0.6 * k);
  c.lineWidth = 6 * m;
  c.beginPath();
  c.arc(x, y, (36 + 40 * pulse) * m, 0, Math.PI * 2);
  c.stroke();
  c.globalAlpha = 1 - 0.6 * k;
  c.lineWidth = 4 * m;
  c.beginPath();
  c.arc(x, y, 28 * m, 0, Math.PI * 2);
  c.stroke();
  c.restore();
}

export function drawPointerDot(dc: DrawContext, x: number, y: number, primary: string, name?: string, dpr = 1, visible?: Rect): void {
  const c = dc.ctx;
  const s = dc.scale;
  c.save();
  c.fillStyle = primary;
  c.strokeStyle = '#FFFFFF';
  c.lineWidth = 2 * s;
  c.beginPath();
  c.arc(x * s, y * s, 8 * s, 0, Math.PI * 2);
  c.fill();
  c.stroke();
  c.restore();
  if (name) drawNameTag(dc, x, y, name, primary, dpr, visible);
}

/**
 * A pill with a name, 12m right of and 18m above the point (board units),
 * kept inside the visible area: not left of it, not within 4m of its right
 * edge, not above its top.
 */
export function drawNameTag(dc: DrawContext, x: number, y: number, name: string, color: string, dpr = 1, visible?: Rect, opacity = 0.92, offset?: { dx: number; dy: number }): void {
  const c = dc.ctx;
  const s = dc.scale;
  const m = markerUnit(s, dpr);
  const fontPx = 14 * m;
  // A tag wider than the page would hide what it points at.
  const shown = clipText(name, TAG_NAME_MAX);
  c.save();
  c.font = `${TAG_WEIGHT} ${fontPx}px ${dc.font ?? DEFAULT_FONT}`;
  const w = c.measureText(shown).width + 12 * m;
  const h = 1.5 * fontPx;
  const area = visible ?? { x: 0, y: 0, w: BOARD_W, h: BOARD_H };
  const left = area.x * s;
  const right = (area.x + area.w) * s;
  const top = area.y * s;
  let px = offset ? (x + offset.dx) * s : x * s + 12 * m;
  let py = offset ? (y + offset.dy) * s : y * s - 18 * m - h;
  if (px + w > right - 4 * m) px = right - 4 * m - w;
  if (px < left) px = left;
  if (py < top) py = top;
  c.globalAlpha = Math.min(c.globalAlpha, opacity);
  c.fillStyle = color;
  c.beginPath();
  c.roundRect(px, py, w, h, 6 * m);
  c.fill();
  c.fillStyle = '#FFFFFF';
  c.textBaseline = 'middle';
  c.textAlign = 'left';
  c.fillText(shown, px + 6 * m, py + h / 2);
  c.restore();
}

/** An author tag beside a recent stroke: 12 units left and 18 below its point, gray, fading. */
export function drawAuthorTag(dc: DrawContext, x: number, y: number, name: string, opacity: number, dpr = 1, visible?: Rect): void {
  drawNameTag(dc, x, y, name, dc.palette.gray, dpr, visible, Math.min(0.92, opacity), { dx: -12, dy: 18 });
}

/** The text of the tag over someone's draft. */
const TYPING = ' đang gõ…';
// The name gives way so that the whole label fits in a tag.
export const typingLabel = (name: string | null | undefined): string => `${clipText(name, TAG_NAME_MAX - TYPING.length) || '—'}${TYPING}`;

/** Objects picked out: painted again in the primary colour, thicker, at 0.55. */
export function drawHighlighted(dc: DrawContext, objects: Iterable<BObject>, primary: string): void {
  const c = dc.ctx;
  for (const o of objects) {
    c.save();
    c.globalAlpha *= 0.55;
    drawObject({ ...dc, palette: onlyColor(dc.palette, primary) }, { ...o, props: { ...o.props, size: (o.props.size ?? 4) + 6 } });
    c.restore();
  }
}

function onlyColor(p: DrawContext['palette'], color: string): DrawContext['palette'] {
  const out = {} as Record<keyof typeof p, string>;
  for (const k of Object.keys(p) as (keyof typeof p)[]) out[k] = color;
  return out;
}
