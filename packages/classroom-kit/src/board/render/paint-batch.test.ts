// A paint of brush-2 strokes asks the core once for every shape it lacks
// and draws exactly what shaping stroke by stroke draws; paint after paint
// it neither allocates module memory nor grows it, nor builds new views of
// it (counted, not timed).

import { afterEach, describe, expect, it, vi } from 'vitest';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { mouseZigzag, moreFixtures, writing } from '../core/brush-fixtures';
import { CoreRuntime } from '../core/runtime';
import { coreModule } from '../core/test-module';
import type { BObject, BProps } from '../model/types';
import { setPenRuntime } from '../pen/front';
import { INK_FALLBACK } from './colors';
import type { DrawContext } from './context';
import { drawObject, drawObjects } from './objects';
import { recordingContext } from './record-ctx';

const rt = CoreRuntime.fromModule(coreModule())!;

afterEach(() => {
  setPenRuntime(null);
  vi.restoreAllMocks();
});

const dcOf = (rec = recordingContext()): DrawContext => ({ ctx: rec.ctx, scale: 1.5, palette: INK_FALLBACK, images: () => null, math: null });

/** A page: brush-2 strokes with and without ink among a pen v1 stroke, a highlight and a line, plus a brush-2 stroke with no shape. */
function page(): BObject[] {
  const more = moreFixtures();
  const strokes: BProps[] = [
    { points: writing(120), size: 4, color: 'blue', brush: 2, ink: rt.penInk(writing(120), writing(120).filter((_, i) => i % 2 === 0).map((_, i) => i * 8), true)! },
    { points: more['pen zigzag']!.points, size: 6, color: 'red', brush: 2 },
    { points: mouseZigzag(200, 20, 15, 2), size: 3, color: 'black', brush: 2, ink: rt.penInk(mouseZigzag(200, 20, 15, 2), null, true)! },
    { points: [5, 5], size: 4, color: 'green', brush: 2 },
    { points: [0, 0, NaN, 4], size: 4, color: 'green', brush: 2 },
    { points: more.long!.points, size: 4, color: 'purple', brush: 2, ink: rt.penInk(more.long!.points, more.long!.times, true)! },
  ];
  const objects: BObject[] = strokes.map((props, i) => ({ id: `s${i}`, type: ObjectType.STROKE, groupId: '', zKey: `b${i}`, props }));
  objects.splice(2, 0, { id: 'v1', type: ObjectType.STROKE, groupId: '', zKey: 'b1x', props: { points: writing(30), size: 4, color: 'blue' } });
  objects.push({ id: 'hl', type: ObjectType.HIGHLIGHT, groupId: '', zKey: 'c', props: { points: [0, 0, 50, 50], color: 'yellow' } });
  return objects;
}

/** The same objects over point lists never painted (shapes are kept per list). */
const fresh = (objects: readonly BObject[]): BObject[] => objects.map((o) => ({ ...o, props: { ...o.props, points: o.props.points.slice() } }));

describe('a paint of brush-2 strokes', () => {
  it('makes every missing shape in one call of the core and draws what stroke-by-stroke shaping draws', () => {
    setPenRuntime(() => rt);
    const batched = recordingContext();
    const batch = vi.spyOn(rt, 'inkShapes');
    const one = vi.spyOn(rt, 'inkShape');
    drawObjects(dcOf(batched), fresh(page()));
    expect(batch).toHaveBeenCalledTimes(1);
    expect(batch.mock.calls[0]![0]).toHaveLength(6);
    expect(one).not.toHaveBeenCalled();

    // The reference: each stroke shaped as it is drawn, alone.
    const alone = recordingContext();
    const objects = fresh(page());
    const c = dcOf(alone);
    alone.ctx.save();
    for (const o of objects) drawObject(c, o);
    alone.ctx.restore();
    // Alone, the stroke with NaN gets no ink and so is never shaped.
    expect(one).toHaveBeenCalledTimes(5);
    // Each call with its numbers and the fill it paints with (a gradient by its stops: its methods differ by identity).
    const strokeCalls = (r: ReturnType<typeof recordingContext>) =>
      r.calls.filter((k) => !['save', 'restore'].includes(k.op)).map((k) => [k.op, ...k.args, JSON.stringify(k.state.fill)].join(' '));
    expect(strokeCalls(batched)).toEqual(strokeCalls(alone));
  });

  it('asks nothing of the core again for shapes it keeps', () => {
    setPenRuntime(() => rt);
    const objects = fresh(page());
    drawObjects(dcOf(), objects);
    const batch = vi.spyOn(rt, 'inkShapes');
    const one = vi.spyOn(rt, 'inkShape');
    drawObjects(dcOf(), objects);
    drawObjects(dcOf(), [...objects].reverse());
    expect(batch).not.toHaveBeenCalled();
    expect(one).not.toHaveBeenCalled();
  });

  it('keeps its module memory, its allocations and its views of them the same paint after paint', () => {
    setPenRuntime(() => rt);
    const objects = page();
    // Two paints to grow every buffer to this page.
    for (let i = 0; i < 2; i++) drawObjects(dcOf(), fresh(objects));
    const before = rt.bufferStats;
    for (let i = 0; i < 40; i++) drawObjects(dcOf(), fresh(objects));
    expect(rt.bufferStats).toEqual(before);
    expect(before.viewBuilds).toBeGreaterThan(0);
  });

  it('shapes nothing ahead for thumbnails and the live layer', () => {
    setPenRuntime(() => rt);
    const batch = vi.spyOn(rt, 'inkShapes');
    drawObjects({ ...dcOf(), thumb: true }, fresh(page()));
    drawObjects({ ...dcOf(), live: true }, fresh(page()).map(({ id: _id, ...o }) => o));
    expect(batch).not.toHaveBeenCalled();
  });
});
