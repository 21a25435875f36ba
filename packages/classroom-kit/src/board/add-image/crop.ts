// The crop frame of the crop step, in fractions of the turned photo: a drag
// draws a new frame, or moves the corner it started near; on release a
// frame thinner than a few per cent either way was an accidental tap.

import type { CropRect } from '../student-image/geometry';

export const PREVIEW_SIDE = 480;
export const SMALLEST_CROP = 0.04;
export const CORNER_GRAB_PX = 24;

export interface CropDrag {
  /** The fixed corner, in fractions. */
  ax: number;
  ay: number;
}

const clamp01 = (v: number) => Math.min(1, Math.max(0, v));

/** Where a drag starting at (x, y) (fractions; the preview is w × h px) anchors: the opposite corner of a grabbed one, else the start. */
export function startDrag(crop: CropRect | null, x: number, y: number, w: number, h: number): CropDrag {
  if (crop) {
    const corners: [number, number, number, number][] = [
      [crop.x, crop.y, crop.x + crop.w, crop.y + crop.h],
      [crop.x + crop.w, crop.y, crop.x, crop.y + crop.h],
      [crop.x, crop.y + crop.h, crop.x + crop.w, crop.y],
      [crop.x + crop.w, crop.y + crop.h, crop.x, crop.y],
    ];
    for (const [cx, cy, ox, oy] of corners) {
      if (Math.hypot((cx - x) * w, (cy - y) * h) <= CORNER_GRAB_PX) return { ax: ox, ay: oy };
    }
  }
  return { ax: clamp01(x), ay: clamp01(y) };
}

/** The frame between the anchor and the pointer. */
export function dragTo(d: CropDrag, x: number, y: number): CropRect {
  const px = clamp01(x);
  const py = clamp01(y);
  return { x: Math.min(d.ax, px), y: Math.min(d.ay, py), w: Math.abs(px - d.ax), h: Math.abs(py - d.ay) };
}

/** The frame kept on release: none when it is too thin either way. */
export function released(crop: CropRect | null): CropRect | null {
  if (!crop || crop.w < SMALLEST_CROP || crop.h < SMALLEST_CROP) return null;
  return crop;
}

/** The preview's size for a photo of w × h turned by rotation: 480 on its long side. */
export function previewSize(w: number, h: number, rotation: number): { w: number; h: number } {
  const turned = rotation === 90 || rotation === 270;
  const rw = turned ? h : w;
  const rh = turned ? w : h;
  const s = PREVIEW_SIDE / Math.max(rw, rh, 1);
  return { w: Math.max(1, Math.round(rw * s)), h: Math.max(1, Math.round(rh * s)) };
}
