// Pixel sizes of drawn PDF pages: full images fill the board's width within
// a 16:9 pixel budget, thumbnails fit 320 × 180.

export const PDF_BASE_W = 1920;
export const PDF_MAX_W = 3200;
export const PDF_SMALL_W = 320;
export const PDF_SMALL_H = 180;
export const PDF_MAX_SIDE = 4096;

export interface PdfDrawSize {
  width: number;
  height: number;
  /** Scale from the page's points to pixels. */
  scale: number;
}

/** Full-image width for a device pixel ratio. */
export function pdfFullWidth(dpr: number): number {
  const ratio = Math.min(2, Math.max(1, Number.isFinite(dpr) ? dpr : 1));
  return Math.min(PDF_MAX_W, Math.round(PDF_BASE_W * ratio));
}

/** `pw` × `ph` fitted into `w` × `h`, keeping its shape. */
export function fitSize(pw: number, ph: number, w: number, h: number): PdfDrawSize {
  const scale = Math.min(w / pw, h / ph);
  return { width: Math.max(1, Math.round(pw * scale)), height: Math.max(1, Math.round(ph * scale)), scale };
}

/**
 * A page at least as wide as 16:9 fits w × w·9/16; a taller one fills the
 * width while its pixel count stays within w × w·9/16 and its long side
 * within PDF_MAX_SIDE.
 */
export function fullSize(pw: number, ph: number, w: number): PdfDrawSize {
  if (pw / ph >= 16 / 9) return fitSize(pw, ph, w, Math.round((w * 9) / 16));
  const scale = Math.min(w / pw, Math.sqrt((w * w * 9) / 16 / (pw * ph)), PDF_MAX_SIDE / Math.max(pw, ph));
  const side = (p: number) => Math.max(1, Math.floor(p * scale + 0.000001));
  return { width: side(pw), height: side(ph), scale };
}

export function thumbSize(pw: number, ph: number): PdfDrawSize {
  return fitSize(pw, ph, PDF_SMALL_W, PDF_SMALL_H);
}
