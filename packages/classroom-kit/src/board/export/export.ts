// PNG pictures of a board page outside the live board: the whole page at
// the export size (hand-ins, the export button) or only the background
// image's rectangle (the reference pane), over the renderer and the
// engine's page and image queries.

import { prepareMath } from '../math/runtime';
import type { PageState } from '../model/types';
import { readChalkPalette, readPalette, type InkPalette } from '../render/colors';
import { EXPORT_SIZE, LOADING_IMAGE_LABEL, PAGE_LOAD_WAIT_MS } from '../render/constants';
import type { BoardImage, ImageLookup, MathPainter } from '../render/context';
import { backgroundRect, imageKeysOf, renderPagePng, type AuthorTag, type ExportInput } from '../render/export';
import type { PageColors } from '../render/background';
import { cropLongSide, exportSize, longSideOf } from './limits';
import type { ExportSource } from './source';
import { awaitImages, awaitPage, realClock, type Clock } from './wait';

export interface ExportOptions {
  /** The renderer's painting and encoding; tests put their own. */
  paint?: (input: ExportInput) => Promise<Blob | null>;
  palette?: () => InkPalette;
  chalkPalette?: () => InkPalette;
  colors?: PageColors;
  math?: MathPainter | null;
  loadingLabel?: string;
  clock?: Clock;
}

const lookupOf = (src: ExportSource): ImageLookup => (key) => (src.imageLookup(key) as BoardImage | null | undefined) ?? null;

async function paintPage(src: ExportSource, page: PageState, extra: Partial<ExportInput>, o: ExportOptions): Promise<Blob | null> {
  await prepareMath(page.objects.values());
  if (src.isDisposed()) return null;
  const input: ExportInput = {
    page,
    palette: (o.palette ?? readPalette)(),
    chalkPalette: (o.chalkPalette ?? readChalkPalette)(),
    images: lookupOf(src),
    colors: o.colors,
    math: o.math,
    loadingLabel: o.loadingLabel ?? LOADING_IMAGE_LABEL,
    ...extra,
  };
  try {
    return await (o.paint ?? renderPagePng)(input);
  } catch {
    return null;
  }
}

/**
 * The page (the viewed one by default) as a PNG of `size`; none when the
 * page is not loaded. With a wait, its images are awaited first, at most
 * that long; those still missing paint as placeholders.
 */
export async function exportPng(
  src: ExportSource,
  pageId: string = src.getState().viewPageId,
  size: { width: number; height: number } = EXPORT_SIZE,
  waitMs = 0,
  tags: readonly AuthorTag[] = [],
  o: ExportOptions = {},
): Promise<Blob | null> {
  const fit = exportSize(size);
  if (!fit || src.isDisposed()) return null;
  const first = src.page(pageId);
  if (!first) return null;
  if (waitMs > 0) await awaitImages(src, imageKeysOf(first), waitMs, o.clock ?? realClock);
  // Ops may have arrived meanwhile: paint the page as it is now.
  const page = src.page(pageId);
  if (!page) return null;
  return paintPage(src, page, { width: fit.width, height: fit.height, tags }, o);
}

/**
 * Only the page's background image rectangle, its longer side `longSide`
 * px; the whole page when it has no loaded background image. Loads the
 * page when needed.
 */
export async function exportPageCrop(src: ExportSource, pageId: string, waitMs = 0, longSide = 1600, o: ExportOptions = {}): Promise<Blob | null> {
  const side = longSideOf(longSide);
  if (side === null || src.isDisposed()) return null;
  const clock = o.clock ?? realClock;
  if (!(await awaitPage(src, pageId, Math.max(0, waitMs) + PAGE_LOAD_WAIT_MS, clock))) return null;
  const first = src.page(pageId);
  if (!first) return null;
  if (waitMs > 0) await awaitImages(src, imageKeysOf(first), waitMs, clock);
  const page = src.page(pageId);
  if (!page) return null;
  const rect = page.bg ? backgroundRect(lookupOf(src)(page.bg)) : null;
  if (!rect) return exportPng(src, pageId, EXPORT_SIZE, 0, [], o);
  return paintPage(src, page, { rect, longSide: cropLongSide(rect, side) }, o);
}
