// Waiting before an export: for a page load already running, and for the
// page's images until each has loaded or failed at least once.

import type { ExportSource } from './source';

export const POLL_MS = 50;

export interface Clock {
  now(): number;
  sleep(ms: number): Promise<void>;
}

export const realClock: Clock = {
  now: () => Date.now(),
  sleep: (ms) => new Promise((r) => setTimeout(r, ms)),
};

/**
 * Asks for every key and polls every 50 ms until each is loaded or has
 * failed once, at most `waitMs`. A failure seen once counts even after the
 * store forgets it for its retry. True when every image had its answer.
 */
export async function awaitImages(src: ExportSource, keys: readonly string[], waitMs: number, clock: Clock = realClock): Promise<boolean> {
  const end = clock.now() + waitMs;
  const answered = new Set<string>();
  for (;;) {
    for (const k of keys) {
      if (answered.has(k)) continue;
      const img = src.imageLookup(k);
      // An image or the tile is a final answer; null for a key the store knows is a failed load.
      if ((img !== null && img !== undefined) || src.imageKnown?.(k)) answered.add(k);
    }
    if (answered.size >= new Set(keys).size) return true;
    const left = end - clock.now();
    if (left <= 0 || src.isDisposed()) return false;
    await clock.sleep(Math.min(POLL_MS, left));
  }
}

/** A loaded page; loads it when idle, waits for a load in progress, polling every 50 ms, at most `waitMs`. */
export async function awaitPage(src: ExportSource, id: string, waitMs: number, clock: Clock = realClock): Promise<boolean> {
  const end = clock.now() + waitMs;
  let asked = false;
  for (;;) {
    if (src.isDisposed()) return false;
    const info = src.pageInfo(id);
    if (!info) return false;
    if (src.page(id) && info.load === 'ready') return true;
    if (!asked && (info.load === 'idle' || info.load === 'error')) {
      asked = true;
      // Its own failure shows as the page's load state.
      void src.loadPage(id).catch(() => undefined);
      continue;
    }
    if (info.load === 'error' && asked) return false;
    const left = end - clock.now();
    if (left <= 0) return false;
    await clock.sleep(Math.min(POLL_MS, left));
  }
}
