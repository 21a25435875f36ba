import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { DrawListener, DrawLayer } from '../engine/types';
import { newPage, type BObject } from '../model/types';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';

// What was painted on the two layers, and apart from it on the cache images.
const calls: string[] = [];
const cacheCalls: string[] = [];
// Runs while the live layer is painted (a test's way to make painting take time).
let onLivePaint: (() => void) | null = null;
type Dc = { ctx: { tag: string } };
const record = (dc: Dc, what: string) => void (dc.ctx.tag === 'cache' ? cacheCalls : calls).push(what);
vi.mock('../render/page', () => ({
  drawPage: (dc: Dc) => record(dc, 'page'),
  drawRegion: (dc: Dc, _p: unknown, r: { x: number }) => record(dc, `region@${Math.round(r.x)}`),
  pageContext: (dc: Dc) => dc,
}));
vi.mock('../render/objects', () => ({ drawObject: (dc: Dc, o: { id: string }) => record(dc, `append:${o.id}`) }));
vi.mock('../render/live-layer', () => ({
  paintLiveLayer: (_dc: unknown, items: { own: unknown; lasers: unknown[] }, _c: unknown, _f: unknown, chromeOnly: boolean) => {
    onLivePaint?.();
    calls.push(chromeOnly ? 'chrome' : `live${items.own ? '+own' : ''}${items.lasers.length ? `+lasers${items.lasers.length}` : ''}`);
  },
}));
// The faces the renderer paints with: already loaded unless a test holds them.
let facesPending: Promise<void> | null = null;
vi.mock('../render/faces', () => ({ paintedFacesPending: () => facesPending }));

const { CanvasPainter, browserFrameEnv, lasersOf } = await import('./painter');
const { visibleArea } = await import('./static-layer');

function fakeCanvas(tag = 'layer') {
  const ctx = new Proxy({}, { get: (_t, key) => (key === 'tag' ? tag : () => {}) });
  return { width: 0, height: 0, style: { width: '', height: '', transform: '' }, getContext: () => ctx } as unknown as HTMLCanvasElement;
}

function setup(o: { gpu?: boolean; cache?: boolean } = {}) {
  const listeners = new Set<DrawListener>();
  const page = newPage();
  // Frames asked for and not cancelled.
  const frames = new Map<number, () => void>();
  let nextFrame = 1;
  let own: unknown = null;
  let now = 0;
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
  const stat = fakeCanvas();
  const caches: HTMLCanvasElement[] = [];
  const cacheCanvas = () => {
    const c = fakeCanvas('cache');
    caches.push(c);
    return c;
  };
  const painter = new CanvasPainter(engine, { stat, live: fakeCanvas() }, {
    requestFrame: (fn) => (frames.set(nextFrame, fn), nextFrame++),
    cancelFrame: (h) => void frames.delete(h as number),
    now: () => now,
    dpr: () => 1,
    reducedMotion: () => false,
  }, { gpuDrawing: () => !!o.gpu, cacheCanvas: o.cache === false ? null : cacheCanvas });
  painter.resize({ width: 800, height: 450, cssWidth: 800, cssHeight: 450, dx: 0, dy: 0 });
  const emit = (layer: DrawLayer, obj?: BObject) => listeners.forEach((cb) => cb(layer, obj));
  const runFrames = () => {
    const due = [...frames.values()];
    frames.clear();
    due.forEach((f) => f());
    return due.length;
  };
  const at = (ms: number) => (now = ms);
  return { painter, emit, runFrames, listeners, engine, at, stat, caches, setOwn: (s: unknown) => (own = s) };
}

const stroke = (id: string, x = 10): BObject => ({ id, type: ObjectType.STROKE, groupId: '', zKey: id, props: { points: [x, 10, x + 20, 30], size: 2, color: 'black' } });

beforeEach(() => {
  calls.length = 0;
  cacheCalls.length = 0;
  facesPending = null;
  onLivePaint = null;
});

describe('visibleArea', () => {
  it.each([
    [{ x: 0, y: 0, zoom: 1 }, undefined],
    [{ x: 3, y: 4, zoom: 1.001 }, undefined],
    [{ x: 100, y: 50, zoom: 2 }, { x: 100, y: 50, w: 800, h: 450 }],
    [{ x: 0, y: 0, zoom: 4 }, { x: 0, y: 0, w: 400, h: 225 }],
  ])('%o → %o', (view, area) => expect(visibleArea(view)).toEqual(area));
});

