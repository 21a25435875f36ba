// Snap points of the shapes on a page.

import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { cdegToRad } from '../model/geometry';
import type { BObject } from '../model/types';

/** Flat x, y pairs: line ends, polygon vertices, box centres, corners (rectangles) and edge midpoints, turned with the object. */
export function anchorPoints(page: { objects: ReadonlyMap<string, BObject> } | null | undefined, skip?: string | null): number[] {
  const out: number[] = [];
  if (!page) return out;
  for (const o of page.objects.values()) {
    if (o.id === skip) continue;
    const p = o.props.points;
    switch (o.type) {
      case ObjectType.LINE:
      case ObjectType.ARROW:
        if (p.length >= 4) out.push(p[0]!, p[1]!, p[p.length - 2]!, p[p.length - 1]!);
        break;
      case ObjectType.POLYGON:
        for (let i = 0; i + 1 < p.length; i += 2) out.push(p[i]!, p[i + 1]!);
        break;
      case ObjectType.RECT:
      case ObjectType.ELLIPSE: {
        const b = o.props.box;
        if (!b) break;
        const cx = b.x + b.w / 2;
        const cy = b.y + b.h / 2;
        const hw = Math.abs(b.w) / 2;
        const hh = Math.abs(b.h) / 2;
        const rot = cdegToRad(o.props.rotation ?? 0);
        const cos = Math.cos(rot);
        const sin = Math.sin(rot);
        const at = (dx: number, dy: number) => out.push(cx + dx * cos - dy * sin, cy + dx * sin + dy * cos);
        at(0, 0);
        if (o.type === ObjectType.RECT) {
          at(-hw, -hh);
          at(hw, -hh);
          at(hw, hh);
          at(-hw, hh);
        }
        at(0, -hh);
        at(hw, 0);
        at(0, hh);
        at(-hw, 0);
        break;
      }
      default:
        break;
    }
  }
  return out;
}

/** The closest point within tol (the later of equally near ones), or null. */
export function nearestAnchor(points: readonly number[], x: number, y: number, tol: number): [number, number] | null {
  return nearestExcept(points, x, y, tol, NaN, NaN);
}

/** nearestAnchor, never giving the point (sx, sy). */
export function nearestExcept(points: readonly number[], x: number, y: number, tol: number, sx: number, sy: number): [number, number] | null {
  let best = -1;
  let bestD = tol * tol;
  for (let i = 0; i + 1 < points.length; i += 2) {
    const px = points[i]!;
    const py = points[i + 1]!;
    const dx = px - x;
    const dy = py - y;
    const d = dx * dx + dy * dy;
    if (d <= bestD && !(px === sx && py === sy)) {
      bestD = d;
      best = i;
    }
  }
  return best < 0 ? null : [points[best]!, points[best + 1]!];
}
