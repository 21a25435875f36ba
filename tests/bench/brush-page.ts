// A page of brush-2 strokes for the first-paint benchmark, and the
// reference: perfect-freehand building the same strokes' outlines and the
// path data its documentation fills them with.

import { getStroke } from 'perfect-freehand';
import type { CoreRuntime } from '@moravine/classroom-kit/board/core/runtime';
import { mouseZigzag } from '@moravine/classroom-kit/board/core/brush-fixtures';
import type { BObject } from '@moravine/classroom-kit/board/model';
import { ObjectType } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';

let seed = 23;
const rnd = (): number => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed / 2147483648;
};
const f = Math.fround;

export interface PageStroke {
  kind: 'letter' | 'word' | 'mouse' | 'drawing';
  points: number[];
  times: number[];
}

/** A pen stroke of n points about `step` units apart that loops and turns, with sample times 8 ms apart. */
function penStroke(n: number, step: number): { points: number[]; times: number[] } {
  const x0 = 40 + rnd() * 1300;
  const y0 = 60 + rnd() * 780;
  const a = 6 + rnd() * 30;
  const w = 0.05 + rnd() * 0.25;
  const points: number[] = [];
  const times: number[] = [];
  for (let i = 0; i < n; i++) {
    points.push(f(x0 + i * step * 0.55 + a * Math.sin(i * w * 1.7)), f(y0 + a * Math.sin(i * w) + 0.4 * a * Math.cos(i * w * 2.3)));
    times.push(i * 8);
  }
  return { points, times };
}

/**
 * Mostly letters (15–60 points), then words and underlines (60–200),
 * mouse strokes on a pixel grid and a few long drawings (300–600).
 */
export function pageStrokes(count: number): PageStroke[] {
  const out: PageStroke[] = [];
  for (let i = 0; i < count; i++) {
    const r = rnd();
    if (r < 0.6) out.push({ kind: 'letter', ...penStroke(15 + Math.floor(rnd() * 46), 2) });
    else if (r < 0.85) out.push({ kind: 'word', ...penStroke(60 + Math.floor(rnd() * 141), 2.2) });
    else if (r < 0.95) {
      const points = mouseZigzag(40 + Math.floor(rnd() * 110), 8 + rnd() * 30, 6 + rnd() * 20, 2);
      out.push({ kind: 'mouse', points, times: points.filter((_, k) => k % 2 === 0).map((_, k) => k * 8) });
    } else out.push({ kind: 'drawing', ...penStroke(300 + Math.floor(rnd() * 301), 2.5) });
  }
  return out;
}

/** The strokes as committed brush-2 objects: their ink made by the core at pen-up, as the engine does. */
export function brushObjects(rt: CoreRuntime, strokes: readonly PageStroke[]): BObject[] {
  return strokes.map((s, i) => ({
    id: `s${i}`,
    type: ObjectType.STROKE,
    groupId: '',
    zKey: `m${String(i).padStart(6, '0')}`,
    props: { points: s.points, size: 4, color: 'blue', brush: 2, ink: rt.penInk(s.points, s.times, true)! },
  }));
}

/** Fresh copies of the objects' point lists: shapes are kept per list, so a copy is a stroke never painted. */
export function freshCopies(objects: readonly BObject[]): BObject[] {
  return objects.map((o) => ({ ...o, props: { ...o.props, points: o.props.points.slice() } }));
}

const average = (a: number, b: number): number => (a + b) / 2;

/** The path data perfect-freehand's documentation fills an outline with (its getSvgPathFromStroke). */
export function svgPathFromStroke(points: number[][]): string {
  const len = points.length;
  if (len < 4) return '';
  let a = points[0]!;
  let b = points[1]!;
  const c = points[2]!;
  let result = `M${a[0]!.toFixed(2)},${a[1]!.toFixed(2)} Q${b[0]!.toFixed(2)},${b[1]!.toFixed(2)} ${average(b[0]!, c[0]!).toFixed(2)},${average(b[1]!, c[1]!).toFixed(2)} T`;
  for (let i = 2, max = len - 1; i < max; i++) {
    a = points[i]!;
    b = points[i + 1]!;
    result += `${average(a[0]!, b[0]!).toFixed(2)},${average(a[1]!, b[1]!).toFixed(2)} `;
  }
  return result + 'Z';
}

/** The strokes as perfect-freehand takes them: [x, y] per point. */
export function freehandInput(strokes: readonly PageStroke[]): number[][][] {
  return strokes.map((s) => {
    const p: number[][] = [];
    for (let i = 0; i + 1 < s.points.length; i += 2) p.push([s.points[i]!, s.points[i + 1]!]);
    return p;
  });
}

/** perfect-freehand's first paint of the strokes: outlines, path data, one fill each. */
export function freehandPaint(input: readonly number[][][], fill: (path: string) => void): void {
  for (const pts of input) fill(svgPathFromStroke(getStroke(pts, { size: 4, last: true })));
}
