// What the render worker draws with Canvas 2D before uploading it as a
// texture: text boxes (with formulas), image placeholders and images.

import { ObjectType } from '../../../generated/moravine/collab/v1/op_pb';
import type { MathLayout } from '../../math/layout-record';
import { paintMath, paintMathFallbackFrame } from '../../math/paint';
import { lineBaselines, lineMetrics, textHeight, textLines, type MathMeasure } from '../../model/layout';
import { textFont } from '../../model/runs';
import type { BProps } from '../../model/types';
import { MAX_RASTER, TEXT_PAD, TRACE_ALPHA, WORKER_FONT, type GpuMath, type GpuObject } from '../protocol';

export interface Raster {
  canvas: OffscreenCanvas;
  /** Pixel size of the raster. */
  pw: number;
  ph: number;
  /** Board box it covers, and the pivot it turns about. */
  x: number;
  y: number;
  w: number;
  h: number;
  px: number;
  py: number;
}

type Make = (w: number, h: number) => OffscreenCanvas;
const make: Make = (w, h) => new OffscreenCanvas(w, h);

/** Px per unit after shrinking the raster to MAX_RASTER on its longer side. */
export function fitDensity(wUnits: number, hUnits: number, k: number, pad = 0): number {
  const side = Math.max(wUnits * k + 2 * pad, hUnits * k + 2 * pad, 1);
  return side > MAX_RASTER ? (k * MAX_RASTER) / side : k;
}

const mathKey = (fontSize: number, bold: boolean, latex: string): string => `${fontSize}|${bold ? 1 : 0}|${latex}`;

function mathIndex(o: GpuObject): Map<string, GpuMath> {
  return new Map((o.math ?? []).map((m) => [mathKey(m.fontSize, m.bold, m.latex), m]));
}

function propsOf(o: GpuObject): BProps {
  const runs = o.runs?.map((r) => ({ text: r.text, color: r.color, fontSize: r.fontSize, bold: !!r.bold, italic: !!r.italic, ...(r.math ? { math: r.math } : {}) }));
  return { points: o.pts ? [o.pts[0] ?? 0, o.pts[1] ?? 0] : [0, 0], text: o.text, fontSize: o.fontSize, bold: o.bold, italic: o.italic, color: o.css, ...(runs ? { runs } : {}) };
}

/** A text box at k px per unit; null for an empty box. */
export function rasterText(o: GpuObject, kWanted: number, mk: Make = make): Raster | null {
  const index = mathIndex(o);
  const measure: MathMeasure = (latex, fontSize, bold) => {
    const m = index.get(mathKey(fontSize, bold, latex));
    return m ? { w: m.w / 1000, ascent: m.ascent / 1000, descent: m.descent / 1000 } : undefined;
  };
  const props = propsOf(o);
  const layout = textLines(props, measure);
  const baselines = lineBaselines(layout);
  const probe = mk(1, 1).getContext('2d')!;
  const widthAt = (k: number): number => {
    let widest = 0;
    for (const line of layout.lines) {
      let w = 0;
      for (const seg of line.segs) {
        if (seg.math && seg.box) w += seg.box.w * k;
        else {
          probe.font = textFont(seg, seg.fontSize * k, WORKER_FONT);
          w += probe.measureText(seg.text).width;
        }
      }
      widest = Math.max(widest, w);
    }
    return widest;
  };
  const biggest = Math.max(...layout.lines.map((l) => l.size));
  const hUnits = textHeight(layout.lines);
  const w1 = widthAt(1);
  if (w1 <= 0 && layout.lines.every((l) => l.segs.length === 0)) return null;
  const k = fitDensity(w1, hUnits, kWanted, TEXT_PAD * biggest * kWanted);
  const pad = TEXT_PAD * biggest * k;
  const pw = Math.max(1, Math.min(MAX_RASTER, Math.ceil(widthAt(k) + 2 * pad)));
  const ph = Math.max(1, Math.min(MAX_RASTER, Math.ceil(hUnits * k + 2 * pad)));
  const canvas = mk(pw, ph);
  const c = canvas.getContext('2d')!;
  c.textBaseline = 'alphabetic';
  c.textAlign = 'left';
  if (o.trace) c.globalAlpha = TRACE_ALPHA;
  // Where the first line's top lies below the anchor (above it, by its half leading).
  const top = baselines[0]! - lineMetrics(layout.lines[0]!).baseline;
  layout.lines.forEach((line, i) => {
    let x = pad;
    const y = pad + (baselines[i]! - top) * k;
    for (const seg of line.segs) {
      const px = seg.fontSize * k;
      const m = seg.math ? index.get(mathKey(seg.fontSize, seg.bold, seg.math)) : undefined;
      if (m && seg.box) {
        paintMath(c as unknown as CanvasRenderingContext2D, { items: m.items, slots: m.slots ?? [], w: m.w, ascent: m.ascent, descent: m.descent } as unknown as MathLayout, { x, y, k, color: seg.color, bold: seg.bold });
        x += seg.box.w * k;
        continue;
      }
      c.font = textFont(seg, px, WORKER_FONT);
      c.fillStyle = seg.color;
      c.fillText(seg.text, x, y);
      const tw = c.measureText(seg.text).width;
      if (seg.math && o.mathFallback) paintMathFallbackFrame(c as unknown as CanvasRenderingContext2D, { x, y, textWidth: tw, fontSize: px, k, gray: o.mathFallback });
      x += tw;
    }
  });
  const ax = props.points[0]!;
  const ay = props.points[1]!;
  return { canvas, pw, ph, x: ax - pad / k, y: ay + top - pad / k, w: pw / k, h: ph / k, px: ax, py: ay };
}

