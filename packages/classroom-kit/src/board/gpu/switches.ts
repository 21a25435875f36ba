// When the board may draw on the GPU: the render switch in the address or
// local storage, the engine of the web view and the browser's facilities.

import { RENDER_FLAG_KEY } from '../canvas/render-flag';

export type BoardRenderMode = 'gpu' | 'gl' | '2d';

const MODES = new Set<string>(['gpu', 'gl', '2d']);

interface FlagEnv {
  search?: string;
  storage?: Pick<Storage, 'getItem' | 'setItem'> | null;
}

/** `?boardRender=gpu|gl|2d`, remembered; anything else (or no usable storage) is `gpu`. */
export function boardRenderFlag(env: FlagEnv = { search: globalThis.location?.search, storage: safeStorage() }): BoardRenderMode {
  try {
    const q = new URLSearchParams(env.search ?? '').get('boardRender');
    const s = env.storage;
    if (!s) return 'gpu';
    if (q !== null && MODES.has(q)) s.setItem(RENDER_FLAG_KEY, q);
    const v = s.getItem(RENDER_FLAG_KEY);
    return v !== null && MODES.has(v) ? (v as BoardRenderMode) : 'gpu';
  } catch {
    return 'gpu';
  }
}

function safeStorage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

/**
 * The WebKit engine (not Chrome's fork of it). Its WebGPU inside a worker
 * reports ready and then hangs on the first frame, and tearing it down can
 * take the page with it, so it is never asked for there.
 */
export function webKitEngine(ua: string = globalThis.navigator?.userAgent ?? ''): boolean {
  return /AppleWebKit\//.test(ua) && !/(Chrome|Chromium)\//.test(ua);
}

/** Whether WebGPU is asked for first in this mode on this engine. */
export const preferWebGpu = (mode: BoardRenderMode, ua?: string): boolean => mode === 'gpu' && !webKitEngine(ua);

export function gpuCapable(g: Record<string, unknown> = globalThis as unknown as Record<string, unknown>): boolean {
  const canvas = g.HTMLCanvasElement as { prototype?: Record<string, unknown> } | undefined;
  return typeof g.Worker === 'function' && typeof g.OffscreenCanvas === 'function' && typeof canvas?.prototype?.transferControlToOffscreen === 'function';
}
