// @vitest-environment jsdom
// A stroke drawn with pointer events on a board canvas's touch layer, through
// board input, a real engine and the painter, with animation frames run by
// hand: the live layer holds the point a move brought within the frame the
// move arrived for.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { FakeBoard } from '../engine/fake-board';
import { flush, useBoardTestClock } from '../engine/fake-clock';
import { recordingContext } from '../render/record-ctx';
import { CanvasSurface } from './surface';
import type { FrameEnv } from './painter';

useBoardTestClock();
afterEach(() => {
  document.body.replaceChildren();
});

const WIDTH = 800;

async function drawingBoard() {
  const b = new FakeBoard({ viewer: { id: 'u-an', isTeacher: false }, pages: ['p1'] });
  b.engine.bind();
  await b.online(flush, { canWrite: true });
  await flush();
  // The cache images the static layer would keep have no 2D context here.
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null);
  const el = (tag: string) => document.body.appendChild(document.createElement(tag));
  const figure = el('div');
  vi.spyOn(figure, 'getBoundingClientRect').mockReturnValue({ left: 0, top: 0, width: WIDTH, height: 450, right: WIDTH, bottom: 450, x: 0, y: 0, toJSON: () => ({}) });
  const canvas = () => {
    const c = el('canvas') as HTMLCanvasElement;
    const rec = recordingContext();
    vi.spyOn(c, 'getContext').mockReturnValue(rec.ctx as never);
    return c;
  };
  const stat = canvas();
  const live = canvas();
  const touch = el('div');
  // Frames run by hand; the painter's clock is the test's.
  let now = 1_000;
  const frames = new Map<number, () => void>();
  let next = 1;
  const env: FrameEnv = {
    requestFrame: (fn) => (frames.set(next, fn), next++),
    cancelFrame: (h) => void frames.delete(h as number),
    now: () => now,
    dpr: () => 1,
    reducedMotion: () => false,
  };
  const tick = () => {
    const due = [...frames.values()];
    frames.clear();
    due.forEach((f) => f());
  };
  // The own stroke's last point each time the live layer was painted.
  const painted: [number, number][] = [];
  const ownStroke = b.engine.ownStroke.bind(b.engine);
  vi.spyOn(b.engine, 'ownStroke').mockImplementation(() => {
    const s = ownStroke();
    const p = s?.props.points ?? [];
    if (p.length >= 2) painted.push([p[p.length - 2]!, p[p.length - 1]!]);
    return s;
  });
  const surface = new CanvasSurface(b.engine, { frame: el('div'), figure, stat, live, touch, spot: el('div') }, { transparent: false, underlayHeld: false, flag: '2d', capable: false, env });
  surface.start();
  tick();
  const fire = (type: string, x: number, buttons = 1) =>
    touch.dispatchEvent(new PointerEvent(type, { pointerId: 1, pointerType: 'mouse', isPrimary: true, button: 0, buttons, clientX: x, clientY: 100, bubbles: true, cancelable: true }));
  const at = (ms: number) => void (now = 1_000 + ms);
  return { b, surface, fire, tick, at, painted, frames };
}

describe('ink on the live layer', () => {
  it.each([
    { name: 'moves 10 ms apart: each move paints its point itself', gap: 10, ticks: 0 },
    { name: 'moves 1 ms apart: the frame after the second move paints it', gap: 1, ticks: 1 },
  ])('$name', async ({ gap, ticks }) => {
    const d = await drawingBoard();
    d.at(0);
    d.fire('pointerdown', 100, 1);
    d.tick();
    for (const [i, x] of [200, 300].entries()) {
      d.at(100 + i * gap);
      d.fire('pointermove', x);
      const want = (x * 1600) / WIDTH;
      let ran = 0;
      while (d.painted.at(-1)?.[0] !== want && ran < 3) {
        d.tick();
        ran++;
      }
      // The first move is always far enough from the press to paint at once.
      expect(d.painted.at(-1)).toEqual([want, 200]);
      expect(ran).toBe(i === 0 ? 0 : ticks);
      expect(d.frames.size).toBe(0);
    }
    d.fire('pointerup', 300, 0);
    d.surface.dispose();
  });
});
