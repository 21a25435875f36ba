// What the GPU board draws under a page's objects: the surface colour (a
// chalkboard's own) and, for ruled papers and chalkboards with a pattern,
// a picture of the pattern painted by the 2D painter as wide as the board
// at zoom 1. The white page's dot grid is the module's own, and a page
// image replaces all of these.

import { backgroundPattern, type Background } from '../model/background';
import { BOARD_W } from '../model/units';
import { chalkSurface, documentStyle, readRuleColors, readSurface, type InkPalette, type StyleRead } from '../render/colors';
import { parseRuledKey, ruledImage, ruledKey, ruledWidth } from '../render/thumbs';

export interface Backdrop {
  /** Image key of the pattern's picture; null when there is nothing to draw over the surface. */
  key: string | null;
  /** CSS colour of a chalkboard's surface; null: the board's own surface. */
  surface: string | null;
}

/** The backdrop of a page background at `pxPerUnit` device pixels per board unit (zoom 1). */
export function gpuBackdrop(background: Background | undefined, pxPerUnit: number, read: StyleRead = documentStyle()): Backdrop {
  const bg = background ?? 'plain';
  const surface = chalkSurface(bg, read);
  const pattern = backgroundPattern(bg);
  const painted = pattern !== 'plain' && !(pattern === 'dots' && !surface);
  return { key: painted ? ruledKey(bg, ruledWidth(BOARD_W * pxPerUnit) ?? undefined) : null, surface };
}

/** The picture behind a backdrop key; null for any other key. */
export function backdropImage(key: string, chalk: InkPalette, read: StyleRead = documentStyle()): HTMLCanvasElement | null {
  if (!parseRuledKey(key)) return null;
  return ruledImage(key, readRuleColors(read), readSurface(read), undefined, chalk);
}
