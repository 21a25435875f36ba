import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { DrawListener, DrawLayer } from '../engine/types';
import { newPage, type BObject } from '../model/types';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';

const calls: string[] = [];
vi.mock('../render/page', () => ({
  drawPage: () => void calls.push('page'),
  drawRegion: (_dc: unknown, _p: unknown, r: { x: number }) => void calls.push(`region@${Math.round(r.x)}`),
}));
vi.mock('../render/objects', () => ({ drawObject: (_dc: unknown, o: { id: string }) => void calls.push(`append:${o.id}`) }));
vi.mock('../render/live-layer', () => ({
  paintLiveLayer: (_dc: unknown, items: { own: unknown; lasers: unknown[] }, _c: unknown, _f: unknown, chromeOnly: boolean) =>
    void calls.push(chromeOnly ? 'chrome' : `live${items.own ? '+own' : ''}${items.lasers.length ? `+lasers${items.lasers.length}` : ''}`),
}));

const { CanvasPainter, lasersOf } = await import('./painter');

function fakeCanvas() {
  const ctx = new Proxy({}, { get: () => () => {} });
  return { width: 0, height: 0, style: { width: '', height: '', transform: '' }, getContext: () => ctx } as unknown as HTMLCanvasElement;
}

function setup(o: { gpu?: boolean } = {}) {
  const listeners = new Set<DrawListener>();
  const page = newPage();
  const frames: (() => void)[] = [];
  let own: unknown = null;
  const engine = {
    getState: () => ({ viewPageId: 'p1' }),
    page: () => page,
    subscribeDraw: (cb: DrawListener) => (listeners.add(cb), () => void listeners.delete(cb)),
    ownStroke: () => own as never,
    live: new Map(),
    imageLookup: () => null,
    display: { x: 0, y: 0, zoom: 1 },
    effects: () => ({ lasers: [{ uid: 'u-gv', name: 'Cô Lan', pts: [{ x: 1, y: 2, t: 3 }] }] }),
    viewer: { id: 'u-an' },
  };
  const painter = new CanvasPainter(engine, { stat: fakeCanvas(), live: fakeCanvas() }, {
    requestFrame: (fn) => frames.push(fn),
    cancelFrame: () => {},
    now: () => 0,
    dpr: () => 1,
    reducedMotion: () => false,
  }, { gpuDrawing: () => !!o.gpu });
  painter.resize({ width: 800, height: 450, cssWidth: 800, cssHeight: 450, dx: 0, dy: 0 });
  const emit = (layer: DrawLayer, obj?: BObject) => listeners.forEach((cb) => cb(layer, obj));
  const runFrames = () => {
    const due = frames.splice(0);
    due.forEach((f) => f());
    return due.length;
  };
  return { painter, emit, runFrames, listeners, setOwn: (s: unknown) => (own = s) };
}

const stroke = (id: string, x = 10): BObject => ({ id, type: ObjectType.STROKE, groupId: '', zKey: id, props: { points: [x, 10, x + 20, 30], size: 2, color: 'black' } });

beforeEach(() => {
  calls.length = 0;
});

describe('CanvasPainter', () => {
  it('paints everything once when started, in one frame', () => {
    const s = setup();
    s.painter.start();
    s.painter.start();
    expect(s.runFrames()).toBe(1);
    expect(calls).toEqual(['page', 'live+lasers1']);
  });

  it('gathers the notes of a frame: appended and covered objects without a repaint', () => {
    const s = setup();
    s.painter.start();
    s.runFrames();
    calls.length = 0;
    for (let i = 0; i < 50; i++) s.emit('append', stroke(`o${i}`));
    s.emit('region', stroke('under', 300));
    expect(s.runFrames()).toBe(1);
    expect(calls).toHaveLength(51);
    expect(calls.slice(0, 2)).toEqual(['append:o0', 'append:o1']);
    expect(calls.at(-1)).toMatch(/^region@29[0-9]$/);
  });

  it('a static repaint drops the queued objects so nothing is painted twice', () => {
    const s = setup();
    s.painter.start();
    s.runFrames();
    calls.length = 0;
    s.emit('append', stroke('a'));
    s.emit('static');
    s.emit('append', stroke('b'));
    s.runFrames();
    expect(calls).toEqual(['page']);
  });

  it('live notes repaint only the live layer, with the own stroke', () => {
    const s = setup();
    s.painter.start();
    s.runFrames();
    calls.length = 0;
    s.setOwn({ id: 'mine', type: ObjectType.STROKE, props: { points: [] } });
    for (let i = 0; i < 10; i++) s.emit('live');
    expect(s.runFrames()).toBe(1);
    expect(calls).toEqual(['live+own+lasers1']);
  });

  it('while the GPU draws, 2D paints only the chrome', () => {
    const s = setup({ gpu: true });
    s.painter.start();
    s.runFrames();
    s.emit('append', stroke('a'));
    s.runFrames();
    expect(calls).toEqual(['chrome', 'chrome']);
  });

  it('stops with dispose', () => {
    const s = setup();
    s.painter.start();
    s.painter.dispose();
    expect(s.listeners.size).toBe(0);
    s.emit('static');
    s.runFrames();
    expect(calls).toEqual([]);
  });

  it('names others’ laser trails and not the own one', () => {
    const fx = { lasers: [{ uid: 'u-gv', name: 'Cô Lan', pts: [{ x: 1, y: 2, t: 3 }] }, { uid: 'u-an', name: 'An', pts: [] }] };
    expect(lasersOf(fx, 'u-an')).toEqual([{ points: [{ x: 1, y: 2, time: 3 }], name: 'Cô Lan' }, { points: [], name: undefined }]);
  });
});
