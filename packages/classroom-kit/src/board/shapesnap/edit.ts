// Editing one vertex of a shape while keeping its character: a rectangle
// stays rectangular, a parallelogram keeps its parallel sides, a regular
// polygon stays regular. Alt moves just the vertex.

import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { rectOf, type Shape } from '../model/geometry';
import type { BProps } from '../model/types';
import { nearestAnchor } from '../shapeassist/anchors';
import { assistBox, assistLine, nearlyEven } from '../shapeassist/assist';
import { AXIS_DEG, MIN_RADIUS, MIN_SIDE } from '../shapeassist/constants';
import type { ShapeHint } from '../shapeassist/hints';
import { atLeast, boxCorners, centroid, dragVertex, isCircle, turnRegular, vertexHandlesOf } from '../vertexedit/vertices';
import { polyFamily, sameLength } from './family';
import { snapLoci, type Locus } from './loci';
import { add, at, cross, dot, flat, len, mul, perp, sub, unit, type V } from './vec';

export interface EditOpts {
  /** Snap distance, board units. */
  tol: number;
  /** Snap points of the other shapes. */
  anchors: readonly number[];
  shift?: boolean;
  alt?: boolean;
}

export interface EditResult {
  props: BProps;
  hints: ShapeHint[];
  snapped: [number, number] | null;
  /** The dragged point after assists. */
  at: [number, number];
}

const rightAt = (p: V, toA: V, toB: V): ShapeHint => {
  const u = unit(toA);
  const v = unit(toB);
  return { kind: 'right', x: p[0], y: p[1], ux: u[0], uy: u[1], vx: v[0], vy: v[1] };
};

const seg = (a: V, b: V): [number, number, number, number] => [a[0], a[1], b[0], b[1]];

export function editVertex(o: Shape, i: number, x: number, y: number, opts: EditOpts): EditResult {
  const p = o.props;
  const done = (props: BProps, q: V, hints: ShapeHint[] = [], snapped: [number, number] | null = null): EditResult => ({
    props,
    hints,
    snapped,
    at: [q[0], q[1]],
  });
  if (opts.alt) return done(dragVertex(o, i, x, y, false), [x, y]);
  if (o.type === ObjectType.LINE || o.type === ObjectType.ARROW) {
    const hs = vertexHandlesOf(o);
    if (!hs) return done(p, [x, y]);
    const other: V = i === 0 ? [hs[2]!, hs[3]!] : [hs[0]!, hs[1]!];
    const r = assistLine(other[0], other[1], x, y, { anchors: opts.anchors, tol: opts.tol, shift: opts.shift });
    return done(dragVertex(o, i, r.x, r.y, false), [r.x, r.y], r.hints, r.snapped);
  }
  if ((o.type === ObjectType.RECT || o.type === ObjectType.ELLIPSE) && p.box && !p.rotation) {
    const c = boxCorners(p.box);
    const k = ((i % 4) + 4) % 4;
    const ox = c[2 * ((k + 2) % 4)]!;
    const oy = c[2 * ((k + 2) % 4) + 1]!;
    const round = o.type === ObjectType.ELLIPSE;
    const r = assistBox(ox, oy, x, y, { anchors: opts.anchors, tol: opts.tol, shift: opts.shift || isCircle(o), round });
    const dx = atLeast(r.x - ox, MIN_SIDE, c[2 * k]! - ox);
    const dy = atLeast(r.y - oy, MIN_SIDE, c[2 * k + 1]! - oy);
    return done({ ...p, box: rectOf(ox, oy, ox + dx, oy + dy) }, [ox + dx, oy + dy], r.hints, r.snapped);
  }
  if (o.type !== ObjectType.POLYGON || p.points.length < 6) return done(dragVertex(o, i, x, y, true), [x, y]);
  const pts = p.points;
  const q: V = [x, y];
  const fam = polyFamily(pts);
  switch (fam.kind) {
    case 'rect':
      return editRect(p, i, q, opts);
    case 'right_triangle':
      return editRightTriangle(p, i, fam.at, q);
    case 'rhombus':
      return editRhombus(p, i, q, opts);
    case 'parallelogram':
      return editParallelogram(p, i, q, opts);
    case 'trapezoid':
      return editTrapezoid(p, i, fam.pair, q, opts);
    case 'regular':
      return editRegular(p, i, q);
    case 'free':
      return editFree(p, i, q, opts);
  }
}

