// The assists while a shape is drawn: snapping the end onto other shapes'
// points, locking lines to the axes and diagonals, evening nearly square
// boxes, and keeping the outline inside the page.

import { BOARD_H, BOARD_W } from '../model/units';
import { nearestAnchor, nearestExcept } from './anchors';
import { AXIS_DEG, EVEN_PX, EVEN_RATIO, SNAP_POINT_PX } from './constants';
import { axisRad, type AssistOpts, type AssistResult, type BoxOpts } from './hints';

const plain = (x: number, y: number): AssistResult => ({ x, y, hints: [], snapped: null });

/** The end of a line from (x0, y0) towards the pointer (x, y). */
export function assistLine(x0: number, y0: number, x: number, y: number, o: AssistOpts): AssistResult {
  if (o.alt) return plain(x, y);
  if (!o.shift) {
    const a = nearestExcept(o.anchors, x, y, o.tol, x0, y0);
    if (a) return { x: a[0], y: a[1], hints: [], snapped: a };
  }
  const dx = x - x0;
  const dy = y - y0;
  if (Math.hypot(dx, dy) < o.tol) return plain(x, y);
  const deg = (Math.atan2(dy, dx) * 180) / Math.PI;
  const step = o.shift ? 15 : 45;
  const near = Math.round(deg / step) * step;
  if (!o.shift && Math.abs(deg - near) > AXIS_DEG) return plain(x, y);
  const ux = Math.cos(axisRad(near));
  const uy = Math.sin(axisRad(near));
  const len = dx * ux + dy * uy;
  let ex = x0 + len * ux;
  let ey = y0 + len * uy;
  if (Math.abs(ex - x0) < 1e-6) ex = x0;
  if (Math.abs(ey - y0) < 1e-6) ey = y0;
  const fold = ((near % 180) + 180) % 180;
  return { x: ex, y: ey, hints: fold % 45 === 0 ? [{ kind: 'axis', x: x0, y: y0, deg: fold }] : [], snapped: null };
}

/** Whether a w × h box is close enough to even at this tolerance. */
export function nearlyEven(w: number, h: number, tol: number): boolean {
  const m = Math.max(w, h);
  return m >= 2 * tol && Math.abs(w - h) <= Math.max((EVEN_PX / SNAP_POINT_PX) * tol, EVEN_RATIO * m);
}

/** The far corner of a box (rectangle, ellipse, polygon) from (x0, y0) towards the pointer. */
export function assistBox(x0: number, y0: number, x: number, y: number, o: BoxOpts): AssistResult {
  if (o.alt && !o.even) return plain(x, y);
  const dx = x - x0;
  const dy = y - y0;
  const w = Math.abs(dx);
  const h = Math.abs(dy);
  if (o.even || o.shift || nearlyEven(w, h, o.tol)) {
    const m = Math.max(w, h);
    const ex = x0 + (dx < 0 ? -m : m);
    const ey = y0 + (dy < 0 ? -m : m);
    return { x: ex, y: ey, hints: [{ kind: o.round ? 'circle' : 'square', box: [x0, y0, ex, ey] }], snapped: null };
  }
  const a = nearestAnchor(o.anchors, x, y, o.tol);
  return a ? { x: a[0], y: a[1], hints: [], snapped: a } : plain(x, y);
}

/** The point kept inside the page by half the stroke width. */
export function insetPoint(x: number, y: number, hw: number): [number, number] {
  const cx = Math.min(Math.max(x, hw), BOARD_W - hw);
  const cy = Math.min(Math.max(y, hw), BOARD_H - hw);
  return [cx, cy];
}

/**
 * The end of a shape drawn from (x0, y0) kept inside the page. An even
 * shape keeps its sides equal, shortened to the room left towards the far
 * edges, so a circle at the edge shrinks instead of squashing.
 */
export function insetShapeEnd(x0: number, y0: number, x1: number, y1: number, hw: number, even: boolean): [number, number] {
  if (!even) return insetPoint(x1, y1, hw);
  const dx = x1 - x0;
  const dy = y1 - y0;
  const sx = dx < 0 ? -1 : 1;
  const sy = dy < 0 ? -1 : 1;
  const roomX = sx > 0 ? BOARD_W - hw - x0 : x0 - hw;
  const roomY = sy > 0 ? BOARD_H - hw - y0 : y0 - hw;
  const room = Math.max(0, Math.min(roomX, roomY));
  const side = Math.min(Math.max(Math.abs(dx), Math.abs(dy)), room);
  return [x0 + sx * side, y0 + sy * side];
}
