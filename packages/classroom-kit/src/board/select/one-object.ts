// The exact props of one object after a gesture: a single object changes
// with a SetProps of its whole props, computed here from the gesture's
// resulting frame and matrix.

import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import type { Frame } from '../model/geometry';
import type { BObject, BProps } from '../model/types';
import { normCdeg, type Matrix } from '../transform';

/** Text sizes a single-object scale keeps to. */
export const FONT_MIN = 8;
export const FONT_MAX = 200;

export interface GestureResult {
  m: Matrix;
  /** Radians turned. */
  rot: number;
  scale: number;
  frame: Frame;
}

const cdegOf = (rad: number): number => Math.round((rad * 18000) / Math.PI);

function mapPoints(points: readonly number[], m: Matrix): number[] {
  const out = points.slice();
  for (let i = 0; i + 1 < points.length; i += 2) {
    const x = points[i]!;
    const y = points[i + 1]!;
    out[i] = m[0] * x + m[2] * y + m[4];
    out[i + 1] = m[1] * x + m[3] * y + m[5];
  }
  return out;
}

const fontOf = (size: number, scale: number): number => Math.min(FONT_MAX, Math.max(FONT_MIN, Math.round(size * scale)));

export function oneObjectProps(o: BObject, r: GestureResult): BProps {
  const p = o.props;
  switch (o.type) {
    case ObjectType.RECT:
    case ObjectType.ELLIPSE:
    case ObjectType.IMAGE:
      if (p.box) {
        const f = r.frame;
        return { ...p, box: { x: f.cx - f.w / 2, y: f.cy - f.h / 2, w: f.w, h: f.h }, rotation: normCdeg(cdegOf(f.rot)) };
      }
      return { ...p, points: mapPoints(p.points, r.m) };
    case ObjectType.TEXT: {
      const out: BProps = { ...p, points: mapPoints(p.points, r.m), rotation: normCdeg((p.rotation ?? 0) + cdegOf(r.rot)) };
      if (p.fontSize !== undefined) out.fontSize = fontOf(p.fontSize, r.scale);
      if (p.runs) out.runs = p.runs.map((run) => ({ ...run, fontSize: fontOf(run.fontSize, r.scale) }));
      return out;
    }
    default:
      return { ...p, points: mapPoints(p.points, r.m) };
  }
}

/** Whether a gesture's matrix moves nothing. */
export function isIdentity(m: Matrix): boolean {
  return Math.abs(m[0] - 1) < 1e-9 && Math.abs(m[1]) < 1e-9 && Math.abs(m[2]) < 1e-9 && Math.abs(m[3] - 1) < 1e-9 && Math.abs(m[4]) < 1e-6 && Math.abs(m[5]) < 1e-6;
}
