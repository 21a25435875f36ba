// Where the deck page sits: inside the teacher's board, or filling the quiz overlay.

export const PAGE_W = 1280;
export const PAGE_H = 624;
export const BOARD_PAGE_H = 720;
export const BOARD_BAND = 72;
export const TIGHT_SCALE = 0.6;
export const TIGHT_PAGE = 0.7;

export interface DeckFit {
  /** Logical page size. */
  w: number;
  h: number;
  /** Page to screen. */
  scale: number;
  /** Extra shrink of the content inside the page (board only). */
  contentScale: number;
  left: number;
  top: number;
  tight: boolean;
}

/** In the board: a 1280 × 720 page with bands of 72, scaled to the board's width; tall content shrinks, never cut. */
export function boardFit(boardW: number, contentH: number): DeckFit {
  const room = BOARD_PAGE_H - 2 * BOARD_BAND;
  return { w: PAGE_W, h: BOARD_PAGE_H, scale: boardW / PAGE_W, contentScale: contentH > room ? room / contentH : 1, left: 0, top: 0, tight: false };
}

/** Filling the overlay: 1280 wide and at least 624 high, fitted and centred; tight on small bodies. */
export function overlayFit(bodyW: number, bodyH: number, contentH: number): DeckFit {
  const tight = Math.min(bodyW / PAGE_W, bodyH / PAGE_H) < TIGHT_SCALE;
  const baseH = tight ? Math.round(PAGE_H * TIGHT_PAGE) : PAGE_H;
  const w = tight ? Math.min(PAGE_W, Math.max(896, Math.round((baseH * bodyW) / Math.max(1, bodyH)))) : PAGE_W;
  const h = Math.max(baseH, contentH);
  const scale = Math.min(bodyW / w, bodyH / h);
  return { w, h, scale, contentScale: 1, left: (bodyW - w * scale) / 2, top: Math.max(0, (bodyH - h * scale) / 2), tight };
}
