// Painting a laid-out formula on a 2D canvas: the board's canvases, the GPU
// worker's rasters and previews alike (no DOM).

import type { MathLayout } from './layout-record';

/** The part of a 2D context painting uses (page canvases and OffscreenCanvas). */
export interface Paint2D {
  fillStyle: unknown;
  strokeStyle: unknown;
  lineWidth: number;
  lineCap: CanvasLineCap;
  lineJoin: CanvasLineJoin;
  font: string;
  textBaseline: CanvasTextBaseline;
  textAlign: CanvasTextAlign;
  save(): void;
  restore(): void;
  beginPath(): void;
  moveTo(x: number, y: number): void;
  lineTo(x: number, y: number): void;
  stroke(): void;
  fillRect(x: number, y: number, w: number, h: number): void;
  strokeRect(x: number, y: number, w: number, h: number): void;
  fillText(text: string, x: number, y: number): void;
  setLineDash(segments: number[]): void;
}

export const MATH_FAMILIES = {
  text: '"Nunito", system-ui, sans-serif',
  italic: '"Nunito Math Italic", "Nunito", system-ui, sans-serif',
  math: '"Vantor Math", "Nunito", system-ui, sans-serif',
} as const;

export const FALLBACK_FILL = 'rgba(128,128,128,0.08)';

export interface MathPaint {
  /** Baseline origin in pixels. */
  x: number;
  y: number;
  /** Pixels per board unit. */
  k: number;
  /** The run's CSS colour. */
  color: string;
  /** The run is bold: generated paths are drawn thicker. */
  bold?: boolean;
}

/** Draws the formula with its baseline origin at (x, y) pixels. */
export function paintMath(ctx: Paint2D, layout: MathLayout, p: MathPaint): void {
  const u = p.k / 1000;
  ctx.save();
  ctx.fillStyle = p.color;
  ctx.strokeStyle = p.color;
  ctx.textBaseline = 'alphabetic';
  ctx.textAlign = 'left';
  ctx.lineCap = 'round';
  ctx.lineJoin = 'round';
  const thick = p.bold ? 1.5 : 1;
  for (const item of layout.items) {
    if (item.tag === 'glyph') {
      // The math face has one weight.
      const weight = item.bold && item.font !== 'math' ? 800 : 400;
      ctx.font = `${item.font === 'italic' ? 'italic ' : ''}${weight} ${item.size * u}px ${MATH_FAMILIES[item.font]}`;
      ctx.fillText(String.fromCodePoint(item.cp), p.x + item.x * u, p.y + item.y * u);
    } else if (item.tag === 'rule') {
      ctx.fillRect(p.x + item.x * u, p.y + item.y * u, Math.max(0.5, item.w * u), Math.max(0.5, item.h * u));
    } else if (item.points.length >= 4) {
      ctx.lineWidth = Math.max(0.5, item.width * u * thick);
      ctx.beginPath();
      ctx.moveTo(p.x + item.points[0]! * u, p.y + item.points[1]! * u);
      for (let i = 2; i + 1 < item.points.length; i += 2) ctx.lineTo(p.x + item.points[i]! * u, p.y + item.points[i + 1]! * u);
      ctx.stroke();
    }
  }
  paintRawSlots(ctx, layout, p);
  ctx.restore();
}

/** Dashed frames around the pieces kept as written. */
export function paintRawSlots(ctx: Paint2D, layout: MathLayout, p: MathPaint): void {
  const raw = layout.slots.filter((s) => s.kind === 'raw');
  if (raw.length === 0) return;
  const u = p.k / 1000;
  ctx.save();
  ctx.strokeStyle = p.color;
  ctx.lineWidth = Math.max(1, 2 * p.k);
  ctx.setLineDash([Math.max(3, 6 * p.k), Math.max(2, 4 * p.k)]);
  for (const s of raw) ctx.strokeRect(p.x + s.x * u, p.y + s.y * u, s.w * u, s.h * u);
  ctx.restore();
}

export interface FallbackFrame {
  /** Baseline origin of the text form in pixels. */
  x: number;
  y: number;
  /** Width of the drawn text in pixels. */
  textWidth: number;
  /** Font size in pixels. */
  fontSize: number;
  k: number;
  /** The palette's gray. */
  gray: string;
}

/** The frame around a formula drawn as text because loading failed for good. */
export function paintMathFallbackFrame(ctx: Paint2D, f: FallbackFrame): void {
  const pad = 0.15 * f.fontSize;
  const left = f.x - pad;
  const top = f.y - f.fontSize;
  const w = f.textWidth + 2 * pad;
  const h = 1.3 * f.fontSize;
  ctx.save();
  ctx.fillStyle = FALLBACK_FILL;
  ctx.fillRect(left, top, w, h);
  ctx.strokeStyle = f.gray;
  ctx.lineWidth = Math.max(1, 2 * f.k);
  ctx.setLineDash([0.25 * f.fontSize, 0.18 * f.fontSize]);
  ctx.strokeRect(left, top, w, h);
  ctx.restore();
}
