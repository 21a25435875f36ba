// Canvases laid exactly on device pixels over the board frame's figure box.

import { BOARD_W } from '../model/units';

export interface ElementRect {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface PixelBox {
  /** Buffer size in device px. */
  width: number;
  height: number;
  /** CSS size. */
  cssWidth: number;
  cssHeight: number;
  /** CSS shift onto the pixel grid; both 0 when none is needed. */
  dx: number;
  dy: number;
}

const r4 = (v: number): number => Math.round(v * 1e4) / 1e4 || 0;

export function pixelBox(rect: ElementRect, dpr: number): PixelBox {
  const x0 = Math.round(rect.left * dpr);
  const y0 = Math.round(rect.top * dpr);
  const width = Math.max(1, Math.round((rect.left + rect.width) * dpr) - x0);
  const height = Math.max(1, Math.round((rect.top + rect.height) * dpr) - y0);
  return { width, height, cssWidth: width / dpr, cssHeight: height / dpr, dx: r4(x0 / dpr - rect.left), dy: r4(y0 / dpr - rect.top) };
}

export interface SizedCanvas {
  width: number;
  height: number;
  style: { width: string; height: string; transform: string };
}

/** Sizes the canvas's CSS box (and its buffer when asked) to the pixel box; answers the scale, px per board unit. */
export function fitCanvasPx(canvas: SizedCanvas, box: PixelBox, sizeBuffer: boolean): number {
  if (sizeBuffer) {
    if (canvas.width !== box.width) canvas.width = box.width;
    if (canvas.height !== box.height) canvas.height = box.height;
  }
  canvas.style.width = `${box.cssWidth}px`;
  canvas.style.height = `${box.cssHeight}px`;
  canvas.style.transform = box.dx === 0 && box.dy === 0 ? '' : `translate(${box.dx}px, ${box.dy}px)`;
  return box.width / BOARD_W;
}

/** Board units per CSS px that the engine is told. */
export const unitsPerCssPx = (figureWidth: number): number => BOARD_W / figureWidth;
