// The arithmetic of camera strips that hold a whole number of 16:9 tiles.

export const WHEEL_STEP_PX = 24;
export const WHEEL_LINE_PX = 16;
export const WHEEL_PAUSE_MS = 320;

/** How many tiles of `tile` px (plus gaps) best fill `frame` px; at least one. */
export function tilesIn(frame: number, tile: number, gap: number): number {
  if (!(tile > 0)) return 1;
  return Math.max(1, Math.round((frame + gap) / (tile + gap)));
}

/** The size of each of n tiles sharing `frame` px with gaps between them. */
export function shareOf(frame: number, n: number, gap: number): number {
  return (frame - gap * (n - 1)) / n;
}

/** Vertical strip: the row height that fits a whole number of rows. */
export function wallRow(frameHeight: number, tileWidth: number, gap: number): number {
  const n = tilesIn(frameHeight, (tileWidth * 9) / 16, gap);
  return shareOf(frameHeight, n, gap);
}

/**
 * Horizontal strip: null while every tile fits at its natural width (the
 * tile height × 16/9), else the width at which a whole number fills `avail`.
 */
export function wallCol(avail: number, tileHeight: number, count: number, gap: number): number | null {
  const natural = (tileHeight * 16) / 9;
  if (count * natural + Math.max(0, count - 1) * gap <= avail) return null;
  return shareOf(avail, tilesIn(avail, natural, gap), gap);
}

/** The next (dir 1) or previous (dir -1) tile boundary from `pos`, kept within [0, max]. */
/** How far off a boundary a scroll offset may be and still stand on it. */
export const SNAP_SLACK_PX = 1;

export function nextBoundary(pos: number, step: number, dir: 1 | -1, max: number): number {
  if (!(step > 0)) return pos;
  // The browser keeps scroll offsets in whole (device) pixels: an offset within
  // a pixel of a boundary stands on it, else a step to a boundary of 313.6
  // from 313 would land on 313 again and the wall would never move on.
  const index = dir > 0 ? Math.floor((pos + SNAP_SLACK_PX) / step) + 1 : Math.ceil((pos - SNAP_SLACK_PX) / step) - 1;
  return Math.max(0, Math.min(max, index * step));
}

/** A wheel delta in px: line mode counts 16 px a line. */
export function wheelPx(delta: number, mode: number): number {
  return mode === 1 ? delta * WHEEL_LINE_PX : delta;
}

/** Where a strip's tiles stand along its axis: the first at `lead`, each `size` long, one every `pitch`. */
export interface StripGeometry {
  lead: number;
  size: number;
  pitch: number;
}

/**
 * The tiles at least partly in a strip's view of `extent` px scrolled to
 * `pos`, as indexes [from, to) of its `count` tiles; a tile that only
 * touches an edge of the view is not in it.
 */
export function tilesInView(pos: number, extent: number, g: StripGeometry, count: number): { from: number; to: number } {
  if (!(extent > 0) || !(g.size > 0) || count <= 0) return { from: 0, to: 0 };
  if (!(g.pitch > 0)) return { from: 0, to: count };
  const from = Math.max(0, Math.floor((pos - g.lead - g.size) / g.pitch) + 1);
  const to = Math.min(count, Math.ceil((pos + extent - g.lead) / g.pitch));
  return from < to ? { from, to } : { from: 0, to: 0 };
}
