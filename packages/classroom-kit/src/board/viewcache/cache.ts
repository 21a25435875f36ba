// Images of the static layer used while the view moves: the whole page at
// fit view and the last sharp paint with its view, composed instead of
// repainting thousands of strokes every frame.

import { SNAP_MAX, SNAP_MIN } from '../render/constants';

/** The board view: top-left in board units and zoom. */
export interface View {
  x: number;
  y: number;
  zoom: number;
}

type C2D = CanvasRenderingContext2D;

/** canvas = (board − origin) × scale × zoom. */
export function setView(c: C2D, view: View, scale: number): void {
  const k = scale * view.zoom;
  c.setTransform(view.zoom, 0, 0, view.zoom, -view.x * k, -view.y * k);
}

export const isFit = (v: View): boolean => v.zoom <= 1.001 && Math.abs(v.x) < 0.01 && Math.abs(v.y) < 0.01;

export interface CacheCanvas {
  width: number;
  height: number;
  getContext(kind: '2d'): C2D | null;
}

export type PagePainter = (c: C2D) => void;

export class StaticCache {
  private pageValid = false;
  private snapView: View | null = null;

  constructor(
    private readonly page: CacheCanvas,
    private readonly snap: CacheCanvas,
  ) {}

  /** Both images follow the static layer's size; a change forgets them. */
  resize(width: number, height: number): void {
    for (const c of [this.page, this.snap]) {
      if (c.width !== width || c.height !== height) {
        c.width = width;
        c.height = height;
        this.invalidate();
      }
    }
  }

  invalidate(): void {
    this.pageValid = false;
    this.snapView = null;
  }

  get hasPage(): boolean {
    return this.pageValid;
  }

  get snapped(): View | null {
    return this.snapView;
  }

  capture(source: CanvasImageSource, view: View): void {
    const s = this.snap.getContext('2d');
    if (!s) return;
    copy(s, source, this.snap);
    this.snapView = { ...view };
    if (isFit(view)) {
      const p = this.page.getContext('2d');
      if (!p) return;
      copy(p, source, this.page);
      this.pageValid = true;
    }
  }

  /** Paints the same thing onto both images, each under its own view. */
  apply(painter: (c: C2D, view: View) => void, scale: number): void {
    if (this.pageValid) {
      const p = this.page.getContext('2d');
      if (p) {
        p.save();
        setView(p, { x: 0, y: 0, zoom: 1 }, scale);
        painter(p, { x: 0, y: 0, zoom: 1 });
        p.restore();
      }
    }
    if (this.snapView) {
      const s = this.snap.getContext('2d');
      if (s) {
        s.save();
        setView(s, this.snapView, scale);
        painter(s, this.snapView);
        s.restore();
      }
    }
  }

  /**
   * The static layer while the view moves: the snap image where it reaches
   * (within 0.5..2 of its zoom), the fit page image only around it. Both
   * land on whole device pixels, so a pan at the snap's zoom is a plain
   * copy; the settle repaint after the move is sharp again.
   */
  compose(dest: CacheCanvas, view: View, scale: number, pagePainter: PagePainter): boolean {
    const d = dest.getContext('2d');
    if (!d) return false;
    if (!this.pageValid) {
      const p = this.page.getContext('2d');
      if (p) {
        p.save();
        p.setTransform(1, 0, 0, 1, 0, 0);
        p.clearRect(0, 0, this.page.width, this.page.height);
        pagePainter(p);
        p.restore();
        this.pageValid = true;
      }
    }
    const W = dest.width;
    const H = dest.height;
    const snap = this.snapRect(view, scale);
    d.save();
    d.setTransform(1, 0, 0, 1, 0, 0);
    d.clearRect(0, 0, W, H);
    if (!snap) {
      this.drawPageImage(d, view, scale, { x: 0, y: 0, w: W, h: H });
    } else {
      // Only the bands the snap leaves uncovered.
      const x0 = Math.max(0, snap.x);
      const x1 = Math.min(W, snap.x + snap.w);
      const top = Math.min(H, Math.max(0, snap.y));
      const bottom = Math.max(0, Math.min(H, snap.y + snap.h));
      this.drawPageImage(d, view, scale, { x: 0, y: 0, w: W, h: top });
      this.drawPageImage(d, view, scale, { x: 0, y: bottom, w: W, h: H - bottom });
      this.drawPageImage(d, view, scale, { x: 0, y: top, w: x0, h: bottom - top });
      this.drawPageImage(d, view, scale, { x: x1, y: top, w: W - x1, h: bottom - top });
      d.drawImage(this.snap as unknown as CanvasImageSource, snap.x, snap.y, snap.w, snap.h);
    }
    d.restore();
    return true;
  }

  /** Where the snap image lands on the destination, in whole device px; null outside its zoom range. */
  snapRect(view: View, scale: number): { x: number; y: number; w: number; h: number } | null {
    const sv = this.snapView;
    if (!sv) return null;
    const k = view.zoom / sv.zoom;
    if (!(k >= SNAP_MIN && k <= SNAP_MAX)) return null;
    const same = Math.abs(k - 1) < 1e-9;
    return {
      x: Math.round((sv.x - view.x) * scale * view.zoom),
      y: Math.round((sv.y - view.y) * scale * view.zoom),
      w: same ? this.snap.width : Math.round(this.snap.width * k),
      h: same ? this.snap.height : Math.round(this.snap.height * k),
    };
  }

  /** One band of the destination (device px) from the fit page image under the view. */
  private drawPageImage(d: C2D, view: View, scale: number, band: { x: number; y: number; w: number; h: number }): void {
    if (!this.pageValid || band.w <= 0 || band.h <= 0) return;
    const z = view.zoom;
    // destination = page px × zoom − origin × scale × zoom; at zoom 1 the origin lands on a whole pixel.
    const ox = z === 1 ? Math.round(view.x * scale) : view.x * scale;
    const oy = z === 1 ? Math.round(view.y * scale) : view.y * scale;
    d.drawImage(this.page as unknown as CanvasImageSource, band.x / z + ox, band.y / z + oy, band.w / z, band.h / z, band.x, band.y, band.w, band.h);
  }
}

function copy(c: C2D, source: CanvasImageSource, into: CacheCanvas): void {
  c.save();
  c.setTransform(1, 0, 0, 1, 0, 0);
  c.globalCompositeOperation = 'copy';
  c.clearRect(0, 0, into.width, into.height);
  c.drawImage(source, 0, 0);
  c.restore();
}

/**
 * The view that shows an image page across the board's width: none without
 * a valid size or when the fitted image already fills 97 % of the width.
 */
export function fitWidthView(width: number, height: number): View | null {
  if (!(width > 0) || !(height > 0) || !Number.isFinite(width) || !Number.isFinite(height)) return null;
  const k = Math.min(1600 / width, 900 / height);
  const w = width * k;
  const h = height * k;
  if (w >= 0.97 * 1600) return null;
  const zoom = Math.min(4, 1600 / w);
  return { x: (1600 - 1600 / zoom) / 2, y: (900 - h) / 2, zoom };
}
