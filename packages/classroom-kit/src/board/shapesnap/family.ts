// What a polygon is, read from its geometry alone (not from the kind that
// drew it): the editing assists keep that character.

import { isRegularPolygon } from '../vertexedit/vertices';
import { PAR_TOL } from '../shapeassist/constants';
import { at, cross, dot, len, sub, type V } from './vec';

export type PolyFamily =
  | { kind: 'rect' }
  | { kind: 'rhombus' }
  | { kind: 'parallelogram' }
  /** Pair 0: sides 0–1 and 2–3 are the bases; pair 1: sides 1–2 and 3–0. */
  | { kind: 'trapezoid'; pair: 0 | 1 }
  /** The right angle at vertex `at`. */
  | { kind: 'right_triangle'; at: number }
  | { kind: 'regular' }
  | { kind: 'free' };

export const isParallel = (a: V, b: V): boolean => Math.abs(cross(a, b)) < PAR_TOL * len(a) * len(b);
export const isRight = (a: V, b: V): boolean => Math.abs(dot(a, b)) < PAR_TOL * len(a) * len(b);
export const sameLength = (a: number, b: number): boolean => Math.abs(a - b) <= PAR_TOL * Math.max(a, b);

function sides(points: readonly number[]): V[] {
  const n = points.length >> 1;
  const out: V[] = [];
  for (let i = 0; i < n; i++) out.push(sub(at(points, i + 1), at(points, i)));
  return out;
}

export function polyFamily(points: readonly number[]): PolyFamily {
  const n = points.length >> 1;
  if (n < 3) return { kind: 'free' };
  const e = sides(points);
  if (e.some((s) => len(s) === 0)) return { kind: 'free' };
  if (n === 4) {
    if (e.every((s, i) => isRight(s, e[(i + 3) % 4]!))) return { kind: 'rect' };
    const p0 = isParallel(e[0]!, e[2]!);
    const p1 = isParallel(e[1]!, e[3]!);
    if (p0 && p1) {
      const l = e.map(len);
      return l.every((x) => sameLength(x, l[0]!)) ? { kind: 'rhombus' } : { kind: 'parallelogram' };
    }
    if (p0 !== p1) return { kind: 'trapezoid', pair: p0 ? 0 : 1 };
    return { kind: 'free' };
  }
  if (n === 3) {
    for (let i = 0; i < 3; i++) if (isRight(e[(i + 2) % 3]!, e[i]!)) return { kind: 'right_triangle', at: i };
  }
  return isRegularPolygon(points) ? { kind: 'regular' } : { kind: 'free' };
}
