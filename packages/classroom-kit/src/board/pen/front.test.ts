import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { CoreRuntime } from '../core/runtime';
import { coreModule } from '../core/test-module';
import type { BProps } from '../model/types';
import { cutStroke, pieceRanges } from '../points';
import { inkForPiece, inkShapeOf, penInk, setPenRuntime, strokeInk } from '../pen';

let rt: CoreRuntime;
beforeAll(() => {
  rt = CoreRuntime.fromModule(coreModule())!;
}, 120_000);
afterEach(() => setPenRuntime(null));

const props = (points: number[], ink?: Uint8Array): BProps => ({ color: 'black', size: 4, points, brush: 2, ink });

describe('pen front without the core', () => {
  it('answers null everywhere', () => {
    setPenRuntime(() => null);
    const p = props([0, 0, 5, 0], new Uint8Array([1, 2]));
    expect(penInk(p.points, null, true)).toBeNull();
    expect(inkForPiece(p.points, p.ink!, [5, 0])).toBeNull();
    expect(strokeInk(p)).toBeNull();
    expect(inkShapeOf(p)).toBeNull();
  });
});

describe('pen front over the core', () => {
  it('gives width bytes: 133 at the start, 130 at 5 units, 129 at 10, 128 from about 30 on', () => {
    setPenRuntime(() => rt);
    expect(penInk([0, 0, 5, 0, 10, 0, 30, 0, 80, 0], null, true)).toEqual(new Uint8Array([133, 130, 129, 128, 128]));
    expect(inkForPiece([0, 0, 10, 0, 20, 0], new Uint8Array([0, 200, 100]), [5, 3, 15, -1])).toEqual(new Uint8Array([100, 150]));
  });

  it('keeps the ink of the props and computes it only when there is none', () => {
    setPenRuntime(() => rt);
    const own = new Uint8Array([9, 9]);
    expect(strokeInk(props([0, 0, 5, 0], own))).toBe(own);
    expect(strokeInk(props([0, 0, 5, 0]))).toEqual(new Uint8Array([133, 130]));
    expect(strokeInk(props([0, 0, 5, 0], new Uint8Array(0)))).toEqual(new Uint8Array([133, 130]));
  });

  it('caches the shape per points array until the stroke grows', () => {
    setPenRuntime(() => rt);
    const p = props([0, 0, 10, 0, 20, 5]);
    const a = inkShapeOf(p);
    expect(a).not.toBeNull();
    expect(inkShapeOf(p)).toBe(a);
    // The same numbers in another array are shaped again, to the same result.
    expect(inkShapeOf(props([...p.points]))).not.toBe(a);
    expect(inkShapeOf(props([...p.points]))).toEqual(a);
    p.points.push(30, 5);
    const b = inkShapeOf(p)!;
    expect(b).not.toBe(a);
    expect(b.src.at(-1)).toBe(3);
    // Other ink on the same points: a new shape.
    expect(inkShapeOf({ ...p, ink: new Uint8Array([255, 255, 255, 255]) })!.body[0]).toBe(2);
  });
});

describe('pieces of long strokes', () => {
  it('get the bytes of the whole stroke at their points', () => {
    setPenRuntime(() => rt);
    let seed = 7;
    const rand = () => (seed = (seed * 1103515245 + 12345) >>> 0) / 2 ** 32;
    for (let round = 0; round < 6; round++) {
      const n = 700 + round * 250;
      const points: number[] = [];
      const times: number[] = [];
      let x = 50;
      let y = 450;
      let a = 0;
      for (let i = 0; i < n; i++) {
        a = Math.max(-1.2, Math.min(1.2, a + (rand() - 0.5) * 0.8));
        const step = 0.8 + 3 * rand();
        x += step * Math.cos(a);
        y += step * Math.sin(a);
        points.push(x, y);
        times.push(i * 6 + (i % 3));
      }
      const ink = penInk(points, times, true)!;
      const pieces = cutStroke(points, 600);
      const ranges = pieceRanges(n, 600);
      expect(pieces.length).toBeGreaterThan(1);
      pieces.forEach((piece, k) => {
        const [from, to] = ranges[k]!;
        expect(inkForPiece(points, ink, piece)).toEqual(ink.slice(from, to));
      });
    }
  });
});
