// What the painter hands the live layer of a shape being drawn or edited.

import { describe, expect, it, vi } from 'vitest';
import type { DrawListener } from '../engine/types';
import { newPage } from '../model/types';
import type { LiveItems } from '../render/live-layer';

const painted: LiveItems[] = [];
vi.mock('../render/live-layer', () => ({ paintLiveLayer: (_dc: unknown, items: LiveItems) => void painted.push(items) }));
vi.mock('../render/page', () => ({ drawPage: () => {}, drawRegion: () => {}, pageContext: (dc: unknown) => dc }));
vi.mock('../render/faces', () => ({ paintedFacesPending: () => null }));

const { CanvasPainter } = await import('./painter');

function fakeCanvas() {
  const ctx = new Proxy({}, { get: () => () => {} });
  return { width: 0, height: 0, style: { width: '', height: '', transform: '' }, getContext: () => ctx } as unknown as HTMLCanvasElement;
}

function paintOnce(engine: object) {
  const listeners = new Set<DrawListener>();
  const frames: (() => void)[] = [];
  const base = {
    getState: () => ({ viewPageId: 'p1' }),
    page: () => newPage(),
    subscribeDraw: (cb: DrawListener) => (listeners.add(cb), () => void listeners.delete(cb)),
    ownStroke: () => null,
    live: new Map(),
    imageLookup: () => null,
    display: { x: 100, y: 0, zoom: 2 },
  };
  const painter = new CanvasPainter({ ...base, ...engine }, { stat: fakeCanvas(), live: fakeCanvas() }, {
    requestFrame: (fn) => frames.push(fn),
    cancelFrame: () => {},
    now: () => 0,
    dpr: () => 1,
    reducedMotion: () => false,
  }, { cacheCanvas: null });
  // 800 px over 1600 units: half a px per unit at the whole page, one at zoom 2.
  painter.resize({ width: 800, height: 450, cssWidth: 800, cssHeight: 450, dx: 0, dy: 0 });
  painter.start();
  painted.length = 0;
  listeners.forEach((cb) => cb('live'));
  frames.splice(0).forEach((f) => f());
  return painted.at(-1)!;
}

describe('shapes on the live layer', () => {
  it('vertex dots in canvas px under the view, the dragged shape and the guide', () => {
    const preview = { id: 'o', type: 1, groupId: '', zKey: 'a', props: { points: [] } };
    const items = paintOnce({
      vertexDots: () => [100, 0, 300, 50],
      vertexPreview: () => preview,
      shapeGuide: () => ({ hints: [], snapped: null, at: [0, 0], size: null }),
    });
    expect(items.vertexDots).toEqual([
      { x: 0, y: 0 },
      { x: 200, y: 50 },
    ]);
    expect(items.vertexPreview).toBe(preview);
    expect(typeof items.shapeGuide).toBe('function');
  });

  it('nothing of the kind without a shape', () => {
    const items = paintOnce({ vertexDots: () => null, vertexPreview: () => null, shapeGuide: () => null });
    expect(items.vertexDots).toBeUndefined();
    expect(items.vertexPreview).toBeNull();
    expect(items.shapeGuide).toBeUndefined();
  });
});
