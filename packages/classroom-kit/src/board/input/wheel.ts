// The wheel: with Ctrl or Cmd (also a trackpad pinch on Linux and Windows)
// it zooms around the pointer; plain it pans, but only while zoomed, else
// the page scrolls as usual.

import { WHEEL_UNIT_PX, WHEEL_ZOOM_K } from './constants';

export interface WheelLike {
  deltaX: number;
  deltaY: number;
  deltaMode: number;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
}

export type WheelAct = { act: 'zoom'; factor: number } | { act: 'pan'; du: number; dv: number } | { act: 'page' };

export function wheelUnit(mode: number): number {
  return WHEEL_UNIT_PX[mode] ?? 1;
}

/** `box`: the board frame's size in CSS px. */
export function wheelAct(e: WheelLike, zoomed: boolean, box: { width: number; height: number }): WheelAct {
  const unit = wheelUnit(e.deltaMode);
  if (e.ctrlKey || e.metaKey) return { act: 'zoom', factor: Math.exp(-e.deltaY * unit * WHEEL_ZOOM_K) };
  if (!zoomed) return { act: 'page' };
  const w = Math.max(1, box.width);
  const h = Math.max(1, box.height);
  if (e.shiftKey) {
    // Shift turns the wheel sideways; some web views already moved the delta to x.
    const d = (e.deltaY !== 0 ? e.deltaY : e.deltaX) * unit;
    return { act: 'pan', du: (0 - d) / w, dv: 0 };
  }
  return { act: 'pan', du: (0 - e.deltaX * unit) / w, dv: (0 - e.deltaY * unit) / h };
}
