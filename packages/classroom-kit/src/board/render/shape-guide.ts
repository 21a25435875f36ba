// The drawing and editing assists' guides over the board, in canvas px:
// axis lines, even boxes, right-angle and parallel marks, the snapped
// point, and the pill by the pointer.

import type { GuideSize, ShapeGuide } from '../engine/shape-guide';
import type { ShapeHint } from '../shapeassist/hints';
import { DEFAULT_FONT } from './constants';

type C2D = CanvasRenderingContext2D;

export interface GuideWords {
  square: string;
  circle: string;
}

export const VI_GUIDE_WORDS: GuideWords = { square: 'Vuông', circle: 'Tròn' };

export interface GuideFrame {
  /** Board units to canvas px. */
  toPx(x: number, y: number): [number, number];
  /** Device px per CSS px. */
  d: number;
  width: number;
  height: number;
  primary: string;
  gray: string;
  /** Teachers also see sizes; students only the word, in a larger pill. */
  teacher: boolean;
  words: GuideWords;
  font?: string;
}

export interface Pill {
  text: string;
  /** An even or axis hint holds: the primary colour. */
  strong: boolean;
  large: boolean;
}

/** The angle of a line folded to 0..90 against the horizontal. */
export function foldDeg(deg: number): number {
  const a = ((Math.abs(deg) % 180) + 180) % 180;
  return a > 90 ? 180 - a : a;
}

function sizeText(s: GuideSize): string {
  return s.kind === 'box' ? `${Math.round(s.w)} × ${Math.round(s.h)}` : `${Math.round(s.len)} · ${Math.round(foldDeg(s.deg))}°`;
}

/** What the pill says, or null when it says nothing. */
export function guidePill(g: ShapeGuide, teacher: boolean, words: GuideWords): Pill | null {
  const even = g.hints.find((h) => h.kind === 'square' || h.kind === 'circle');
  const parts: string[] = [];
  if (even) parts.push(even.kind === 'circle' ? words.circle : words.square);
  if (teacher && g.size) parts.push(sizeText(g.size));
  if (parts.length === 0) return null;
  return { text: parts.join(' · '), strong: !!even || g.hints.some((h) => h.kind === 'axis'), large: !teacher };
}

/** The pill's top left: 16d right of and below the pointer, on the other side where it would cross an edge (4d margin). */
export function pillAt(px: number, py: number, w: number, h: number, d: number, width: number, height: number): [number, number] {
  const gap = 16 * d;
  const margin = 4 * d;
  let x = px + gap;
  let y = py + gap;
  if (x + w > width - margin) x = px - gap - w;
  if (y + h > height - margin) y = py - gap - h;
  return [x, y];
}

function dashed(c: C2D, f: GuideFrame): void {
  c.setLineDash([6 * f.d, 4 * f.d]);
  c.lineWidth = 1.5 * f.d;
}

function solid(c: C2D, f: GuideFrame): void {
  c.setLineDash([]);
  c.lineWidth = 1.5 * f.d;
}

function polyline(c: C2D, pts: readonly [number, number][], close = false): void {
  c.beginPath();
  pts.forEach(([x, y], i) => (i === 0 ? c.moveTo(x, y) : c.lineTo(x, y)));
  if (close) c.closePath();
  c.stroke();
}

function drawHint(c: C2D, h: ShapeHint, f: GuideFrame, chevron: { ux: number; uy: number } | null): void {
  switch (h.kind) {
    case 'axis': {
      const [x, y] = f.toPx(h.x, h.y);
      const r = (h.deg * Math.PI) / 180;
      const far = 2 * Math.hypot(f.width, f.height);
      dashed(c, f);
      polyline(c, [
        [x - far * Math.cos(r), y - far * Math.sin(r)],
        [x + far * Math.cos(r), y + far * Math.sin(r)],
      ]);
      return;
    }
    case 'square':
    case 'circle': {
      const [x0, y0, x1, y1] = h.box;
      const cs = h.corners ?? [x0, y0, x1, y0, x1, y1, x0, y1];
      const pts: [number, number][] = [0, 1, 2, 3].map((i) => f.toPx(cs[2 * i]!, cs[2 * i + 1]!));
      dashed(c, f);
      polyline(c, pts, true);
      if (h.kind === 'square') polyline(c, [pts[0]!, pts[2]!]);
      return;
    }
    case 'right': {
      const [x, y] = f.toPx(h.x, h.y);
      const k = 10 * f.d;
      solid(c, f);
      polyline(c, [
        [x + k * h.ux, y + k * h.uy],
        [x + k * (h.ux + h.vx), y + k * (h.uy + h.vy)],
        [x + k * h.vx, y + k * h.vy],
      ]);
      return;
    }
    case 'parallel': {
      solid(c, f);
      for (const s of [h.a, h.b]) {
        const a = f.toPx(s[0], s[1]);
        const b = f.toPx(s[2], s[3]);
        polyline(c, [a, b]);
        if (!chevron) continue;
        const mx = (a[0] + b[0]) / 2;
        const my = (a[1] + b[1]) / 2;
        const back = Math.atan2(-chevron.uy, -chevron.ux);
        const k = 6 * f.d;
        polyline(c, [
          [mx + k * Math.cos(back + 0.6), my + k * Math.sin(back + 0.6)],
          [mx, my],
          [mx + k * Math.cos(back - 0.6), my + k * Math.sin(back - 0.6)],
        ]);
      }
      return;
    }
  }
}

/** The direction every chevron of a parallel hint points: along its first segment. */
function chevronOf(h: Extract<ShapeHint, { kind: 'parallel' }>): { ux: number; uy: number } | null {
  const dx = h.a[2] - h.a[0];
  const dy = h.a[3] - h.a[1];
  const l = Math.hypot(dx, dy);
  return l > 0 ? { ux: dx / l, uy: dy / l } : null;
}

export function drawShapeGuide(c: C2D, g: ShapeGuide, f: GuideFrame): void {
  c.save();
  c.setTransform(1, 0, 0, 1, 0, 0);
  c.strokeStyle = f.primary;
  c.lineCap = 'round';
  c.lineJoin = 'round';
  for (const h of g.hints) drawHint(c, h, f, h.kind === 'parallel' ? chevronOf(h) : null);
  if (g.snapped) {
    const [x, y] = f.toPx(g.snapped[0], g.snapped[1]);
    c.setLineDash([]);
    c.lineWidth = 2 * f.d;
    c.fillStyle = '#FFFFFF';
    c.beginPath();
    c.arc(x, y, 6 * f.d, 0, Math.PI * 2);
    c.fill();
    c.stroke();
  }
  const pill = guidePill(g, f.teacher, f.words);
  if (pill) {
    const fontPx = (pill.large ? 15 : 12) * f.d;
    const h = (pill.large ? 28 : 22) * f.d;
    c.font = `700 ${fontPx}px ${f.font ?? DEFAULT_FONT}`;
    const w = c.measureText(pill.text).width + h;
    const [px, py] = f.toPx(g.at[0], g.at[1]);
    const [x, y] = pillAt(px, py, w, h, f.d, f.width, f.height);
    c.fillStyle = pill.strong ? f.primary : f.gray;
    c.beginPath();
    if (typeof c.roundRect === 'function') c.roundRect(x, y, w, h, h / 2);
    else c.rect(x, y, w, h);
    c.fill();
    c.fillStyle = '#FFFFFF';
    c.textAlign = 'center';
    c.textBaseline = 'middle';
    c.fillText(pill.text, x + w / 2, y + h / 2);
  }
  c.restore();
}
