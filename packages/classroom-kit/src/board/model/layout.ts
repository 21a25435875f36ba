// Line layout of a text box from character counts and the fixed metrics of
// the text face, never from the fonts of the machine: boxes, selection
// frames and hit areas then agree on every screen. Only formulas are
// measured, by the math runtime once it has loaded.

import { runsOf } from './runs';
import type { BProps, BRun } from './types';
import { DEFAULT_FONT_PX } from './vocab';

/** Line height as a multiple of the line's font size. */
export const TEXT_LINE = 1.25;
/**
 * The first baseline below the anchor, per unit of font size. From the
 * face's ascent 1.011 em and descent 0.353 em centred in a 1.25 line:
 * (1.25 − 1.364)/2 + 1.011, less the half leading above the anchor.
 */
export const TEXT_BASELINE = 0.829;
/** Half the leading: the first line's top lies this much (× size) above the anchor. */
export const TEXT_HALF_LEADING = 0.125;
/** Estimated advance of one code unit, per unit of font size. */
export const TEXT_CHAR_WIDTH = 0.6;

/** A formula's size at its font size, in units. */
export interface MathBox {
  w: number;
  ascent: number;
  descent: number;
}

export type MathMeasure = (latex: string, fontSize: number, bold: boolean) => MathBox | null | undefined;

// Registered by the math runtime once loaded; until then formulas are
// estimated as their text form.
let registered: MathMeasure | null = null;

export function setMathMeasure(measure: MathMeasure | null): void {
  registered = measure;
}

/** The measure registered now, or null. */
export function currentMathMeasure(): MathMeasure | null {
  return registered;
}

/** A run's piece on one line; `box` when it is a formula that could be measured. */
export interface TextSeg extends BRun {
  box?: MathBox;
}

export interface TextLine {
  segs: TextSeg[];
  /** Largest font size on the line, never below the box's. */
  size: number;
  /** Largest ascent and descent of the measured formulas; absent when none. */
  mathAscent?: number;
  mathDescent?: number;
}

export interface TextLayout {
  /** The box's own font size. */
  base: number;
  lines: TextLine[];
}

export interface LineMetrics {
  height: number;
  /** Below the line's top. */
  baseline: number;
}

// A measure that throws or answers nonsense must not take the board down:
// the formula is then estimated like one not yet measured.
function measured(measure: MathMeasure, r: BRun): MathBox | null {
  let box: MathBox | null | undefined;
  try {
    box = measure(r.math!, r.fontSize, r.bold);
  } catch {
    return null;
  }
  if (!box || !Number.isFinite(box.w) || !Number.isFinite(box.ascent) || !Number.isFinite(box.descent)) return null;
  return { w: box.w, ascent: box.ascent, descent: box.descent };
}

/** Lines of a text box; `measure` null estimates every formula as text. */
export function textLines(p: BProps, measure: MathMeasure | null = registered): TextLayout {
  const base = p.fontSize ?? DEFAULT_FONT_PX;
  let line: TextLine = { segs: [], size: base };
  const lines = [line];
  for (const r of runsOf(p)) {
    if (r.math) {
      if (r.fontSize > line.size) line.size = r.fontSize;
      const box = measure ? measured(measure, r) : null;
      if (box) {
        line.segs.push({ ...r, box });
        line.mathAscent = line.mathAscent === undefined ? box.ascent : Math.max(line.mathAscent, box.ascent);
        line.mathDescent = line.mathDescent === undefined ? box.descent : Math.max(line.mathDescent, box.descent);
      } else {
        line.segs.push(r);
      }
      continue;
    }
    const parts = r.text.split('\n');
    for (let i = 0; i < parts.length; i++) {
      if (i > 0) {
        line = { segs: [], size: base };
        lines.push(line);
      }
      // Also an empty part: the run reaches this line and its size shows in the caret line.
      if (r.fontSize > line.size) line.size = r.fontSize;
      const part = parts[i]!;
      if (part !== '') line.segs.push({ ...r, text: part });
    }
  }
  return { base, lines };
}

export function lineMetrics(line: TextLine): LineMetrics {
  const size = line.size;
  const baseline0 = (TEXT_BASELINE + TEXT_HALF_LEADING) * size;
  const descent0 = TEXT_LINE * size - baseline0;
  if (line.mathAscent === undefined && line.mathDescent === undefined) {
    return { height: TEXT_LINE * size, baseline: baseline0 };
  }
  const pad = TEXT_HALF_LEADING * size;
  const ascent = Math.max(baseline0, (line.mathAscent ?? 0) + pad);
  const descent = Math.max(descent0, (line.mathDescent ?? 0) + pad);
  return { height: Math.max(TEXT_LINE * size, ascent + descent), baseline: ascent };
}

/** Each line's baseline, below the anchor. */
export function lineBaselines(layout: TextLayout): number[] {
  let top = -TEXT_HALF_LEADING * layout.base;
  const out: number[] = [];
  for (const line of layout.lines) {
    const m = lineMetrics(line);
    out.push(top + m.baseline);
    top = top + m.height;
  }
  return out;
}

/** Baseline below the anchor of a formula standing alone; ascent and descent in thousandths of a unit. */
export function mathBaseline(fontSize: number, ascent: number, descent: number): number {
  const line: TextLine = { segs: [], size: fontSize, mathAscent: ascent / 1000, mathDescent: descent / 1000 };
  return lineBaselines({ base: fontSize, lines: [line] })[0]!;
}

export function textHeight(lines: readonly TextLine[]): number {
  let h = 0;
  for (const line of lines) h += lineMetrics(line).height;
  return h;
}

export function segWidthEstimate(seg: TextSeg): number {
  return seg.box ? seg.box.w : seg.text.length * seg.fontSize * TEXT_CHAR_WIDTH;
}

/** The widest line's estimated width. */
export function textWidth(lines: readonly TextLine[]): number {
  let w = 0;
  for (const line of lines) {
    let lw = 0;
    for (const seg of line.segs) lw += segWidthEstimate(seg);
    if (lw > w) w = lw;
  }
  return w;
}
