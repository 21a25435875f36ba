// What the live layer clears before it paints. While a stroke is drawn and
// nothing else is on the layer, only the stroke's own box (with the box it
// had on the last paint) is cleared, not the whole canvas: clearing and
// showing the whole layer again on every move is most of a software-drawn
// frame, and ink that waits for it shows a frame later.

import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import type { View } from '../viewcache/cache';
import type { Drawable } from './objects';

/** A box in canvas px. */
export interface PxBox {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

/**
 * Board units beyond the points that a stroke's ink may reach, per unit of
 * size: a pressure-style body is up to twice the nominal radius, and its
 * fitted centre line may leave the points by a unit or two.
 */
const INK_REACH_PER_SIZE = 1.5;
const INK_REACH = 4;
/** Canvas px of antialiasing around it. */
const EDGE_PX = 2;

/** The canvas-px box the stroke's ink lies in, or null when it has no points or is not a stroke. */
export function strokeBox(own: Drawable, view: View, scale: number): PxBox | null {
  if (own.type !== ObjectType.STROKE) return null;
  const p = own.props.points;
  if (p.length < 2) return null;
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (let i = 0; i + 1 < p.length; i += 2) {
    const x = p[i]!;
    const y = p[i + 1]!;
    // A point that is not finite: no box to trust.
    if (!(x - x === 0 && y - y === 0)) return null;
    if (x < x0) x0 = x;
    if (x > x1) x1 = x;
    if (y < y0) y0 = y;
    if (y > y1) y1 = y;
  }
  // A stroke without a size is drawn at size 4.
  const size = Math.max(0, own.props.size ?? 4);
  if (!Number.isFinite(size)) return null;
  const reach = INK_REACH + INK_REACH_PER_SIZE * size;
  const k = scale * view.zoom;
  const box = {
    x0: Math.floor((x0 - reach - view.x) * k) - EDGE_PX,
    y0: Math.floor((y0 - reach - view.y) * k) - EDGE_PX,
    x1: Math.ceil((x1 + reach - view.x) * k) + EDGE_PX,
    y1: Math.ceil((y1 + reach - view.y) * k) + EDGE_PX,
  };
  return Number.isFinite(box.x0 + box.y0 + box.x1 + box.y1) ? box : null;
}

/** Where a paint of the layer drew: within a box, nowhere, or anywhere (null). */
export type Drawn = PxBox | 'nothing' | null;

/**
 * The box to clear before a paint that will draw within `now`: the union of
 * that with where the last paint drew, within the canvas; null for the
 * whole canvas (the last paint or this one may have drawn anywhere).
 */
export function clearBox(last: Drawn, now: Drawn, width: number, height: number): PxBox | null {
  if (last === null || now === null) return null;
  if (last === 'nothing' && now === 'nothing') return { x0: 0, y0: 0, x1: 0, y1: 0 };
  const a = last === 'nothing' ? (now as PxBox) : last;
  const b = now === 'nothing' ? a : now;
  return {
    x0: Math.max(0, Math.min(a.x0, b.x0)),
    y0: Math.max(0, Math.min(a.y0, b.y0)),
    x1: Math.min(width, Math.max(a.x1, b.x1)),
    y1: Math.min(height, Math.max(a.y1, b.y1)),
  };
}
