// Page thumbnails of the strip: redrawn 2 s after the last change but
// never later than 4 s after the first undrawn one, drawn when the
// browser is idle and never in the middle of a stroke, through a painter
// the renderer provides.

import type { PageState } from '../model/types';
import type { EngineTimers } from './types';

export const THUMB_DEBOUNCE_MS = 2000;
export const THUMB_MAX_WAIT_MS = 4000;
export const THUMB_PRIME_AROUND = 4;
export const THUMB_PRIME_PARALLEL = 2;
export const THUMB_TALL_H = 180;
export const THUMB_W = 160;
export const THUMB_H = 90;
/** A stroke in progress puts the drawing off by this much. */
const STROKE_RECHECK_MS = 250;

/** What a thumbnail is drawn of. */
export interface ThumbJob {
  page: PageState | null;
  /** Image-store key of the page's locked background, or null. */
  bgKey: string | null;
  width: number;
  height: number;
  /** Board units wide the centred area shows (1600 for a 16:9 page). */
  cropWidth: number;
}

/** Draws a thumbnail; a data URL, or null where nothing can draw (tests, no canvas). */
export interface ThumbPainter {
  /** A painter that encodes asynchronously answers a promise; its answer is dropped when the page changed meanwhile. */
  draw(job: ThumbJob): string | null | Promise<string | null>;
  /** Whether it can draw here at all; pages are not loaded just for thumbnails otherwise. */
  ready(): boolean;
}

/** Size and crop of a page's thumbnail by its background's ratio. */
export function thumbSize(ratio: number | undefined): { width: number; height: number; cropWidth: number } {
  if (ratio !== undefined && ratio < 16 / 9 - 0.02) return { width: Math.round(THUMB_TALL_H * ratio), height: THUMB_TALL_H, cropWidth: 900 * ratio };
  return { width: THUMB_W, height: THUMB_H, cropWidth: 1600 };
}

/** Distance key of page i from page at: the next, the previous, the one after next, … */
export function nearKey(i: number, at: number): number {
  return Math.abs(i - at) * 2 - (i > at ? 1 : 0);
}

/** Ids ordered nearest first around index at. */
export function nearestFirst<T>(items: readonly T[], at: number): T[] {
  return items
    .map((v, i) => ({ v, k: nearKey(i, at) }))
    .sort((a, b) => a.k - b.k)
    .map((e) => e.v);
}

export interface ThumbHost {
  timers: EngineTimers;
  now(): number;
  /** Runs fn when the browser is idle (with a limit), or at once where it cannot tell. */
  idle(fn: () => void): void;
  painter: ThumbPainter;
  /** The page's drawing input, or null when it cannot be drawn yet. */
  job(pageId: string): ThumbJob | 'wait' | null;
  /** A page whose background has not arrived: its load is asked for instead. */
  requestBackground(pageId: string): void;
  hasPdfBackgroundWithoutThumb(pageId: string): boolean;
  stroking(pageId: string): boolean;
  setThumb(pageId: string, url: string): void;
}

interface Pending {
  timer: unknown;
  firstAt: number;
}

export class Thumbs {
  private readonly pending = new Map<string, Pending>();
  /** Bumped by every change of a page, so an answer drawn before it is dropped. */
  private readonly changes = new Map<string, number>();
  private disposed = false;

  constructor(private readonly h: ThumbHost) {}

  dispose(): void {
    this.disposed = true;
    for (const p of this.pending.values()) this.h.timers.clearTimeout(p.timer);
    this.pending.clear();
  }

  schedule(pageId: string, now = false): void {
    if (this.disposed || !pageId) return;
    this.changes.set(pageId, (this.changes.get(pageId) ?? 0) + 1);
    const h = this.h;
    const t = h.now();
    const p = this.pending.get(pageId);
    if (p) h.timers.clearTimeout(p.timer);
    const firstAt = p?.firstAt ?? t;
    const delay = now || h.hasPdfBackgroundWithoutThumb(pageId) ? 0 : Math.max(0, Math.min(THUMB_DEBOUNCE_MS, firstAt + THUMB_MAX_WAIT_MS - t));
    const entry: Pending = { firstAt, timer: null };
    entry.timer = h.timers.setTimeout(() => this.due(pageId, entry), delay);
    this.pending.set(pageId, entry);
  }

  private due(pageId: string, entry: Pending): void {
    if (this.disposed || this.pending.get(pageId) !== entry) return;
    if (this.h.stroking(pageId)) {
      entry.timer = this.h.timers.setTimeout(() => this.due(pageId, entry), STROKE_RECHECK_MS);
      return;
    }
    this.h.idle(() => {
      if (this.disposed || this.pending.get(pageId) !== entry) return;
      this.pending.delete(pageId);
      this.drawNow(pageId);
    });
  }

  /** Draws at once (benchmarks, and pages whose background just came). */
  drawNow(pageId: string): void {
    const job = this.h.job(pageId);
    if (job === 'wait') {
      this.h.requestBackground(pageId);
      return;
    }
    if (!job) return;
    const out = this.h.painter.draw(job);
    if (typeof out === 'string' || out === null) {
      if (out) this.h.setThumb(pageId, out);
      return;
    }
    const seen = this.changes.get(pageId) ?? 0;
    void out.then(
      (url) => {
        if (url && !this.disposed && (this.changes.get(pageId) ?? 0) === seen) this.h.setThumb(pageId, url);
      },
      () => undefined,
    );
  }
}

/** The browser's idle callback with a 1 s limit, else at once. */
export function browserIdle(fn: () => void): void {
  const ric = (globalThis as { requestIdleCallback?: (cb: () => void, o: { timeout: number }) => unknown }).requestIdleCallback;
  if (ric) ric(fn, { timeout: 1000 });
  else fn();
}
