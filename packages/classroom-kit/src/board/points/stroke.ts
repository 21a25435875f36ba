// Point helpers of pen and highlighter strokes: flat [x0, y0, x1, y1, …]
// arrays in board units.

/** Points per committed object; longer strokes are cut. */
export const MAX_POINTS = 600;
/** Kit path: raw points closer than this to the last one are dropped. */
export const MIN_POINT_DISTANCE = 0.75;
/** A highlight is levelled when |dy| ≤ this × |dx| (about 10°). */
export const HIGHLIGHT_LEVEL_TAN = 0.18;

/**
 * Pieces of at most `max` points; each next piece starts with the previous
 * piece's last point, so the stroke stays continuous.
 */
export function cutStroke(points: readonly number[], max: number = MAX_POINTS): number[][] {
  const n = Math.floor(points.length / 2);
  if (n <= max) return [points.slice(0, n * 2)];
  const step = Math.max(1, max - 1);
  const out: number[][] = [];
  for (let start = 0; ; start += step) {
    const end = Math.min(n, start + max);
    out.push(points.slice(start * 2, end * 2));
    if (end === n) return out;
  }
}

/** The point indices each piece of `cutStroke` covers: [first, end) per piece. */
export function pieceRanges(count: number, max: number = MAX_POINTS): [number, number][] {
  if (count <= max) return [[0, count]];
  const step = Math.max(1, max - 1);
  const out: [number, number][] = [];
  for (let start = 0; ; start += step) {
    const end = Math.min(count, start + max);
    out.push([start, end]);
    if (end === count) return out;
  }
}

/** Whether (x, y) lies at least `min` from the stroke's last point (an empty stroke: always). */
export function farEnough(points: readonly number[], x: number, y: number, min: number = MIN_POINT_DISTANCE): boolean {
  const n = points.length;
  if (n < 2) return true;
  const dx = x - points[n - 2]!;
  const dy = y - points[n - 1]!;
  return dx * dx + dy * dy >= min * min;
}

/** A highlight's end point: level when the drag is within about 10° of horizontal. */
export function straightHighlight(x0: number, y0: number, x1: number, y1: number): [number, number] {
  return Math.abs(y1 - y0) <= HIGHLIGHT_LEVEL_TAN * Math.abs(x1 - x0) ? [x1, y0] : [x1, y1];
}

/** Total length of a stroke. */
export function strokeLength(points: readonly number[]): number {
  let len = 0;
  for (let i = 2; i + 1 < points.length; i += 2) len += Math.hypot(points[i]! - points[i - 2]!, points[i + 1]! - points[i - 1]!);
  return len;
}
