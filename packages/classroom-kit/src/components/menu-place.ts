// Where a floating menu goes, as plain arithmetic on rectangles, so the
// flips at each wall can be checked without a layout engine.

export interface Rect {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export interface Size {
  width: number;
  height: number;
}

export interface Point {
  left: number;
  top: number;
}

export type MenuAlign = 'start' | 'end';

/** Distance kept from the walls of the box, and between anchor and a side menu. */
export const MENU_MARGIN = 8;
/** Distance between the anchor and a menu opened below or above it. */
export const MENU_DROP = 4;

// Low edge wins when the menu is larger than the room: its start stays visible.
function clamp(v: number, lo: number, hi: number): number {
  return Math.max(lo, Math.min(v, hi));
}

function clampInto(p: Point, menu: Size, box: Rect): Point {
  return {
    left: clamp(p.left, box.left + MENU_MARGIN, box.right - MENU_MARGIN - menu.width),
    top: clamp(p.top, box.top + MENU_MARGIN, box.bottom - MENU_MARGIN - menu.height),
  };
}

/** Below the anchor (above it when the bottom is short and the top has room). */
export function placeNear(anchor: Rect, menu: Size, box: Rect, align: MenuAlign = 'start'): Point {
  const left = align === 'end' ? anchor.right - menu.width : anchor.left;
  let top = anchor.bottom + MENU_DROP;
  const above = anchor.top - MENU_DROP - menu.height;
  if (top + menu.height > box.bottom - MENU_MARGIN && above >= box.top + MENU_MARGIN) top = above;
  return clampInto({ left, top }, menu, box);
}

/** Beside the anchor on the roomier side; below it when neither side fits. */
export function placeBeside(anchor: Rect, menu: Size, box: Rect, align: MenuAlign = 'start'): Point {
  const roomRight = box.right - MENU_MARGIN - (anchor.right + MENU_MARGIN);
  const roomLeft = anchor.left - MENU_MARGIN - (box.left + MENU_MARGIN);
  if (roomRight < menu.width && roomLeft < menu.width) return placeNear(anchor, menu, box, align);
  const left = roomRight >= roomLeft ? anchor.right + MENU_MARGIN : anchor.left - MENU_MARGIN - menu.width;
  return clampInto({ left, top: anchor.top }, menu, box);
}
