// Where the selection bar sits over the frame: at the selection's centre,
// above it, below it near the frame's top, inside its top when it fills
// the frame from top to bottom.

import type { Rect } from '../model/geometry';
import { BOARD_H, BOARD_W } from '../model/units';
import { PANEL_MARGIN_PX } from '../canvas/constants';
import type { ViewPoint } from './view-port';

export type BarSide = 'above' | 'below' | 'inside';

export interface BarPlace {
  /** CSS px from the frame's left edge to the bar's centre. */
  x: number;
  /** Fraction of the frame's height of the edge the bar hangs on. */
  y: number;
  side: BarSide;
}

/** The selection's box in frame fractions, or null when none of it is visible. */
export function visibleBox(box: Rect, view: ViewPoint): { x0: number; y0: number; x1: number; y1: number } | null {
  const x0 = ((box.x - view.x) * view.zoom) / BOARD_W;
  const y0 = ((box.y - view.y) * view.zoom) / BOARD_H;
  const x1 = ((box.x + box.w - view.x) * view.zoom) / BOARD_W;
  const y1 = ((box.y + box.h - view.y) * view.zoom) / BOARD_H;
  if (x1 < 0 || y1 < 0 || x0 > 1 || y0 > 1) return null;
  return { x0, y0, x1, y1 };
}

export function selectionBarPlace(box: Rect, view: ViewPoint, frameWidth: number, barWidth: number): BarPlace | null {
  const f = visibleBox(box, view);
  if (!f) return null;
  const centre = Math.min(0.92, Math.max(0.08, (f.x0 + f.x1) / 2));
  const half = barWidth / 2;
  const lo = PANEL_MARGIN_PX + half;
  const hi = frameWidth - PANEL_MARGIN_PX - half;
  const x = lo > hi ? frameWidth / 2 : Math.min(hi, Math.max(lo, centre * frameWidth));
  if (f.y0 >= 0.14) return { x, y: f.y0, side: 'above' };
  if (f.y1 <= 0.86) return { x, y: f.y1, side: 'below' };
  return { x, y: Math.max(0, f.y0), side: 'inside' };
}
