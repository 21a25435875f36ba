// Screen points to board units. Both fractions are taken by the figure's
// width, so a frame squeezed below 16:9 still draws under the pointer.

import { BOARD_H, BOARD_W } from '../model/units';

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface ViewRect {
  x: number;
  y: number;
  zoom: number;
}

export interface Frac {
  u: number;
  v: number;
}

export const FIT: ViewRect = { x: 0, y: 0, zoom: 1 };

export function toFrac(box: Box, clientX: number, clientY: number): Frac {
  const w = Math.max(1, box.width);
  return { u: (clientX - box.left) / w, v: ((clientY - box.top) / w) * (BOARD_W / BOARD_H) };
}

const clamp = (v: number, lo: number, hi: number): number => Math.min(hi, Math.max(lo, v));

export function toBoard(box: Box, view: ViewRect | null, clientX: number, clientY: number): { x: number; y: number } {
  const f = toFrac(box, clientX, clientY);
  const v = view ?? FIT;
  return {
    x: clamp(v.x + (f.u * BOARD_W) / v.zoom, 0, BOARD_W),
    y: clamp(v.y + (f.v * BOARD_H) / v.zoom, 0, BOARD_H),
  };
}

/** The figure's 16:9 box by its width. */
export function boxSize(box: Box): { width: number; height: number } {
  return { width: box.width, height: (box.width * BOARD_H) / BOARD_W };
}

/** A board point in the frame's 1600 × 900 overlay space, as CSS percentages. */
export function overlayAt(view: ViewRect | null, x: number, y: number): { left: number; top: number } {
  const v = view ?? FIT;
  return { left: (((x - v.x) * v.zoom) / BOARD_W) * 100, top: (((y - v.y) * v.zoom) / BOARD_H) * 100 };
}

/** Whether a board point lies inside the visible area of the view. */
export function inView(view: ViewRect | null, x: number, y: number): boolean {
  const v = view ?? FIT;
  return x >= v.x && y >= v.y && x <= v.x + BOARD_W / v.zoom && y <= v.y + BOARD_H / v.zoom;
}