/** Sides s along u and t along v from o, each at least MIN_SIDE in its own direction. */
function boxFrom(o: V, u: V, v: V, s: number, t: number): { a: V; b: V; c: V } {
  const a = add(o, mul(u, s));
  const b = add(o, mul(v, t));
  return { a, b, c: add(a, mul(v, t)) };
}

function editRect(p: BProps, i: number, q: V, opts: EditOpts): EditResult {
  const pts = p.points;
  const O = at(pts, i + 2);
  const A = at(pts, i + 1);
  const B = at(pts, i + 3);
  const u = unit(sub(A, O));
  const v = unit(sub(B, O));
  const d = sub(q, O);
  let s = atLeast(dot(d, u), MIN_SIDE, 1);
  let t = atLeast(dot(d, v), MIN_SIDE, 1);
  const square = sameLength(len(sub(A, O)), len(sub(B, O)));
  const even = opts.shift || square || nearlyEven(Math.abs(s), Math.abs(t), opts.tol);
  if (even) {
    const m = Math.max(Math.abs(s), Math.abs(t));
    s = Math.sign(s) * m;
    t = Math.sign(t) * m;
  }
  const r = boxFrom(O, u, v, s, t);
  const out: V[] = [];
  out[((i % 4) + 4) % 4] = r.c;
  out[(i + 1) % 4] = r.a;
  out[(i + 2) % 4] = O;
  out[(i + 3) % 4] = r.b;
  const hints: ShapeHint[] = [rightAt(r.c, sub(r.a, r.c), sub(r.b, r.c))];
  if (even) hints.push({ kind: 'square', box: seg(O, r.c), corners: flat(out) });
  return { props: { ...p, points: flat(out) }, hints, snapped: null, at: r.c };
}

function editRightTriangle(p: BProps, i: number, ri: number, q: V): EditResult {
  const pts = p.points;
  const k = ((i % 3) + 3) % 3;
  const out: V[] = [at(pts, 0), at(pts, 1), at(pts, 2)];
  const R = out[ri]!;
  if (k === ri) {
    const ai = (ri + 1) % 3;
    const bi = (ri + 2) % 3;
    const A = out[ai]!;
    const B = out[bi]!;
    const O = sub(add(A, B), R);
    const u = unit(sub(A, O));
    const v = unit(sub(B, O));
    const d = sub(q, O);
    const r = boxFrom(O, u, v, atLeast(dot(d, u), MIN_SIDE, 1), atLeast(dot(d, v), MIN_SIDE, 1));
    out[ai] = r.a;
    out[bi] = r.b;
    out[ri] = r.c;
    return { props: { ...p, points: flat(out) }, hints: [rightAt(r.c, sub(r.a, r.c), sub(r.b, r.c))], snapped: null, at: r.c };
  }
  const fi = 3 - k - ri;
  const F = out[fi]!;
  const D = out[k]!;
  const u = unit(sub(R, F));
  const v = unit(sub(D, R));
  const d = sub(q, F);
  const s = atLeast(dot(d, u), MIN_SIDE, 1);
  const t = atLeast(dot(d, v), MIN_SIDE, 1);
  const R2 = add(F, mul(u, s));
  const D2 = add(R2, mul(v, t));
  out[ri] = R2;
  out[k] = D2;
  return { props: { ...p, points: flat(out) }, hints: [rightAt(R2, sub(F, R2), sub(D2, R2))], snapped: null, at: D2 };
}

