// Where the floating spotlight frame stands over the teacher's board: the
// teacher's frame (ten-thousandths of the board) or a centred default,
// always kept whole inside the student's area.

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** Position and width in ten-thousandths of the 16:9 board frame. */
export interface SpotFrame {
  x: number;
  y: number;
  w: number;
}

export const SPOT_MIN_W_PX = 192;
export const SPOT_DEFAULT_SHARE = 0.7;
export const SPOT_OBSTACLE_GAP_PX = 8;
export const SPOT_FADE_MS = 200;
export const FRAME_XY_MIN = -2000;
export const FRAME_XY_MAX = 12000;
export const FRAME_W_MIN = 500;
export const FRAME_W_MAX = 12000;

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** A server frame within its ranges, or null when it is not one. */
export function frameOf(raw: unknown): SpotFrame | null {
  if (!raw || typeof raw !== 'object') return null;
  const { x, y, w } = raw as Record<string, unknown>;
  if (![x, y, w].every((v) => typeof v === 'number' && Number.isFinite(v))) return null;
  return { x: clamp(x as number, FRAME_XY_MIN, FRAME_XY_MAX), y: clamp(y as number, FRAME_XY_MIN, FRAME_XY_MAX), w: clamp(w as number, FRAME_W_MIN, FRAME_W_MAX) };
}

/** The bounds less a column standing on its left or right in the same band, with a gap. */
export function areaOf(bounds: Rect, obstacles: readonly Rect[]): Rect {
  let left = bounds.x;
  let right = bounds.x + bounds.w;
  const mid = bounds.x + bounds.w / 2;
  for (const o of obstacles) {
    const sameBand = o.y < bounds.y + bounds.h && o.y + o.h > bounds.y;
    if (!sameBand || o.w <= 0) continue;
    if (o.x + o.w / 2 >= mid) right = Math.min(right, o.x - SPOT_OBSTACLE_GAP_PX);
    else left = Math.max(left, o.x + o.w + SPOT_OBSTACLE_GAP_PX);
  }
  return { x: left, y: bounds.y, w: Math.max(0, right - left), h: bounds.h };
}

/** The frame's box in px: from the server frame over the board, else centred; clamped into the area. */
export function spotBox(area: Rect, board: Rect | null, frame: SpotFrame | null): Rect {
  const b = board ?? area;
  const max = Math.max(0, Math.min(area.w, (area.h * 16) / 9));
  let box: Rect;
  if (frame) {
    const w = (frame.w / 10000) * b.w;
    box = { x: b.x + (frame.x / 10000) * b.w, y: b.y + (frame.y / 10000) * b.h, w, h: (w * 9) / 16 };
  } else {
    // Centred at its clamped size.
    const w = clamp(Math.min(SPOT_DEFAULT_SHARE * area.w, (SPOT_DEFAULT_SHARE * area.h * 16) / 9), Math.min(SPOT_MIN_W_PX, max), max);
    const h = (w * 9) / 16;
    box = { x: area.x + (area.w - w) / 2, y: area.y + (area.h - h) / 2, w, h };
  }
  const w = clamp(box.w, Math.min(SPOT_MIN_W_PX, max), max);
  const h = (w * 9) / 16;
  return { x: clamp(box.x, area.x, area.x + area.w - w), y: clamp(box.y, area.y, area.y + area.h - h), w, h };
}
