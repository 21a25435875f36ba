// PEN_SHAPES, the drawing shapes of many strokes in one call, against
// PEN_SHAPE one stroke at a time through the real module: the same shape
// for every stroke of a table (zigzags, mouse staircases, dots, long
// strokes, pressure tails, strokes without ink, hostile numbers), a stroke
// that has no shape answering nothing without failing its neighbours, and
// the outlines the renderer builds from either being the same commands.

import { describe, expect, it } from 'vitest';
import { recordingContext } from '../render/record-ctx';
import { fillBrush2 } from '../render/brush';
import { baseFixtures, moreFixtures, writing } from './brush-fixtures';
import { CoreRuntime, type InkShape, type ShapeRequest } from './runtime';
import { coreModule } from './test-module';

// Made while the tests are collected: the table of cases needs it.
const rt = CoreRuntime.fromModule(coreModule())!;

/** The shape one call at a time, as the pen front makes it: own ink, else the ink of the points alone. */
function single(item: ShapeRequest): InkShape | undefined {
  const ink = item.ink ?? rt.penInk(item.points, null, false);
  return ink ? rt.inkShape(item.points, ink) : undefined;
}

function table(): [string, ShapeRequest][] {
  const rows: [string, ShapeRequest][] = [];
  for (const [name, f] of Object.entries({ ...baseFixtures(), ...moreFixtures() })) {
    rows.push([`${name}, ink with times`, { points: f.points, ink: rt.penInk(f.points, f.times, true)! }]);
    rows.push([`${name}, no ink of its own`, { points: f.points, ink: null }]);
  }
  const line = writing(40);
  rows.push(
    ['an empty ink', { points: line, ink: new Uint8Array(0) }],
    ['five ink bytes spread over 40 points', { points: line, ink: new Uint8Array([40, 200, 90, 255, 3]) }],
    ['no points', { points: [], ink: null }],
    ['an odd value count', { points: [1, 2, 3], ink: null }],
    ['NaN', { points: [0, 0, NaN, 5, 10, 10], ink: null }],
    ['Infinity', { points: [0, 0, Infinity, 5], ink: new Uint8Array([1, 2]) }],
    ['coordinates beyond the page by far', { points: [1e30, -1e30, 2 ** 31, 4e9, -4, 0], ink: null }],
    ['a stroke longer than any page holds', { points: [0, 0, 1e7, 0, 0, 0], ink: null }],
  );
  return rows;
}

describe('PEN_SHAPES against PEN_SHAPE', () => {
  it('gives every stroke of the table the shape it gets alone, in one call', () => {
    const rows = table();
    const got = rt.inkShapes(rows.map(([, item]) => item))!;
    expect(got).toHaveLength(rows.length);
    rows.forEach(([name, item], k) => expect({ name, shape: got[k] }).toEqual({ name, shape: single(item) }));
    // The table holds strokes with no shape: they are values, not failures.
    expect(got.filter((s) => s === undefined).length).toBeGreaterThanOrEqual(4);
  });

  it('answers each stroke alike whatever its neighbours are', () => {
    const rows = table();
    const all = rt.inkShapes(rows.map(([, item]) => item))!;
    const reversed = rt.inkShapes(rows.map(([, item]) => item).reverse())!.reverse();
    expect(reversed).toEqual(all);
    rows.forEach(([, item], k) => expect(rt.inkShapes([item])![0]).toEqual(all[k]));
  });

  it('answers an empty list without calling the core', () => {
    expect(rt.inkShapes([])).toEqual([]);
  });

  it.each(table().filter(([, item]) => single(item)))('%s: the renderer draws the same outline commands from either shape', (_, item) => {
    const draw = (shape: InkShape | undefined) => {
      const rec = recordingContext();
      fillBrush2(rec.ctx, shape ?? null, 4, 1.5, '#2447C9');
      return rec.calls.map((c) => [c.op, ...c.args]);
    };
    expect(draw(rt.inkShapes([item])![0])).toEqual(draw(single(item)));
  });
});