describe('CanvasPainter', () => {
  it('paints everything once when started, in one frame', () => {
    const s = setup();
    s.painter.start();
    s.painter.start();
    expect(s.runFrames()).toBe(1);
    expect(calls).toEqual(['page', 'live+lasers1']);
  });

  it('times each paint on the frame clock', () => {
    const s = setup();
    s.painter.start();
    for (const [start, took] of [[10, 3], [20, 0.5], [30, 8]] as const) {
      s.at(start);
      onLivePaint = () => s.at(start + took);
      s.emit('live');
      s.runFrames();
    }
    expect(s.painter.paintTimes.summary()).toMatchObject({ frames: s.painter.frames, p50: 3, max: 8 });
  });

  it('paints everything again once the faces it writes text in have loaded', async () => {
    let loaded!: () => void;
    facesPending = new Promise((ok) => (loaded = ok));
    const s = setup();
    s.painter.start();
    s.runFrames();
    calls.length = 0;
    loaded();
    await facesPending;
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
    // The fit page image gets them too (the snap is the same view, so twice in all).
    expect(cacheCalls).toHaveLength(102);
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

  describe('a move of the own stroke', () => {
    const OWN = { id: 'mine', type: ObjectType.STROKE, props: { points: [] } };
    function moving(o: { gpu?: boolean; paintMs?: number } = {}) {
      const s = setup({ gpu: o.gpu });
      s.painter.start();
      s.runFrames();
      calls.length = 0;
      s.setOwn(OWN);
      let now = 0;
      if (o.paintMs) onLivePaint = () => s.at((now += o.paintMs!));
      /** One move at `ms` (more notes with it when given); what it painted before any frame, and the frames that were left. */
      const move = (ms: number, notes: (() => void)[] = [() => s.emit('live')]) => {
        s.at((now = ms));
        calls.length = 0;
        s.painter.paintAfter(() => notes.forEach((n) => n()));
        const atOnce = [...calls];
        calls.length = 0;
        const frames = s.runFrames();
        return { atOnce, frames, byFrame: [...calls] };
      };
      return { s, move };
    }

    it.each([
      { name: 'is painted at once, and its frame has nothing left to do', gap: null, paintMs: 0, atOnce: true },
      { name: 'is painted at once again 4 ms after the last one', gap: 4, paintMs: 0, atOnce: true },
      { name: 'within 4 ms of the last one is painted by the frame', gap: 3, paintMs: 0, atOnce: false },
      { name: 'after a 2 ms paint waits four times that (8 ms) to be painted at once again', gap: 7, paintMs: 2, atOnce: false },
      { name: 'after a 2 ms paint, 8 ms later, is painted at once again', gap: 8, paintMs: 2, atOnce: true },
    ])('$name', ({ gap, paintMs, atOnce }) => {
      const { move } = moving({ paintMs });
      const first = move(100);
      expect(first).toEqual({ atOnce: ['live+own+lasers1'], frames: 0, byFrame: [] });
      if (gap === null) return;
      // The gap counts from the start of the first paint.
      expect(move(100 + gap)).toEqual(atOnce ? { atOnce: ['live+own+lasers1'], frames: 0, byFrame: [] } : { atOnce: [], frames: 1, byFrame: ['live+own+lasers1'] });
    });

    it.each([
      ['an object appended to the static layer', (s: ReturnType<typeof setup>) => s.emit('append', stroke('new')), ['append:new', 'live+own+lasers1']],
      ['a view move', (s: ReturnType<typeof setup>) => s.emit('view'), ['live+own+lasers1']],
    ])('with %s waits for its frame, which paints it all', (_, more, byFrame) => {
      const { s, move } = moving();
      expect(move(100, [() => s.emit('live'), () => more(s)])).toEqual({ atOnce: [], frames: 1, byFrame });
    });

    it('while the GPU draws is left to its frame', () => {
      const { move } = moving({ gpu: true });
      expect(move(100)).toEqual({ atOnce: [], frames: 1, byFrame: ['chrome'] });
    });

    it('that throws is painted by its frame, and the error goes on', () => {
      const { s } = moving();
      expect(() =>
        s.painter.paintAfter(() => {
          s.emit('live');
          throw new Error('engine failed');
        }),
      ).toThrow('engine failed');
      expect(calls).toEqual([]);
      expect(s.runFrames()).toBe(1);
      expect(calls).toEqual(['live+own+lasers1']);
    });

    it('that changed nothing asks for no frame', () => {
      const { s } = moving();
      expect(s.painter.paintAfter(() => 7)).toBe(7);
      expect(s.runFrames()).toBe(0);
    });
  });

  it('while the GPU draws, 2D paints only the chrome', () => {
    const s = setup({ gpu: true });
    s.painter.start();
    s.runFrames();
    s.emit('append', stroke('a'));
    s.runFrames();
    expect(calls).toEqual(['chrome', 'chrome']);
  });

  it('while the view moves the static layer is composed from its images; once it rests 120 ms it is repainted once', () => {
    const s = setup();
    s.painter.start();
    s.runFrames();
    calls.length = 0;
    for (const [ms, x] of [[16, 40], [32, 80], [48, 120]] as const) {
      s.at(ms);
      s.engine.display = { x, y: 20, zoom: 1.5 };
      s.emit('view');
      s.emit('append', stroke(`during-${ms}`));
      s.runFrames();
    }
    // No vector repaint while moving, and the objects that came are painted on
    // top, of the layer and of both images, so the next compose has them.
    expect(calls).toEqual(['append:during-16', 'live+lasers1', 'append:during-32', 'live+lasers1', 'append:during-48', 'live+lasers1']);
    expect(cacheCalls).toEqual(['during-16', 'during-16', 'during-32', 'during-32', 'during-48', 'during-48'].map((id) => `append:${id}`));
    calls.length = 0;
    s.at(100);
    s.runFrames();
    expect(calls).toEqual([]);
    s.at(168);
    s.runFrames();
    expect(calls).toEqual(['page']);
    s.at(400);
    expect(s.runFrames()).toBe(0);
  });

  it('an object that arrives in the settle frame is painted once: with the page, and onto the kept page image', () => {
    const s = setup();
    s.painter.start();
    s.runFrames();
    s.at(16);
    s.engine.display = { x: 40, y: 20, zoom: 1.5 };
    s.emit('view');
    s.runFrames();
    calls.length = 0;
    cacheCalls.length = 0;
    s.at(200);
    s.emit('append', stroke('late'));
    s.runFrames();
    expect(calls).toEqual(['page']);
    // The page image (fit, kept by the settle) and the old snap, which the capture then replaces.
    expect(cacheCalls).toEqual(['append:late', 'append:late']);
  });

  it('a full repaint while zoomed forgets the fit page image: the next move paints it again', () => {
    const s = setup();
    s.painter.start();
    s.runFrames();
    s.engine.display = { x: 40, y: 20, zoom: 1.5 };
    s.emit('static');
    s.runFrames();
    cacheCalls.length = 0;
    s.engine.display = { x: 60, y: 20, zoom: 1.5 };
    s.emit('view');
    s.runFrames();
    expect(cacheCalls).toEqual(['page']);
  });

  it('the cache images take the layer\u2019s new size at a resize', () => {
    const s = setup();
    s.painter.start();
    s.runFrames();
    s.painter.resize({ width: 1200, height: 675, cssWidth: 1200, cssHeight: 675, dx: 0, dy: 0 });
    s.runFrames();
    const size = (c: HTMLCanvasElement) => [c.width, c.height];
    expect([size(s.stat), ...s.caches.map(size)]).toEqual([[1200, 675], [1200, 675], [1200, 675]]);
  });

  it('without cache images a view move repaints both layers from vectors', () => {
    const s = setup({ cache: false });
    s.painter.start();
    s.runFrames();
    calls.length = 0;
    s.engine.display = { x: 40, y: 20, zoom: 1.5 };
    s.emit('view');
    s.runFrames();
    expect(calls).toEqual(['page', 'live+lasers1']);
  });

  it('a page change during a move repaints instead of composing the old page', () => {
    const s = setup();
    s.painter.start();
    s.runFrames();
    calls.length = 0;
    s.emit('view');
    s.emit('static');
    s.runFrames();
    expect(calls).toEqual(['page', 'live+lasers1']);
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

describe('browserFrameEnv', () => {
  it('asks for the reduced-motion setting once and then follows it', () => {
    const query = { matches: false };
    const matchMedia = vi.fn(() => query);
    vi.stubGlobal('matchMedia', matchMedia);
    try {
      const env = browserFrameEnv();
      const seen = [env.reducedMotion()];
      query.matches = true;
      seen.push(env.reducedMotion(), env.reducedMotion());
      expect(seen).toEqual([false, true, true]);
      expect(matchMedia).toHaveBeenCalledTimes(1);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});
