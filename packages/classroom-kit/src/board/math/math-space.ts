// The page around a formula being written: what is taken (objects and the
// ink of a background image), a free place for a new formula, and the
// moves that keep a new one clear of others and inside the page.

import type { BObject, BProps, PageState } from '../model/types';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { bounds, overlap } from '../model/geometry';
import { BOARD_H, BOARD_W } from '../model/units';
import { deepOverlap, INK_GRID_H, INK_GRID_W, inkRects, keepAxisInPage, placeFormula, type PlaceRect } from './place';

/** Draws a page's background image on a small canvas and reads it back; null when it cannot. */
export type InkScan = (image: unknown, gw: number, gh: number) => ArrayLike<number> | null;

/** The browser's scan: the image fitted into the page keeping its ratio, centred, the way backgrounds draw. */
export const canvasInkScan: InkScan = (image, gw, gh) => {
  if (typeof document === 'undefined' || !image) return null;
  const img = image as CanvasImageSource & { naturalWidth?: number; naturalHeight?: number; width?: number; height?: number };
  const iw = img.naturalWidth || (img.width as number) || 0;
  const ih = img.naturalHeight || (img.height as number) || 0;
  if (!(iw > 0 && ih > 0)) return null;
  const canvas = document.createElement('canvas');
  canvas.width = gw;
  canvas.height = gh;
  const g = canvas.getContext('2d', { willReadFrequently: true });
  if (!g) return null;
  const k = Math.min(gw / iw, gh / ih);
  const w = iw * k;
  const h = ih * k;
  try {
    g.drawImage(img, (gw - w) / 2, (gh - h) / 2, w, h);
    return g.getImageData(0, 0, gw, gh).data;
  } catch {
    // An image from another origin without CORS taints the canvas: nothing is avoided.
    return null;
  }
};

export interface SpaceHost {
  page(id: string): PageState | null;
  /** The view rectangle of the viewed page. */
  viewRect(): PlaceRect;
  /** The background image of a page and the key it is cached under. */
  bgImage(pageId: string): { key: string; image: unknown } | null;
  scan: InkScan;
}

const rectOfBounds = (o: BObject): PlaceRect | null => {
  const b = bounds(o);
  return Number.isFinite(b.x) && Number.isFinite(b.w) ? b : null;
};

export class MathSpace {
  private readonly inks = new Map<string, PlaceRect[]>();

  constructor(private readonly h: SpaceHost) {}

  /** Ink boxes of a page's background image, scanned once per image. */
  bgInk(pageId: string): PlaceRect[] {
    const bg = this.h.bgImage(pageId);
    if (!bg || !bg.image) return [];
    const kept = this.inks.get(bg.key);
    if (kept) return kept;
    const data = this.h.scan(bg.image, INK_GRID_W, INK_GRID_H);
    const rects = data ? inkRects(data, INK_GRID_W, INK_GRID_H, BOARD_W, BOARD_H) : [];
    this.inks.set(bg.key, rects);
    return rects;
  }

  /** Bounds of the page's objects no larger than half the view (locked ones too), and the background's ink. */
  takenRects(pageId: string, skip?: string): PlaceRect[] {
    const page = this.h.page(pageId);
    const v = this.h.viewRect();
    const half = (v.w * v.h) / 2;
    const out: PlaceRect[] = [];
    for (const o of page?.objects.values() ?? []) {
      if (o.id === skip) continue;
      const r = rectOfBounds(o);
      if (r && r.w * r.h <= half) out.push(r);
    }
    return out.concat(this.bgInk(pageId));
  }

  placeMath(pageId: string, box: { w: number; h: number }, snap = 0): { x: number; y: number } {
    const v = this.h.viewRect();
    return placeFormula(box, { x: v.x + v.w / 2, y: v.y + v.h / 2 }, v, this.takenRects(pageId), snap);
  }

  /** A new formula's props moved to the nearest free place when they deeply overlap something. */
  freeMathProps(pageId: string, id: string, props: BProps): BProps {
    const b = bounds({ type: ObjectType.TEXT, props });
    const taken = this.takenRects(pageId, id);
    if (!taken.some((t) => deepOverlap(b, t))) return props;
    const to = placeFormula({ w: b.w, h: b.h }, { x: b.x + b.w / 2, y: b.y + b.h / 2 }, this.h.viewRect(), taken);
    const [x = 0, y = 0, ...rest] = props.points ?? [];
    return { ...props, points: [x + to.x - b.x, y + to.y - b.y, ...rest] };
  }

  /** The anchor of a fresh formula that turned into a calculation block and now covers something, or null to stay. */
  reseat(pageId: string, id: string, at: { x: number; y: number }, size: { w: number; h: number }): { x: number; y: number } | null {
    const box: PlaceRect = { x: at.x, y: at.y, ...size };
    const taken = this.takenRects(pageId, id);
    if (!taken.some((t) => deepOverlap(box, t))) return null;
    const to = placeFormula(size, { x: box.x + size.w / 2, y: box.y + size.h / 2 }, this.h.viewRect(), taken);
    return Math.abs(to.x - at.x) < 0.5 && Math.abs(to.y - at.y) < 0.5 ? null : to;
  }

  /** The anchor pulled back into the page, or null when it moves less than half a unit. */
  keepInPage(at: { x: number; y: number }, w: number, h: number): { x: number; y: number } | null {
    const x = keepAxisInPage(at.x, w, BOARD_W);
    const y = keepAxisInPage(at.y, h, BOARD_H);
    return Math.abs(x - at.x) < 0.5 && Math.abs(y - at.y) < 0.5 ? null : { x, y };
  }

  /** A band that leaves the view vertically or covers something other than the formula itself. */
  areaTaken(pageId: string, rect: PlaceRect, selfId: string | null): boolean {
    const v = this.h.viewRect();
    if (rect.y < v.y || rect.y + rect.h > v.y + v.h) return true;
    return this.takenRects(pageId, selfId ?? undefined).some((t) => overlap(rect, t));
  }
}