function editRhombus(p: BProps, i: number, q: V, opts: EditOpts): EditResult {
  const pts = p.points;
  const O = at(pts, i + 2);
  const J = at(pts, i + 1);
  const K = at(pts, i + 3);
  const old = at(pts, i);
  const r = assistLine(O[0], O[1], q[0], q[1], { anchors: [], tol: opts.tol, shift: opts.shift });
  let diag = sub([r.x, r.y], O);
  if (len(diag) === 0) diag = sub(old, O);
  const dir = unit(diag);
  let d1 = Math.max(len(diag), 2 * MIN_SIDE);
  const d2 = len(sub(J, K));
  const hints = r.hints.slice();
  const square = Math.abs(d1 - d2) <= opts.tol;
  if (square) d1 = d2;
  const E = add(O, mul(dir, d1));
  const M = mul(add(O, E), 0.5);
  // J stays on the side of the dragged diagonal it was on.
  const side = cross(sub(old, O), sub(J, O)) * cross(dir, perp(dir)) >= 0 ? 1 : -1;
  const n = mul(perp(dir), (side * d2) / 2);
  const out: V[] = [];
  out[((i % 4) + 4) % 4] = E;
  out[(i + 1) % 4] = add(M, n);
  out[(i + 2) % 4] = O;
  out[(i + 3) % 4] = sub(M, n);
  if (square) hints.push({ kind: 'square', box: seg(O, E), corners: flat(out) });
  return { props: { ...p, points: flat(out) }, hints, snapped: null, at: E };
}

/** Lines through k making the leg k→vertex perpendicular to `side` (which runs on from the vertex), horizontal or vertical. */
function legLoci(k: V, side: V): Locus[] {
  return [
    { kind: 'line', p: k, d: perp(side), hint: (q) => rightAt(q, side, sub(k, q)) },
    { kind: 'line', p: k, d: [1, 0], hint: () => ({ kind: 'axis', x: k[0], y: k[1], deg: 0 }) },
    { kind: 'line', p: k, d: [0, 1], hint: () => ({ kind: 'axis', x: k[0], y: k[1], deg: 90 }) },
  ];
}

/** How far a direction lies from the nearest axis, radians. */
function offAxis(d: V): number {
  const a = Math.abs(Math.atan2(d[1], d[0])) % (Math.PI / 2);
  return Math.min(a, Math.PI / 2 - a);
}

function editParallelogram(p: BProps, i: number, q: V, opts: EditOpts): EditResult {
  const pts = p.points;
  const k = ((i % 4) + 4) % 4;
  const P = at(pts, k);
  const prev = at(pts, k + 3);
  const next = at(pts, k + 1);
  const withNext = offAxis(sub(next, P)) <= offAxis(sub(prev, P));
  const ni = withNext ? (k + 1) % 4 : (k + 3) % 4;
  const ki = withNext ? (k + 3) % 4 : (k + 1) % 4;
  const N = at(pts, ni);
  const K = at(pts, ki);
  const side = sub(N, P);
  const s = snapLoci(legLoci(K, side), q[0], q[1], opts.tol);
  const moved: V = [s.x, s.y];
  const delta = sub(moved, P);
  const out: V[] = [0, 1, 2, 3].map((j) => at(pts, j));
  out[k] = moved;
  out[ni] = add(N, delta);
  const opp = at(pts, k + 2);
  const hints = s.hints.slice();
  hints.push({ kind: 'parallel', a: seg(K, moved), b: seg(opp, out[ni]!) });
  return { props: { ...p, points: flat(out) }, hints, snapped: null, at: moved };
}

function editTrapezoid(p: BProps, i: number, pair: 0 | 1, q: V, opts: EditOpts): EditResult {
  const pts = p.points;
  const k = ((i % 4) + 4) % 4;
  // The base through k: pair 0 has bases 0–1 and 2–3, pair 1 has 1–2 and 3–0.
  const partner = pair === 0 ? k ^ 1 : [3, 2, 1, 0][k]!;
  const ki = (k + 1) % 4 === partner ? (k + 3) % 4 : (k + 1) % 4;
  const P = at(pts, k);
  const T = at(pts, partner);
  const K = at(pts, ki);
  const base = sub(T, P);
  const s = snapLoci(legLoci(K, base), q[0], q[1], opts.tol);
  const moved: V = [s.x, s.y];
  const n = unit(perp(base));
  const across = dot(sub(moved, P), n);
  const out: V[] = [0, 1, 2, 3].map((j) => at(pts, j));
  out[k] = moved;
  out[partner] = add(T, mul(n, across));
  const [o1, o2] = [0, 1, 2, 3].filter((j) => j !== k && j !== partner) as [number, number];
  const hints = s.hints.slice();
  hints.push({ kind: 'parallel', a: seg(out[k]!, out[partner]!), b: seg(out[o1]!, out[o2]!) });
  return { props: { ...p, points: flat(out) }, hints, snapped: null, at: moved };
}

