// The static layer of a 2D board canvas and its cache images: a repaint
// from vectors captures itself into the cache, a view move composes from
// the cache, and objects painted on top go onto the cache images too, so
// the next compose shows them.

import { bounds } from '../model/geometry';
import type { PageState } from '../model/types';
import type { DrawContext } from '../render/context';
import { drawObject } from '../render/objects';
import { drawPage, drawRegion, pageContext, type PageOptions } from '../render/page';
import type { QueuedObject } from '../render/schedule';
import { BOARD_H, BOARD_W } from '../model/units';
import { StaticCache, isFit, setView, type CacheCanvas, type View } from '../viewcache/cache';

const FIT: View = { x: 0, y: 0, zoom: 1 };

/** Board units the static layer shows; none at fit zoom, where nothing is culled. */
export function visibleArea(view: View): { x: number; y: number; w: number; h: number } | undefined {
  if (view.zoom <= 1.001) return undefined;
  return { x: view.x, y: view.y, w: BOARD_W / view.zoom, h: BOARD_H / view.zoom };
}

export interface StaticPaint {
  /** The context for a canvas (scale, palettes, images). */
  context(ctx: CanvasRenderingContext2D): DrawContext;
  page: PageState | null;
  view: View;
  scale: number;
  /** Page options (no background on a transparent board); the skip set is added here. */
  options: PageOptions;
  skip?: ReadonlySet<string>;
}

export class StaticLayer {
  private readonly cache: StaticCache | null;

  constructor(
    private readonly canvas: HTMLCanvasElement,
    makeCanvas: (() => CacheCanvas) | null,
  ) {
    this.cache = makeCanvas ? new StaticCache(makeCanvas(), makeCanvas()) : null;
  }

  /** The cache follows the layer's buffer size. */
  resized(): void {
    this.cache?.resize(this.canvas.width, this.canvas.height);
  }

  /** The layer's 2D context once it has one (a canvas keeps its context for life). */
  private ctx: CanvasRenderingContext2D | null = null;

  private context2d(): CanvasRenderingContext2D | null {
    return (this.ctx ??= this.canvas.getContext('2d'));
  }

  /** A compose can stand in for a repaint: there is a cache and a 2D context. */
  canCompose(): boolean {
    return !!this.cache && this.canvas.width > 0 && !!this.context2d();
  }

  /**
   * Clears and paints the page under the view. A full repaint forgets the
   * cache (the page changed); the settle after a move keeps the page image,
   * which is still right once the objects that came in this frame are on it
   * (the layer itself already has them). Either way the new image becomes
   * the snap.
   */
  repaint(p: StaticPaint, settle: boolean, arrived: readonly QueuedObject[] = []): void {
    const sc = this.context2d();
    if (!sc) return;
    sc.setTransform(1, 0, 0, 1, 0, 0);
    sc.clearRect(0, 0, this.canvas.width, this.canvas.height);
    sc.save();
    setView(sc, p.view, p.scale);
    drawPage(p.context(sc), p.page, { ...p.options, skip: p.skip, area: visibleArea(p.view) });
    sc.restore();
    if (!this.cache) return;
    if (!settle) this.cache.invalidate();
    else if (arrived.length > 0 && p.page) this.cache.apply(this.painterOf(p, p.page, arrived), p.scale);
    this.cache.capture(this.canvas, p.view);
  }

  /** The layer while the view moves; false when it could not be composed. */
  compose(p: StaticPaint): boolean {
    if (!this.cache) return false;
    return this.cache.compose(this.canvas, p.view, p.scale, (c) => {
      c.save();
      setView(c, FIT, p.scale);
      drawPage(p.context(c), p.page, { ...p.options, skip: p.skip });
      c.restore();
    });
  }

  /** Appended and covered objects, in arrival order, on the layer and on the cache images. */
  apply(p: StaticPaint, queued: readonly QueuedObject[]): void {
    const page = p.page;
    if (!page || queued.length === 0) return;
    const paint = this.painterOf(p, page, queued);
    const sc = this.context2d();
    if (sc) {
      sc.save();
      setView(sc, p.view, p.scale);
      paint(sc);
      sc.restore();
    }
    this.cache?.apply(paint, p.scale);
  }

  private painterOf(p: StaticPaint, page: PageState, queued: readonly QueuedObject[]): (c: CanvasRenderingContext2D) => void {
    return (c) => {
      // An appended object takes the page's inks, as a full repaint would (chalk pages).
      const dc = pageContext(p.context(c), page);
      for (const q of queued) {
        if (p.skip?.has(q.object.id)) continue;
        if (q.kind === 'append') drawObject(dc, q.object);
        else drawRegion(dc, page, bounds(q.object), { ...p.options, skip: p.skip });
      }
    };
  }

  /** Whether the layer currently shows the page sharp at fit (for tests and diagnostics). */
  get fitCached(): boolean {
    return !!this.cache?.hasPage && !!this.cache.snapped && isFit(this.cache.snapped);
  }
}
