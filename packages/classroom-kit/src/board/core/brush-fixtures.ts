// Strokes for the brush tests: pen and mouse shapes that take the brush's
// different roads (sharp turns, staircases of a pointer grid, tails, dots,
// long strokes). Every coordinate is an f32, as the core stores it.

import traces from './fixtures/mouse-traces.json';

export interface BrushFixture {
  points: number[];
  /** One sample time per point, or null. */
  times: number[] | null;
}

const f = Math.fround;

/** Handwriting: loops and turns about two units apart. */
export function writing(n: number, x0 = 60, y0 = 450): number[] {
  const pts: number[] = [];
  for (let i = 0; i < n; i++) {
    const t = i * 0.03;
    pts.push(f(x0 + i * 1.1 + 18 * Math.sin(t * 1.7)), f(y0 + 70 * Math.sin(t) + 25 * Math.cos(t * 2.3)));
  }
  return pts;
}

/** A mouse zigzag: a triangle wave sampled every `step` px on a pixel grid of 1.25 units, repeats dropped. */
export function mouseZigzag(n: number, amp: number, half: number, step: number): number[] {
  const out: number[] = [];
  for (let i = 0, s = 0; i < n; i++, s += step) {
    const k = (s / half) % 2;
    const x = Math.round(100 + s * 0.5) * 1.25;
    const y = Math.round(300 + (k < 1 ? k : 2 - k) * amp) * 1.25;
    if (out.length === 0 || x !== out[out.length - 2] || y !== out[out.length - 1]) out.push(x, y);
  }
  return out;
}

/** The recorded mouse traces (pixel staircases at device pixel ratios 1 and 2), in board units. */
export function mouseTraces(): Record<string, BrushFixture> {
  const out: Record<string, BrushFixture> = {};
  for (const t of traces) {
    const e = t.events as number[];
    const points: number[] = [];
    const times: number[] = [];
    for (let i = 0; i + 2 < e.length; i += 3) {
      points.push(f(e[i]! * t.unitsPerPx), f(e[i + 1]! * t.unitsPerPx));
      times.push(e[i + 2]!);
    }
    out[`trace ${t.name} @${t.dpr}`] = { points, times };
  }
  return out;
}

/** A spiral, a zigzag with sharp turns, a V, handwriting, a fast stroke whose times give it a tail, and a dot. */
export function baseFixtures(): Record<string, BrushFixture> {
  const spiral: number[] = [];
  const zigzag: number[] = [];
  for (let i = 0; i < 48; i++) {
    spiral.push(f(800 + Math.cos(i * 0.3) * (10 + 4 * i)), f(450 + Math.sin(i * 0.3) * (10 + 4 * i)));
    zigzag.push(100 + 7 * i, i % 4 < 2 ? 200 : 230);
  }
  const vee: number[] = [];
  for (let i = 0; i <= 20; i++) vee.push(3 * i, 3 * i);
  for (let i = 1; i <= 20; i++) vee.push(60 + 3 * i, 60 - 3 * i);
  const w = writing(600);
  const fast: number[] = [];
  const fastT: number[] = [];
  for (let s = 0; s <= 300; s += 2) {
    fast.push(s, f(20 * Math.sin(s / 50)));
    fastT.push(s / 2.4);
  }
  return {
    spiral: { points: spiral, times: null },
    zigzag: { points: zigzag, times: null },
    vee: { points: vee, times: null },
    // Times per value rather than per point: PEN_INK ignores them, as the golden replies were recorded.
    writing: { points: w, times: w.map((_, i) => i * 4) },
    fast: { points: fast, times: fastT },
    dot: { points: [5, 5], times: null },
  };
}

/** More roads: pen and mouse zigzags, recorded mouse traces, a long stroke, two points, repeated points and a scribble back over itself. */
export function moreFixtures(): Record<string, BrushFixture> {
  const penZig: number[] = [];
  for (let i = 0; i < 300; i++) penZig.push(100 + 3 * i, i % 2 ? 200 : 240);
  const long = writing(3000, 20, 450);
  const repeats: number[] = [];
  for (let i = 0; i < 40; i++) repeats.push(300 + 2 * Math.floor(i / 3), 300);
  const scribble: number[] = [];
  for (let i = 0; i < 400; i++) scribble.push(f(500 + 30 * Math.sin(i * 0.21)), f(500 + 4 * Math.cos(i * 0.05)));
  return {
    'pen zigzag': { points: penZig, times: null },
    'mouse zigzag 60 px': { points: mouseZigzag(600, 60, 40, 2), times: null },
    'mouse zigzag 20 px': { points: mouseZigzag(600, 20, 15, 2), times: null },
    'mouse zigzag fine': { points: mouseZigzag(600, 8, 6, 1.5), times: null },
    ...mouseTraces(),
    long: { points: long, times: long.filter((_, i) => i % 2 === 0).map((_, i) => i * 6) },
    'two points': { points: [10, 10, 40, 25], times: [0, 16] },
    repeats: { points: repeats, times: null },
    scribble: { points: scribble, times: scribble.filter((_, i) => i % 2 === 0).map((_, i) => i * 7) },
  };
}