function editRegular(p: BProps, i: number, q: V): EditResult {
  const pts = p.points;
  const n = pts.length >> 1;
  const C = centroid(pts);
  const d = sub(q, C);
  const r = Math.max(len(d), MIN_RADIUS);
  const deg = (Math.atan2(d[1], d[0]) * 180) / Math.PI;
  const step = 180 / n;
  const pose = -90 + Math.round((deg + 90) / step) * step;
  let target: V = add(C, mul(unit(d), r));
  const hints: ShapeHint[] = [];
  if (Math.abs(deg - pose) <= AXIS_DEG) {
    const a = (pose * Math.PI) / 180;
    target = [C[0] + r * Math.cos(a), C[1] + r * Math.sin(a)];
    hints.push({ kind: 'axis', x: C[0], y: C[1], deg: 90 });
  }
  return { props: { ...p, points: turnRegular(pts, i, target[0], target[1]) }, hints, snapped: null, at: target };
}

function freeLoci(pts: readonly number[], i: number): Locus[] {
  const n = pts.length >> 1;
  const A = at(pts, i - 1);
  const B = at(pts, i + 1);
  const A2 = at(pts, i - 2);
  const B2 = at(pts, i + 2);
  const loci: Locus[] = [];
  if (len(sub(A, A2)) > 0) loci.push({ kind: 'line', p: A, d: perp(sub(A, A2)), hint: (q) => rightAt(A, sub(A2, A), sub(q, A)) });
  if (len(sub(B, B2)) > 0) loci.push({ kind: 'line', p: B, d: perp(sub(B, B2)), hint: (q) => rightAt(B, sub(B2, B), sub(q, B)) });
  for (const c of [A, B]) {
    loci.push({ kind: 'line', p: c, d: [1, 0], hint: () => ({ kind: 'axis', x: c[0], y: c[1], deg: 0 }) });
    loci.push({ kind: 'line', p: c, d: [0, 1], hint: () => ({ kind: 'axis', x: c[0], y: c[1], deg: 90 }) });
  }
  const M = mul(add(A, B), 0.5);
  const half = len(sub(B, A)) / 2;
  if (half > 0) {
    loci.push({ kind: 'circle', c: M, r: half, hint: (q) => rightAt(q, sub(A, q), sub(B, q)) });
    if (n === 3) loci.push({ kind: 'line', p: M, d: perp(sub(B, A)), hint: () => null });
  }
  if (n === 4) {
    const O = at(pts, i + 2);
    loci.push({ kind: 'line', p: A, d: sub(B, O), hint: (q) => ({ kind: 'parallel', a: seg(A, q), b: seg(O, B) }) });
    loci.push({ kind: 'line', p: B, d: sub(A, O), hint: (q) => ({ kind: 'parallel', a: seg(B, q), b: seg(O, A) }) });
  }
  return loci;
}

function editFree(p: BProps, i: number, q: V, opts: EditOpts): EditResult {
  const pts = p.points.slice();
  const k = ((i % (pts.length >> 1)) + (pts.length >> 1)) % (pts.length >> 1);
  const put = (v: V) => {
    pts[2 * k] = v[0];
    pts[2 * k + 1] = v[1];
    return { ...p, points: pts };
  };
  const a = nearestAnchor(opts.anchors, q[0], q[1], opts.tol);
  if (a) return { props: put(a), hints: [], snapped: a, at: a };
  const s = snapLoci(freeLoci(p.points, k), q[0], q[1], opts.tol);
  return { props: put([s.x, s.y]), hints: s.hints, snapped: null, at: [s.x, s.y] };
}
