// Where a photo goes and how big it is: the output size of a prepared photo
// (rotation, crop, longest side), the free spot on the visible page, and the
// box a photo takes there. Pure arithmetic, shared by the queue and the engine.

import { BOARD_H, BOARD_W } from '../model/units';

export const IMAGE_MAX_SIDE = 2000;
export const IMAGE_MAX_BYTES = 10 * 1024 * 1024;

export type Rotation = 0 | 90 | 180 | 270;

/** Fractions 0..1 of the rotated photo. */
export interface CropRect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface OutputGeometry {
  /** The rotated photo's size. */
  rw: number;
  rh: number;
  /** The crop in pixels of the rotated photo. */
  crop: Box;
  scale: number;
  /** The canvas size. */
  w: number;
  h: number;
}

export function outputGeometry(w: number, h: number, rotation: Rotation, crop: CropRect | null = null, maxSide = IMAGE_MAX_SIDE): OutputGeometry {
  const turned = rotation === 90 || rotation === 270;
  const rw = turned ? h : w;
  const rh = turned ? w : h;
  const c = crop ?? { x: 0, y: 0, w: 1, h: 1 };
  const px: Box = {
    x: Math.round(c.x * rw),
    y: Math.round(c.y * rh),
    w: Math.max(1, Math.round(c.w * rw)),
    h: Math.max(1, Math.round(c.h * rh)),
  };
  const scale = Math.min(1, maxSide / Math.max(px.w, px.h));
  return { rw, rh, crop: px, scale, w: Math.max(1, Math.round(px.w * scale)), h: Math.max(1, Math.round(px.h * scale)) };
}

const overlap = (a: Box, b: Box): number => {
  const w = Math.min(a.x + a.w, b.x + b.w) - Math.max(a.x, b.x);
  const h = Math.min(a.y + a.h, b.y + b.h) - Math.max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
};

/**
 * The top-left corner, within the visible part of the page, of the one of
 * nine spots (left edges at 0, ½ and 1 of the free width, tops likewise)
 * that overlaps the page's objects least; near ties go to the spot nearer
 * the centre.
 */
export function freeSpot(view: Box, size: { w: number; h: number }, taken: readonly Box[]): { x: number; y: number } {
  const fw = Math.max(0, view.w - size.w);
  const fh = Math.max(0, view.h - size.h);
  const at = (i: number, j: number) => ({ x: view.x + (fw * i) / 2, y: view.y + (fh * j) / 2 });
  let best = { ...at(1, 1), cost: Infinity, d: 0 };
  for (let j = 0; j <= 2; j++) {
    for (let i = 0; i <= 2; i++) {
      const p = at(i, j);
      const box = { x: p.x, y: p.y, w: size.w, h: size.h };
      let cost = 0;
      for (const t of taken) cost += overlap(box, t);
      const d = Math.abs(i - 1) + Math.abs(j - 1);
      const tie = Math.abs(cost - best.cost) <= 1;
      if ((tie && d < best.d) || (!tie && cost < best.cost)) best = { ...p, cost, d };
    }
  }
  return { x: best.x, y: best.y };
}

const PHOTO_MAX_W = 560;
const PHOTO_MIN = 20;

/** A photo's size on the page: half the visible width at most 560 units, at most 80 % of the visible height. */
export function photoSize(view: { w: number; h: number }, natural: { w: number; h: number }): { w: number; h: number } {
  const ratio = natural.w > 0 && natural.h > 0 ? natural.w / natural.h : 4 / 3;
  let w = Math.min(view.w * 0.5, PHOTO_MAX_W);
  let h = Math.max(PHOTO_MIN, w / ratio);
  if (h > view.h * 0.8) {
    h = view.h * 0.8;
    w = Math.max(PHOTO_MIN, h * ratio);
  }
  return { w, h };
}

/** A box moved (not resized) into the page. */
export function clampToPage(b: Box): Box {
  return { ...b, x: Math.min(Math.max(0, b.x), Math.max(0, BOARD_W - b.w)), y: Math.min(Math.max(0, b.y), Math.max(0, BOARD_H - b.h)) };
}
