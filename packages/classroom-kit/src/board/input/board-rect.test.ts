import { describe, expect, it } from 'vitest';
import { BoardRect, type RectEnv } from './board-rect';
import { FakeListening } from './fakes';

function rect() {
  let reads = 0;
  const box = { left: 100, top: 50, width: 800, height: 400 };
  const el = { getBoundingClientRect: () => (reads++, { ...box }) };
  const frames: (() => void)[] = [];
  let resized: (() => void) | null = null;
  const window = new FakeListening();
  const env: RectEnv = {
    requestFrame: (fn) => frames.push(fn),
    cancelFrame: () => {},
    window,
    observeResize: (_, fn) => {
      resized = fn;
      return () => (resized = null);
    },
  };
  const r = new BoardRect(el, env);
  const nextFrame = () => frames.splice(0).forEach((f) => f());
  return { r, box, reads: () => reads, nextFrame, resize: () => resized?.(), window };
}

describe('BoardRect', () => {
  it('reads layout once per frame however many moves ask', () => {
    const t = rect();
    for (let i = 0; i < 50; i++) t.r.toFrac(500, 250);
    expect(t.reads()).toBe(1);
    expect(t.r.toFrac(500, 250)).toEqual({ u: 0.5, v: 0.5 });
    t.nextFrame();
    t.box.left = 0;
    expect(t.r.toFrac(400, 250)).toEqual({ u: 0.5, v: 0.5 });
    expect(t.reads()).toBe(2);
  });

  it.each([
    ['an own resize', (t: ReturnType<typeof rect>) => t.resize()],
    ['a window resize', (t: ReturnType<typeof rect>) => t.window.fire('resize', {})],
    ['a scroll', (t: ReturnType<typeof rect>) => t.window.fire('scroll', {})],
  ])('reads again at once after %s', (_, change) => {
    const t = rect();
    t.r.get();
    t.box.width = 400;
    change(t);
    expect(t.r.size()).toEqual({ width: 400, height: 400 });
  });

  it('stops listening when disposed', () => {
    const t = rect();
    t.r.dispose();
    expect(t.window.count()).toBe(0);
  });
});
