// Where the column bar and the chip row go around the formula, in pixels
// of the board frame.

/** Row height of the bar and of the chips at the student size. */
export const ROW_H = 68;
/** The bar is estimated at least this wide. */
export const BAR_MIN_W = 480;
/** A formula closer than this to the frame's top gets its bar below. */
export const BAR_ROOM = 72;
const GAP = 8;

export interface PxRect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface PlaceInput {
  /** The formula's canvas in frame pixels. */
  canvas: PxRect;
  /** The formula's top in frame pixels. */
  top: number;
  /** Inside text: the bottom of the whole host text box in frame pixels. */
  hostBottom?: number;
  /** The first chip's x in frame pixels. */
  chipX: number;
  frame: { w: number; h: number };
  /** Whether a rectangle of the page (given in frame pixels) is taken by other content. */
  taken(r: PxRect): boolean;
  chipsW?: number;
}

export interface EditPlace {
  below: boolean;
  bar: { x: number; y: number; w: number };
  chips: { x: number; y: number };
}

const clamp = (v: number, lo: number, hi: number): number => Math.max(lo, Math.min(v, Math.max(lo, hi)));

export function placeEdit(p: PlaceInput): EditPlace {
  const w = Math.max(p.canvas.w, BAR_MIN_W);
  const inline = p.hostBottom !== undefined;
  const bottom = p.canvas.y + p.canvas.h;
  const aboveY = p.canvas.y - GAP - ROW_H;
  const belowY = inline ? Math.max(bottom, p.hostBottom!) + GAP : bottom + GAP;
  const band = (y: number): PxRect => ({ x: p.canvas.x, y, w, h: ROW_H });
  const below = p.top < BAR_ROOM || inline || (p.taken(band(aboveY)) && !p.taken(band(belowY)));
  const barY = below ? belowY : aboveY;
  let chipsY: number;
  if (inline || (below && p.top < ROW_H + GAP)) chipsY = barY + ROW_H;
  else chipsY = below ? aboveY : bottom + GAP;
  const maxY = p.frame.h - ROW_H;
  return {
    below,
    bar: { x: clamp(p.canvas.x, 0, p.frame.w - w), y: clamp(barY, 0, maxY), w },
    chips: { x: clamp(p.chipX, 0, p.frame.w - (p.chipsW ?? 0)), y: clamp(chipsY, 0, maxY) },
  };
}
