// Where a formula picture sits in a line of text: its size in CSS pixels and
// how far it drops so that the formula's baseline is the text's.

import type { MathLayout } from '../board/math/layout-record';

/** Formulas are laid out at this many board units per em and scaled to the text. */
export const LAYOUT_SIZE = 16;
export const CHIP_SIZE = 18;

export interface ChipBox {
  /** Pixels per board unit. */
  k: number;
  width: number;
  height: number;
  /** CSS vertical-align, in px. */
  align: number;
  /** The baseline's distance from the top, in px. */
  baseline: number;
}

export function chipBox(layout: Pick<MathLayout, 'w' | 'ascent' | 'descent'>, size: number): ChipBox {
  const k = size / LAYOUT_SIZE;
  const px = (v: number) => (v / 1000) * k;
  return {
    k,
    // One pixel of room on each side for antialiased edges.
    width: Math.ceil(px(layout.w)) + 2,
    height: Math.ceil(px(layout.ascent + layout.descent)) + 2,
    align: -Math.round(px(layout.descent)) - 1,
    baseline: 1 + px(layout.ascent),
  };
}
