// The small formula picture on the box's buttons: laid out with its holes
// shown, dashed; the text label when it cannot be drawn.

import { useLayoutEffect, useRef } from 'react';
import { layoutMath } from '../api';
import type { MathLayout } from '../layout-record';
import { paintMath } from '../paint';

const GLYPH_SIZE = 16_000;
const MARGIN = 2;

/** Pixels per board unit: fitted to an em size when given, else kept readable. */
export function glyphScale(height: number, em?: number): number {
  if (em !== undefined) return Math.min(em / 16, (em * 1.9) / height);
  return Math.max(14 / 16, Math.min(22 / 16, 26 / height));
}

function paintGlyph(canvas: HTMLCanvasElement, l: MathLayout, color: string, em?: number): void {
  const h = (l.ascent + l.descent) / 1000;
  const k = glyphScale(h, em);
  const u = k / 1000;
  const dpr = window.devicePixelRatio || 1;
  const w = Math.ceil(l.w * u) + 2 * MARGIN;
  const hh = Math.ceil(h * k) + 2 * MARGIN;
  canvas.width = Math.ceil(w * dpr);
  canvas.height = Math.ceil(hh * dpr);
  canvas.style.width = `${w}px`;
  canvas.style.height = `${hh}px`;
  const ctx = canvas.getContext('2d');
  if (!ctx) return;
  ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
  const at = { x: MARGIN, y: MARGIN + l.ascent * u, k, color };
  paintMath(ctx, l, at);
  ctx.save();
  ctx.globalAlpha = 0.55;
  ctx.strokeStyle = color;
  ctx.setLineDash([2, 2]);
  for (const s of l.slots) {
    if (s.kind !== 'empty') continue;
    const sw = Math.max(4, s.w * u);
    const sh = Math.max(4, s.h * u);
    ctx.strokeRect(at.x + s.x * u, at.y + s.y * u, sw, sh);
  }
  ctx.restore();
}

export function Glyph({ latex, label, em, color = 'currentColor' }: { latex: string; label: string; em?: number; color?: string }) {
  const ref = useRef<HTMLCanvasElement>(null);
  const laid = latex === '' ? null : layoutMath(latex, { size: GLYPH_SIZE, showSlots: true });
  const layout = laid && laid.ok && !laid.value.unsupported ? laid.value : null;
  useLayoutEffect(() => {
    const c = ref.current;
    if (!c || !layout) return;
    const css = color === 'currentColor' ? getComputedStyle(c).color : color;
    paintGlyph(c, layout, css, em);
  }, [layout, color, em]);
  if (!layout) return <span className="mbx-glyph-text">{label}</span>;
  return <canvas ref={ref} className="mbx-glyph" aria-hidden="true" data-latex={latex} />;
}
