// Hints behind a column calculation being filled in: the current input
// cell, the next one, and a preview of the ruled grid. Drawn behind the
// formula so that its digits stay readable.

import type { Paint2D } from './paint';

export interface CalcRect {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** The calculation block's geometry in pixels (the editor frame works it out). */
export interface CalcHints {
  current?: CalcRect;
  next?: CalcRect;
  /** The grid box and the distance between its lines. */
  grid?: CalcRect & { pitch: number };
}

export interface CalcColors {
  softPrimary: string;
  focus: string;
  border: string;
}

export const MIN_CELL_PX = 6;
export const MIN_GRID_PITCH_PX = 4;

/** A cell grown about its centre to at least 6 × 6 px. */
function atLeast(r: CalcRect): CalcRect {
  const w = Math.max(MIN_CELL_PX, r.w);
  const h = Math.max(MIN_CELL_PX, r.h);
  return { x: r.x + (r.w - w) / 2, y: r.y + (r.h - h) / 2, w, h };
}

type Compositing = Paint2D & { globalCompositeOperation: GlobalCompositeOperation; fillRect: Paint2D['fillRect'] };

export function drawCalcHints(ctx: Compositing, hints: CalcHints | null, colors: CalcColors): void {
  if (!hints) return;
  ctx.save();
  ctx.globalCompositeOperation = 'destination-over';
  if (hints.current) {
    const r = atLeast(hints.current);
    ctx.fillStyle = colors.softPrimary;
    ctx.fillRect(r.x, r.y, r.w, r.h);
    ctx.strokeStyle = colors.focus;
    ctx.lineWidth = 3;
    ctx.setLineDash([]);
    ctx.strokeRect(r.x, r.y, r.w, r.h);
  }
  if (hints.next) {
    const r = atLeast(hints.next);
    ctx.strokeStyle = colors.focus;
    ctx.lineWidth = 2;
    ctx.setLineDash([5, 3]);
    ctx.strokeRect(r.x, r.y, r.w, r.h);
  }
  const g = hints.grid;
  if (g && g.pitch > MIN_GRID_PITCH_PX) {
    ctx.strokeStyle = colors.border;
    ctx.lineWidth = 1;
    ctx.setLineDash([1, 3]);
    ctx.beginPath();
    for (let x = g.x; x <= g.x + g.w + 1e-6; x += g.pitch) {
      ctx.moveTo(x, g.y);
      ctx.lineTo(x, g.y + g.h);
    }
    for (let y = g.y; y <= g.y + g.h + 1e-6; y += g.pitch) {
      ctx.moveTo(g.x, y);
      ctx.lineTo(g.x + g.w, y);
    }
    ctx.stroke();
  }
  ctx.restore();
}
