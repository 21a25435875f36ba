// The core's pen v1 polygon and the kit's outline of the same points are
// the same shape: the core flattens the curves and caps the kit hands the
// canvas. Every vertex of either lies within a small distance of the
// other's edges, on pen strokes, zigzags and recorded mouse traces.

import { beforeAll, describe, expect, it } from 'vitest';
import { baseFixtures, moreFixtures, mouseTraces } from '../core/brush-fixtures';
import { CoreRuntime } from '../core/runtime';
import { coreModule } from '../core/test-module';
import { penOutline, strokeRadii, type PathSink } from './pen';

let rt: CoreRuntime;
beforeAll(() => {
  rt = CoreRuntime.fromModule(coreModule())!;
}, 120_000);

type Ring = number[];

/** A path sink that flattens as it goes: curves in 16 chords, arcs in steps of at most 0.05 rad (off by under 0.002 units). */
function flatteningSink(): PathSink & { rings: Ring[] } {
  const rings: Ring[] = [];
  let ring: Ring = [];
  let cx = 0;
  let cy = 0;
  const to = (x: number, y: number): void => {
    ring.push(x, y);
    cx = x;
    cy = y;
  };
  return {
    rings,
    moveTo(x, y) {
      ring = [];
      rings.push(ring);
      to(x, y);
    },
    lineTo: to,
    quadraticCurveTo(qx, qy, x, y) {
      const x0 = cx;
      const y0 = cy;
      for (let k = 1; k <= 16; k++) {
        const t = k / 16;
        const u = 1 - t;
        to(u * u * x0 + 2 * u * t * qx + t * t * x, u * u * y0 + 2 * u * t * qy + t * t * y);
      }
    },
    // The canvas arc: a line to its start, then around (anticlockwise: falling angles).
    arc(x, y, r, a0, a1, anticlockwise = false) {
      let sweep = anticlockwise ? a0 - a1 : a1 - a0;
      sweep = sweep >= 2 * Math.PI ? 2 * Math.PI : ((sweep % (2 * Math.PI)) + 2 * Math.PI) % (2 * Math.PI);
      const steps = Math.max(1, Math.ceil(sweep / 0.05));
      const dir = anticlockwise ? -1 : 1;
      for (let k = 0; k <= steps; k++) {
        const a = a0 + (dir * sweep * k) / steps;
        to(x + r * Math.cos(a), y + r * Math.sin(a));
      }
    },
    closePath() {
      if (ring.length >= 2) to(ring[0]!, ring[1]!);
    },
  };
}

/** The largest distance from a vertex of `from` to the nearest edge of `onto` (edges bucketed in a grid). */
function farthest(from: readonly Ring[], onto: readonly Ring[]): number {
  const cell = 4;
  const grid = new Map<number, number[]>();
  const key = (i: number, j: number): number => i * 65_536 + j;
  const segs: number[] = [];
  for (const r of onto) {
    for (let k = 0; k + 3 < r.length; k += 2) {
      const id = segs.length;
      segs.push(r[k]!, r[k + 1]!, r[k + 2]!, r[k + 3]!);
      const i0 = Math.floor(Math.min(r[k]!, r[k + 2]!) / cell) - 1;
      const i1 = Math.floor(Math.max(r[k]!, r[k + 2]!) / cell) + 1;
      const j0 = Math.floor(Math.min(r[k + 1]!, r[k + 3]!) / cell) - 1;
      const j1 = Math.floor(Math.max(r[k + 1]!, r[k + 3]!) / cell) + 1;
      for (let i = i0; i <= i1; i++) for (let j = j0; j <= j1; j++) (grid.get(key(i, j)) ?? grid.set(key(i, j), []).get(key(i, j))!).push(id);
    }
  }
  let worst = 0;
  for (const r of from) {
    for (let k = 0; k + 1 < r.length; k += 2) {
      const px = r[k]!;
      const py = r[k + 1]!;
      let best = Infinity;
      for (const id of grid.get(key(Math.floor(px / cell), Math.floor(py / cell))) ?? []) {
        const ax = segs[id]!;
        const ay = segs[id + 1]!;
        const dx = segs[id + 2]! - ax;
        const dy = segs[id + 3]! - ay;
        const l2 = dx * dx + dy * dy;
        const t = l2 > 0 ? Math.min(1, Math.max(0, ((px - ax) * dx + (py - ay) * dy) / l2)) : 0;
        const ex = px - ax - t * dx;
        const ey = py - ay - t * dy;
        best = Math.min(best, ex * ex + ey * ey);
      }
      worst = Math.max(worst, Math.sqrt(best));
    }
  }
  return worst;
}

const fixtures = { ...baseFixtures(), ...moreFixtures(), ...mouseTraces() };
const CASES = ['writing', 'zigzag', 'vee', 'spiral', 'fast', 'pen zigzag', 'mouse zigzag 20 px', 'mouse zigzag fine', 'scribble', 'trace loops @1', 'trace corner @2', 'trace slow line @2'] as const;

describe('the core outline and the kit outline agree', () => {
  it.each(CASES.flatMap((name) => [4, 12].map((size) => [name, size] as const)))('%s at size %d', (name, size) => {
    const points = fixtures[name]!.points;
    const sink = flatteningSink();
    penOutline(sink, points, strokeRadii(points, size), 1);
    const core = rt.outline(1, size, points)!;
    expect(core.unknown).toBe(false);
    const poly = [Array.from(core.polygon)];
    expect(poly[0]!.length).toBeGreaterThan(6);
    // The core flattens within 0.05 units; its vertices are f32 values.
    expect(farthest(poly, sink.rings)).toBeLessThan(0.06);
    expect(farthest(sink.rings, poly)).toBeLessThan(0.06);
  });
});