/** The dashed frame drawn while an image loads, at k px per unit. */
export function rasterPlaceholder(box: [number, number, number, number], label: string, textCss: string, kWanted: number, mk: Make = make): Raster {
  const [bx, by, bw, bh] = box;
  const k = fitDensity(Math.abs(bw), Math.abs(bh), kWanted);
  const pw = Math.max(1, Math.ceil(Math.abs(bw) * k));
  const ph = Math.max(1, Math.ceil(Math.abs(bh) * k));
  const canvas = mk(pw, ph);
  const c = canvas.getContext('2d')!;
  const u = k;
  const lw = Math.max(1, 1.5 * u);
  c.globalAlpha = 0.6;
  c.setLineDash([8 * u, 6 * u]);
  c.lineWidth = lw;
  c.strokeStyle = textCss;
  c.fillStyle = 'rgba(128,128,128,0.08)';
  c.beginPath();
  c.roundRect(lw / 2, lw / 2, pw - lw, ph - lw, 8 * u);
  c.fill();
  c.stroke();
  c.globalAlpha = 1;
  c.setLineDash([]);
  c.fillStyle = textCss;
  c.font = `500 ${16 * u}px ${WORKER_FONT}`;
  c.textAlign = 'center';
  c.textBaseline = 'middle';
  c.fillText(label, pw / 2, ph / 2);
  const x = Math.min(bx, bx + bw);
  const y = Math.min(by, by + bh);
  return { canvas, pw, ph, x, y, w: Math.abs(bw), h: Math.abs(bh), px: x + Math.abs(bw) / 2, py: y + Math.abs(bh) / 2 };
}

/** An image at display size (never above its own), smoothed. */
export function rasterImage(box: [number, number, number, number], bitmap: { width: number; height: number } & CanvasImageSource, kWanted: number, mk: Make = make): Raster {
  const [bx, by, bw, bh] = box;
  const w = Math.abs(bw);
  const h = Math.abs(bh);
  let pw = Math.min(w * kWanted, bitmap.width);
  let ph = Math.min(h * kWanted, bitmap.height);
  const side = Math.max(pw, ph);
  if (side > MAX_RASTER) {
    pw = (pw * MAX_RASTER) / side;
    ph = (ph * MAX_RASTER) / side;
  }
  pw = Math.max(1, Math.round(pw));
  ph = Math.max(1, Math.round(ph));
  const canvas = mk(pw, ph);
  const c = canvas.getContext('2d')!;
  c.imageSmoothingEnabled = true;
  c.imageSmoothingQuality = 'high';
  c.drawImage(bitmap, 0, 0, pw, ph);
  const x = Math.min(bx, bx + bw);
  const y = Math.min(by, by + bh);
  return { canvas, pw, ph, x, y, w, h, px: x + w / 2, py: y + h / 2 };
}

export const isTexture = (type: ObjectType): boolean => type === ObjectType.TEXT || type === ObjectType.IMAGE;

/** Rows per upload band for a raster of this width. */
export const bandRows = (width: number, bandBytes: number): number => Math.max(1, Math.floor(bandBytes / (4 * Math.max(1, width))));
