// Geometry of a selection: which objects a marquee takes, the frame drawn
// around the selected objects, and how far a selection may move.

import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { bounds, frameAabb, frameCorners, hasRotation, inRect, overlap, rotatedFrame, type Frame, type Rect, type Shape } from '../model/geometry';
import { BOARD_H as PAGE_H, BOARD_W as PAGE_W } from '../model/units';

type P = readonly [number, number];

/** The projections of both polygons on every edge normal of both overlap. */
function convexOverlap(a: readonly P[], b: readonly P[]): boolean {
  for (const poly of [a, b]) {
    for (let i = 0; i < poly.length; i++) {
      const p = poly[i]!;
      const q = poly[(i + 1) % poly.length]!;
      const nx = q[1] - p[1];
      const ny = p[0] - q[0];
      if (nx === 0 && ny === 0) continue;
      let a0 = Infinity;
      let a1 = -Infinity;
      for (const [x, y] of a) {
        const d = x * nx + y * ny;
        if (d < a0) a0 = d;
        if (d > a1) a1 = d;
      }
      let b0 = Infinity;
      let b1 = -Infinity;
      for (const [x, y] of b) {
        const d = x * nx + y * ny;
        if (d < b0) b0 = d;
        if (d > b1) b1 = d;
      }
      if (a1 < b0 || b1 < a0) return false;
    }
  }
  return true;
}

const cornersOf = (r: Rect): P[] => [
  [r.x, r.y],
  [r.x + r.w, r.y],
  [r.x + r.w, r.y + r.h],
  [r.x, r.y + r.h],
];

/** Whether a segment meets the rectangle: an end inside, else the separating-axis test. */
function segmentMeets(x1: number, y1: number, x2: number, y2: number, r: Rect, rc: readonly P[]): boolean {
  if (inRect(r, x1, y1) || inRect(r, x2, y2)) return true;
  if (Math.max(x1, x2) < r.x || Math.min(x1, x2) > r.x + r.w || Math.max(y1, y2) < r.y || Math.min(y1, y2) > r.y + r.h) return false;
  return convexOverlap(
    [
      [x1, y1],
      [x2, y2],
    ],
    rc,
  );
}

/** Whether a marquee rectangle takes the object. */
export function touchesRect(o: Shape, rect: Rect): boolean {
  // A type this version does not know is not drawn, so not taken either.
  if (o.type === ObjectType.UNSPECIFIED || !overlap(bounds(o), rect)) return false;
  const f = rotatedFrame(o);
  if (f) return convexOverlap(frameCorners(f), cornersOf(rect));
  if (o.props.box || hasRotation(o.type)) return true;
  const pts = o.props.points;
  const n = pts.length - (pts.length % 2);
  if (n === 2) return inRect(rect, pts[0]!, pts[1]!);
  const rc = cornersOf(rect);
  for (let i = 2; i < n; i += 2) if (segmentMeets(pts[i - 2]!, pts[i - 1]!, pts[i]!, pts[i + 1]!, rect, rc)) return true;
  return false;
}

/** One turnable object: its turned frame; otherwise the unturned union of every object's box. */
export function selectionFrame(objects: readonly Shape[]): Frame | null {
  if (objects.length === 0) return null;
  if (objects.length === 1 && hasRotation(objects[0]!.type)) {
    const f = rotatedFrame(objects[0]!, true);
    if (f) return f;
  }
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (const o of objects) {
    const f = rotatedFrame(o, true);
    const r = f ? frameAabb(f) : bounds(o);
    if (r.x < x0) x0 = r.x;
    if (r.y < y0) y0 = r.y;
    if (r.x + r.w > x1) x1 = r.x + r.w;
    if (r.y + r.h > y1) y1 = r.y + r.h;
  }
  return { cx: (x0 + x1) / 2, cy: (y0 + y1) / 2, w: x1 - x0, h: y1 - y0, rot: 0 };
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** The shift, cut so that the frame's centre stays on the page. */
export function clampShift(frame: Frame, dx: number, dy: number): [number, number] {
  return [clamp(frame.cx + dx, 0, PAGE_W) - frame.cx, clamp(frame.cy + dy, 0, PAGE_H) - frame.cy];
}
