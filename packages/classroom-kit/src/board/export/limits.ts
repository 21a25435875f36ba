// Sizes an export may ask for. A canvas past the browser's limits fails or
// takes hundreds of megabytes, so sizes are whole pixels within these.

/** Longest side of an exported picture, px. */
export const EXPORT_MAX_SIDE = 8192;
/** Most pixels of an exported picture (8192 × 4608). */
export const EXPORT_MAX_PIXELS = 8192 * 4608;

/** Whole-pixel size, at least 1 × 1; none when not finite, not positive or past the limits. */
export function exportSize(size: { width: number; height: number }): { width: number; height: number } | null {
  const width = Math.round(size.width);
  const height = Math.round(size.height);
  if (!Number.isFinite(width) || !Number.isFinite(height) || width < 1 || height < 1) return null;
  if (width > EXPORT_MAX_SIDE || height > EXPORT_MAX_SIDE || width * height > EXPORT_MAX_PIXELS) return null;
  return { width, height };
}

/** The long side of a cropped export; none when not a positive finite size within the limit. */
export function longSideOf(longSide: number): number | null {
  const v = Math.round(longSide);
  return Number.isFinite(v) && v >= 1 && v <= EXPORT_MAX_SIDE ? v : null;
}

/** The long side, lowered where a nearly square rectangle would pass the pixel limit. */
export function cropLongSide(rect: { w: number; h: number }, longSide: number): number {
  const long = Math.max(rect.w, rect.h);
  const short = Math.min(rect.w, rect.h);
  if (!(short > 0)) return longSide;
  return Math.min(longSide, Math.floor(Math.sqrt((EXPORT_MAX_PIXELS * long) / short)));
}
