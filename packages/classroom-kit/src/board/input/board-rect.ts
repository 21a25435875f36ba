// The board frame's box on screen, read from layout at most once per
// animation frame: pointer moves within a frame share one read, and a
// resize or scroll drops it at once. Keeps layout reads out of the move
// handlers' hot path.

import type { FracPoint } from './engine-port';
import type { Listening } from './events';

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface RectEnv {
  requestFrame(fn: () => void): unknown;
  cancelFrame(h: unknown): void;
  /** Window-level resize and scroll. */
  window: Listening | null;
  /** Watches the element's own size; null where there is none. */
  observeResize: ((el: unknown, fn: () => void) => () => void) | null;
}

function defaultEnv(): RectEnv {
  const g = globalThis as unknown as {
    requestAnimationFrame?: (fn: () => void) => number;
    cancelAnimationFrame?: (h: number) => void;
    ResizeObserver?: new (fn: () => void) => { observe(el: unknown): void; disconnect(): void };
  };
  const RO = g.ResizeObserver;
  return {
    requestFrame: (fn) => (g.requestAnimationFrame ? g.requestAnimationFrame(fn) : setTimeout(fn, 16)),
    cancelFrame: (h) => (g.cancelAnimationFrame ? g.cancelAnimationFrame(h as number) : clearTimeout(h as ReturnType<typeof setTimeout>)),
    window: 'addEventListener' in globalThis ? (globalThis as unknown as Listening) : null,
    observeResize: RO
      ? (el, fn) => {
          const ro = new RO(fn);
          ro.observe(el);
          return () => ro.disconnect();
        }
      : null,
  };
}

export class BoardRect {
  private box: Box | null = null;
  private frame: unknown = null;
  private readonly stopResize: (() => void) | null;
  private readonly drop = (): void => {
    this.box = null;
  };

  constructor(
    private readonly el: { getBoundingClientRect(): Box },
    private readonly env: RectEnv = defaultEnv(),
  ) {
    this.stopResize = env.observeResize?.(el, this.drop) ?? null;
    env.window?.addEventListener('resize', this.drop);
    env.window?.addEventListener('scroll', this.drop, { capture: true, passive: true });
  }

  get(): Box {
    if (this.box) return this.box;
    const r = this.el.getBoundingClientRect();
    this.box = { left: r.left, top: r.top, width: r.width, height: r.height };
    if (this.frame === null) {
      this.frame = this.env.requestFrame(() => {
        this.frame = null;
        this.box = null;
      });
    }
    return this.box;
  }

  toFrac(clientX: number, clientY: number): FracPoint {
    const b = this.get();
    return { u: (clientX - b.left) / Math.max(1, b.width), v: (clientY - b.top) / Math.max(1, b.height) };
  }

  size(): { width: number; height: number } {
    const b = this.get();
    return { width: b.width, height: b.height };
  }

  dispose(): void {
    this.stopResize?.();
    this.env.window?.removeEventListener('resize', this.drop);
    this.env.window?.removeEventListener('scroll', this.drop, { capture: true });
    if (this.frame !== null) this.env.cancelFrame(this.frame);
    this.frame = null;
    this.box = null;
  }
}
