// Where the direct editing bar sits in the board frame: under the formula
// when there is room, else over it, and never past the frame's edges (the
// frame clips what leaves it).

import type { RefObject } from 'react';
import { useHostSize } from '../../useHostSize';

export interface PlaceBox {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface BarPlace {
  left: number;
  top: number;
  /** The widest the bar may be to stay in the frame. */
  room: number;
}

/** Space between the formula and the bar, px. */
export const BAR_GAP = 8;
/** Space kept between the bar and the frame's edges, px. */
export const FRAME_MARGIN = 4;

const clamp = (v: number, lo: number, hi: number) => Math.max(lo, Math.min(hi, v));

/**
 * The bar's corner in frame px for the formula's box and the bar's size:
 * below the formula when it fits, else above; when neither fits, on the side
 * with more room, pulled inside the frame (it may then cover the formula).
 */
export function placeDirectBar(formula: PlaceBox, bar: { w: number; h: number }, frame: { w: number; h: number }): BarPlace {
  const room = Math.max(0, frame.w - 2 * FRAME_MARGIN);
  const lowest = frame.h - FRAME_MARGIN - bar.h;
  const below = formula.y + formula.h + BAR_GAP;
  const above = formula.y - BAR_GAP - bar.h;
  let top: number;
  if (below <= lowest) top = below;
  else if (above >= FRAME_MARGIN) top = above;
  else top = frame.h - (formula.y + formula.h) >= formula.y ? below : above;
  top = Math.max(FRAME_MARGIN, Math.min(lowest, top));
  const left = clamp(formula.x, FRAME_MARGIN, Math.max(FRAME_MARGIN, frame.w - FRAME_MARGIN - Math.min(bar.w, room)));
  return { left, top, room };
}

/**
 * The bar's place, following its own size as its message changes; without a
 * frame size (not yet measured) it sits under the formula as drawn.
 */
export function useDirectBarPlace(bar: RefObject<HTMLElement | null>, formula: PlaceBox, frame: { w: number; h: number } | undefined): BarPlace | null {
  const size = useHostSize(bar, true);
  if (!frame || frame.w <= 0 || frame.h <= 0) return null;
  return placeDirectBar(formula, size, frame);
}
