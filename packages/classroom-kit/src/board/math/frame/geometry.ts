// The frame's canvas geometry around a formula being edited, the mapping
// of canvas points to layout units, and the floating copy's scale.

import { mathBaseline } from '../../model/layout';
import { BOARD_W } from '../../model/units';
import type { EditOutput } from '../edit-record';
import type { MathLayout } from '../layout-record';
import { MATH_MIN_W_PX, type MathEditState } from '../mathedit';

export const MIN_H = 36;
export const PAD = 8;
/** Room after the caret for the name of the template Tab would insert. */
export const GHOST_ROOM = 168;

export interface FrameGeometry {
  /** px per layout unit. */
  u: number;
  /** The baseline below the anchor, px. */
  baseline: number;
  width: number;
  height: number;
  /** The canvas relative to the anchor, px. */
  left: number;
  top: number;
  canvasW: number;
  canvasH: number;
}

export function geometry(out: Pick<EditOutput, 'layout' | 'ghost'>, state: Pick<MathEditState, 'fontSize'>, scale: number): FrameGeometry {
  const l = out.layout;
  const u = scale / 1000;
  const baseline = mathBaseline(state.fontSize, l.ascent, l.descent) * scale;
  const height = Math.max((l.ascent + l.descent) * u, MIN_H);
  const width = Math.max(l.w * u, MATH_MIN_W_PX);
  return {
    u,
    baseline,
    width,
    height,
    left: -PAD,
    top: baseline - l.ascent * u - PAD,
    canvasW: width + 2 * PAD + (out.ghost ? GHOST_ROOM : 0),
    canvasH: height + 2 * PAD,
  };
}

/** A canvas point in layout units. */
export function toLayout(px: number, py: number, g: Pick<FrameGeometry, 'u'>, layout: Pick<MathLayout, 'ascent'>): { x: number; y: number } {
  return { x: Math.round((px - PAD) / g.u), y: Math.round((py - PAD) / g.u - layout.ascent) };
}

/** Too wide for the page: wider than the board, or, inside text, than what is left after its x. */
export const mathTooWide = (layout: Pick<MathLayout, 'w'>, x: number, inline: boolean): boolean => layout.w / 1000 > BOARD_W - (inline ? x : 0);

export const FLOAT_W = 360;
export const FLOAT_H = 56;
export const FLOAT_MARGIN = 6;
export const FLOAT_MAX_SCALE = 40;

/** px per board unit of the floating copy. */
export function floatScale(layout: Pick<MathLayout, 'w' | 'ascent' | 'descent'>, maxW = FLOAT_W, maxH = FLOAT_H, maxScale = FLOAT_MAX_SCALE): number {
  const w = Math.max(1, layout.w) / 1000;
  const h = Math.max(1, layout.ascent + layout.descent) / 1000;
  return Math.min(maxW / w, maxH / h, maxScale);
}

/** Text of the line around a formula inside text: up to 24 characters before it and 16 after, cut with an ellipsis. */
export function lineAround(before: string, after: string): { before: string; after: string } {
  const b = before.slice(before.lastIndexOf('\n') + 1);
  const nl = after.indexOf('\n');
  const a = nl < 0 ? after : after.slice(0, nl);
  return { before: b.length > 24 ? `…${b.slice(-24)}` : b, after: a.length > 16 ? `${a.slice(0, 16)}…` : a };
}
