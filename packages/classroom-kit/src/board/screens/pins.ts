// Raised-hand pins on the board: where a pin shows, and where a press lands.

export interface PinMark {
  id: string;
  name: string;
  /** Tenths of a board unit, as on the wire. */
  x: number;
  y: number;
  mine: boolean;
}

export interface PinView {
  x: number;
  y: number;
  zoom: number;
}

export const PAGE_W = 1600;
export const PAGE_H = 900;

/** Position in per cent of the frame, or null outside the visible area. */
export function pinPlace(p: Pick<PinMark, 'x' | 'y'>, v: PinView): { left: number; top: number } | null {
  const left = (((p.x / 10 - v.x) * v.zoom) / PAGE_W) * 100;
  const top = (((p.y / 10 - v.y) * v.zoom) / PAGE_H) * 100;
  if (!(left >= 0 && left <= 100 && top >= 0 && top <= 100)) return null;
  return { left, top };
}

/** A press at fractions (u, v) of the frame, as a pin position in tenths. */
export function pinAt(u: number, v: number, view: PinView): { x: number; y: number } {
  const clamp = (n: number, hi: number) => Math.min(hi, Math.max(0, n));
  const bx = clamp(view.x + (u * PAGE_W) / view.zoom, PAGE_W);
  const by = clamp(view.y + (v * PAGE_H) / view.zoom, PAGE_H);
  return { x: Math.round(bx * 10), y: Math.round(by * 10) };
}
