// A copy of the formula being typed, for when its place is out of sight:
// scaled to fit, with the caret and the pending keys' underline.

import { useLayoutEffect, useRef } from 'react';
import type { EditOutput } from '../edit-record';
import { paintMath } from '../paint';
import { FLOAT_H, FLOAT_MARGIN, FLOAT_MAX_SCALE, FLOAT_W, floatScale } from './geometry';
import type { FrameCtx } from './paint-frame';
import type { FrameText } from './texts';

export interface MathFloatProps {
  out: EditOutput;
  css: string;
  bold: boolean;
  t: FrameText;
  style?: React.CSSProperties;
  maxW?: number;
  maxH?: number;
  maxScale?: number;
  before?: string;
  after?: string;
  /** Board font size: the text around scales with the formula. */
  fontSize?: number;
  dpr?: number;
}

export function MathFloat({ out, css, bold, t, style, maxW = FLOAT_W, maxH = FLOAT_H, maxScale = FLOAT_MAX_SCALE, before, after, fontSize = 0, dpr = 1 }: MathFloatProps) {
  const ref = useRef<HTMLCanvasElement>(null);
  const l = out.layout;
  const k = floatScale(l, maxW - 2 * FLOAT_MARGIN, maxH - 2 * FLOAT_MARGIN, maxScale);
  const u = k / 1000;
  const w = Math.ceil(l.w * u + 2 * FLOAT_MARGIN);
  const h = Math.ceil((l.ascent + l.descent) * u + 2 * FLOAT_MARGIN);
  useLayoutEffect(() => {
    const c = ref.current;
    const ctx = c?.getContext('2d') as FrameCtx | null | undefined;
    if (!c || !ctx) return;
    c.width = w * dpr;
    c.height = h * dpr;
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    ctx.clearRect(0, 0, w, h);
    const ox = FLOAT_MARGIN;
    const oy = FLOAT_MARGIN + l.ascent * u;
    paintMath(ctx, l, { x: ox, y: oy, k, color: css, bold });
    ctx.strokeStyle = css;
    if (out.underline) {
      ctx.lineWidth = 2;
      ctx.setLineDash([1, 3]);
      ctx.beginPath();
      ctx.moveTo(ox + out.underline.x0 * u, oy + out.underline.y * u);
      ctx.lineTo(ox + out.underline.x1 * u, oy + out.underline.y * u);
      ctx.stroke();
    }
    if (out.caret) {
      ctx.lineWidth = 1.5;
      ctx.setLineDash([]);
      ctx.beginPath();
      ctx.moveTo(ox + out.caret.x * u, oy + out.caret.top * u);
      ctx.lineTo(ox + out.caret.x * u, oy + out.caret.bottom * u);
      ctx.stroke();
    }
  }, [out, css, bold, k, u, w, h, l, dpr]);
  const text = { color: css, fontSize: fontSize * k || undefined };
  return (
    <div className="mathfloat" role="img" aria-label={t('floatName', { text: out.text })} style={style}>
      {before && <span style={text}>{before}</span>}
      <canvas ref={ref} style={{ width: w, height: h }} />
      {after && <span style={text}>{after}</span>}
    </div>
  );
}
