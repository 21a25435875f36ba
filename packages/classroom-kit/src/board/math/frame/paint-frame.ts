// Painting the frame's canvas from the latest editor output: the empty
// slots' frames, the selection, the formula, the pending keys' underline,
// the caret, the column cells' hints and the name of the template Tab
// would insert.

import { drawCalcHints, type CalcHints } from '../calcpaint';
import type { EditOutput } from '../edit-record';
import { paintMath, type Paint2D } from '../paint';
import { calcHints, calcSlotShown, type Box } from './calc';
import { PAD, type FrameGeometry } from './geometry';
import { samePath } from './keys';

export interface FrameColors {
  border: string;
  soft: string;
  focus: string;
  muted: string;
  warning: string;
}

/** Theme tokens and the values used when the page has none. */
export const FRAME_TOKENS: readonly [keyof FrameColors, string, string][] = [
  ['border', '--color-border-strong', '#8A87A3'],
  ['soft', '--color-primary-soft', '#ECE8FF'],
  ['focus', '--color-focus', '#5B3FD6'],
  ['muted', '--color-text-muted', '#595676'],
  ['warning', '--color-warning', '#B45309'],
];

export function readFrameColors(read: (name: string) => string): FrameColors {
  const out = {} as FrameColors;
  for (const [k, name, fallback] of FRAME_TOKENS) out[k] = read(name).trim() || fallback;
  return out;
}

/** How the canvas is painted: the box's quiet modes, plain (box or direct), or the in-place editor. */
export type PaintMode = 'hidden' | 'ghostly' | 'plain' | 'inplace';

export type FrameCtx = Paint2D & {
  globalAlpha: number;
  globalCompositeOperation: GlobalCompositeOperation;
  setTransform(a: number, b: number, c: number, d: number, e: number, f: number): void;
  clearRect(x: number, y: number, w: number, h: number): void;
};

export interface FramePaint {
  mode: PaintMode;
  ink: string;
  bold: boolean;
  colors: FrameColors;
  /** Board font size times scale: the template name's font follows it. */
  fontPx: number;
  dpr: number;
}

export const GHOSTLY_ALPHA = 0.45;
const MIN_SLOT = 6;

const rect = (b: Box, u: number, ox: number, oy: number) => {
  const w = Math.max(MIN_SLOT, b.w * u);
  const h = Math.max(MIN_SLOT, b.h * u);
  return { x: ox + b.x * u - (w - b.w * u) / 2, y: oy + b.y * u - (h - b.h * u) / 2, w, h };
};

export function paintFrame(ctx: FrameCtx, out: EditOutput, g: FrameGeometry, p: FramePaint): void {
  ctx.setTransform(p.dpr, 0, 0, p.dpr, 0, 0);
  ctx.clearRect(0, 0, g.canvasW, g.canvasH);
  if (p.mode === 'hidden') return;
  const u = g.u;
  // The baseline origin on the canvas.
  const ox = PAD;
  const oy = PAD + out.layout.ascent * u;
  const k = u * 1000;
  if (p.mode !== 'inplace') {
    ctx.globalAlpha = p.mode === 'ghostly' ? GHOSTLY_ALPHA : 1;
    paintMath(ctx, out.layout, { x: ox, y: oy, k, color: p.ink, bold: p.bold });
    ctx.globalAlpha = 1;
    return;
  }
  const c = p.colors;
  const cur = out.cursor;
  let caretSlot: { x: number; w: number } | null = null;
  for (const s of out.layout.slots) {
    if (s.kind !== 'empty' || !calcSlotShown(out.calc, s.path)) continue;
    const r = rect(s, u, ox, oy);
    const holds = cur.length >= s.path.length && samePath(cur.slice(0, s.path.length), s.path);
    const hovered = !!out.hover && samePath(out.hover, s.path);
    ctx.save();
    if (holds || hovered) {
      ctx.fillStyle = c.soft;
      ctx.fillRect(r.x, r.y, r.w, r.h);
    }
    ctx.setLineDash(holds || hovered ? [] : [4, 3]);
    ctx.strokeStyle = holds ? c.focus : c.border;
    ctx.lineWidth = holds ? 3 : 1;
    ctx.strokeRect(r.x, r.y, r.w, r.h);
    ctx.restore();
    if (holds) caretSlot = { x: r.x, w: r.w };
  }
  const sel = out.selection;
  if (sel) {
    const a = out.layout.stops.find((s) => samePath(s.path, [...sel.path, sel.a]));
    const b = out.layout.stops.find((s) => samePath(s.path, [...sel.path, sel.b]));
    if (a && b) {
      const top = Math.min(a.top, b.top);
      ctx.fillStyle = c.soft;
      ctx.fillRect(ox + Math.min(a.x, b.x) * u, oy + top * u, Math.abs(b.x - a.x) * u, (Math.max(a.bottom, b.bottom) - top) * u);
    }
  }
  paintMath(ctx, out.layout, { x: ox, y: oy, k, color: p.ink, bold: p.bold });
  if (out.underline) {
    ctx.save();
    ctx.strokeStyle = c.border;
    ctx.lineWidth = 2;
    ctx.lineCap = 'round';
    ctx.setLineDash([1, 3]);
    ctx.beginPath();
    ctx.moveTo(ox + out.underline.x0 * u, oy + out.underline.y * u);
    ctx.lineTo(ox + out.underline.x1 * u, oy + out.underline.y * u);
    ctx.stroke();
    ctx.restore();
  }
  const caret = out.caret;
  let caretX = 0;
  if (caret) {
    caretX = caretSlot ? caretSlot.x + Math.min(4, caretSlot.w / 4) : ox + caret.x * u;
    ctx.save();
    ctx.strokeStyle = p.ink;
    ctx.lineWidth = 1.5;
    ctx.setLineDash([]);
    ctx.beginPath();
    ctx.moveTo(caretX, oy + caret.top * u);
    ctx.lineTo(caretX, oy + caret.bottom * u);
    ctx.stroke();
    ctx.restore();
  }
  drawCalcHints(ctx, toPx(calcHints(out), u, ox, oy), { softPrimary: c.soft, focus: c.focus, border: c.border });
  if (out.ghost && caret) {
    const size = Math.max(12, p.fontPx * 0.4);
    const text = `⇥ ${out.ghost.name}`;
    const x = caretX + 10;
    const y = oy + (caret.top + caret.bottom) * u * 0.5 + size * 0.35;
    ctx.save();
    ctx.font = `600 ${size}px "Nunito", system-ui, sans-serif`;
    const w = text.length * size * 0.55;
    ctx.fillStyle = c.soft;
    ctx.fillRect(x - 4, y - size, w + 8, size * 1.35);
    ctx.fillStyle = c.muted;
    ctx.textBaseline = 'alphabetic';
    ctx.textAlign = 'left';
    ctx.fillText(text, x, y);
    ctx.restore();
  }
}

function toPx(h: ReturnType<typeof calcHints>, u: number, ox: number, oy: number): CalcHints | null {
  if (!h) return null;
  const px = (b: Box) => ({ x: ox + b.x * u, y: oy + b.y * u, w: b.w * u, h: b.h * u });
  const out: CalcHints = {};
  if (h.current) out.current = px(h.current);
  if (h.next) out.next = px(h.next);
  if (h.grid) out.grid = { ...px(h.grid), pitch: h.grid.pitch * u };
  return out;
}
