// Fit-width views of tall page backgrounds, and scrolling a zoomed page by
// whole views. A background is drawn fitted into the 1600 × 900 page and
// centred, so a portrait page shows as a narrow strip until zoomed to its
// width.

import { MAX_ZOOM, NO_ZOOM_LIMIT, PAGE_H, PAGE_W, type CoreView } from '../view/types';

export const FIT_WIDTH_MAX_ZOOM = MAX_ZOOM;
/** A background at least this share of the board's width needs no fit-width. */
export const FULL_WIDTH = 0.97;
/** A scroll step keeps this share of the previous view. */
export const SCROLL_OVERLAP = 0.1;
/** A view this close to the page edge counts as at the edge. */
export const EDGE_TOLERANCE = 1;

const valid = (n: number) => Number.isFinite(n) && n > 0;

/** The view that fills the screen with the background's width, its top at the view's top; null when none is needed. */
export function fitWidthView(W: number, H: number): CoreView | null {
  if (!valid(W) || !valid(H)) return null;
  const k = Math.min(PAGE_W / W, PAGE_H / H);
  const w = W * k;
  const h = H * k;
  if (w >= FULL_WIDTH * PAGE_W) return null;
  const zoom = Math.min(FIT_WIDTH_MAX_ZOOM, PAGE_W / w);
  return { x: (PAGE_W - PAGE_W / zoom) / 2, y: (PAGE_H - h) / 2, zoom };
}

/** Only portrait backgrounds open fit to width; narrow landscape ones keep the button. */
export function opensFitWidth(W: number, H: number): boolean {
  return valid(W) && valid(H) && H > W;
}

/** Whether the display is the fit-width view (the button shows pressed). */
export function isFitWidth(display: CoreView, fit: CoreView | null): boolean {
  return fit !== null && Math.abs(display.zoom - fit.zoom) < 0.01 && Math.abs(display.x - fit.x) < 1;
}

/** The bottom of the page at this zoom: y of a view whose lower edge is the page's. */
export function bottomY(zoom: number): number {
  return Math.max(0, PAGE_H - PAGE_H / zoom);
}

export type ScrollStep = { kind: 'scroll'; view: CoreView } | { kind: 'turn' };

/**
 * One page-key step down (+1) or up (−1): a zoomed view with page left in
 * that direction scrolls by 90 % of its height; at the edge (or unzoomed)
 * the page turns.
 */
export function scrollStep(view: CoreView, dir: 1 | -1): ScrollStep {
  if (view.zoom <= NO_ZOOM_LIMIT) return { kind: 'turn' };
  const visH = PAGE_H / view.zoom;
  const step = (1 - SCROLL_OVERLAP) * visH;
  if (dir > 0) {
    const bottom = PAGE_H - visH;
    if (view.y >= bottom - EDGE_TOLERANCE) return { kind: 'turn' };
    return { kind: 'scroll', view: { ...view, y: Math.min(bottom, view.y + step) } };
  }
  if (view.y <= EDGE_TOLERANCE) return { kind: 'turn' };
  return { kind: 'scroll', view: { ...view, y: Math.max(0, view.y - step) } };
}
