// Guide loci a free vertex snaps to: lines and circles, each with the
// hint that explains it, and the snap onto the nearest (or onto the
// crossing of two within reach).

import type { ShapeHint } from '../shapeassist/hints';
import { PAIR_REACH } from '../shapeassist/constants';
import { add, cross, dot, len, mul, sub, unit, type V } from './vec';

export type Locus =
  | { kind: 'line'; p: V; d: V; hint: (q: V) => ShapeHint | null }
  | { kind: 'circle'; c: V; r: number; hint: (q: V) => ShapeHint | null };

export interface LociSnap {
  x: number;
  y: number;
  hints: ShapeHint[];
  /** Whether a locus was within reach. */
  hit: boolean;
}

function distance(l: Locus, q: V): number {
  if (l.kind === 'line') return Math.abs(cross(sub(q, l.p), unit(l.d)));
  return Math.abs(len(sub(q, l.c)) - l.r);
}

function project(l: Locus, q: V): V {
  if (l.kind === 'line') {
    const d = unit(l.d);
    return add(l.p, mul(d, dot(sub(q, l.p), d)));
  }
  const v = sub(q, l.c);
  return add(l.c, mul(len(v) > 0 ? unit(v) : [1, 0], l.r));
}

function sameLine(a: Locus, b: Locus): boolean {
  if (a.kind !== 'line' || b.kind !== 'line') return false;
  const da = unit(a.d);
  return Math.abs(cross(da, unit(b.d))) < 1e-9 && Math.abs(cross(sub(b.p, a.p), da)) < 1e-6;
}

/** The crossing of two loci nearest q, or null (parallel lines, two circles, a line missing a circle). */
function crossing(a: Locus, b: Locus, q: V): V | null {
  if (a.kind === 'circle' && b.kind === 'circle') return null;
  if (a.kind === 'line' && b.kind === 'line') {
    const c = cross(a.d, b.d);
    if (Math.abs(c) < 1e-12 * len(a.d) * len(b.d)) return null;
    const t = cross(sub(b.p, a.p), b.d) / c;
    return add(a.p, mul(a.d, t));
  }
  const line = (a.kind === 'line' ? a : b) as Extract<Locus, { kind: 'line' }>;
  const circ = (a.kind === 'circle' ? a : b) as Extract<Locus, { kind: 'circle' }>;
  const d = unit(line.d);
  const f = sub(line.p, circ.c);
  const bq = dot(f, d);
  const disc = bq * bq - (dot(f, f) - circ.r * circ.r);
  if (disc < 0) return null;
  const s = Math.sqrt(disc);
  const p1 = add(line.p, mul(d, -bq - s));
  const p2 = add(line.p, mul(d, -bq + s));
  return len(sub(p1, q)) <= len(sub(p2, q)) ? p1 : p2;
}

const hintsAt = (ls: readonly Locus[], q: V): ShapeHint[] => ls.map((l) => l.hint(q)).filter((h): h is ShapeHint => h !== null);

/** Snaps (x, y) onto the loci within tol; the pointer as it is when none is. */
export function snapLoci(loci: readonly Locus[], x: number, y: number, tol: number): LociSnap {
  const q: V = [x, y];
  const near = loci
    .map((l) => ({ l, d: distance(l, q) }))
    .filter((e) => e.d <= tol)
    .sort((a, b) => a.d - b.d)
    .map((e) => e.l);
  const first = near[0];
  if (!first) return { x, y, hints: [], hit: false };
  for (const other of near.slice(1)) {
    if (sameLine(first, other)) continue;
    const c = crossing(first, other, q);
    if (c && len(sub(c, q)) <= PAIR_REACH * tol) return { x: c[0], y: c[1], hints: hintsAt([first, other], c), hit: true };
  }
  const p = project(first, q);
  return { x: p[0], y: p[1], hints: hintsAt([first, ...near.slice(1).filter((o) => sameLine(first, o))], p), hit: true };
}
