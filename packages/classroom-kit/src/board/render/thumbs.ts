// Small pictures of a page (page strip, saved works, review lists) and the
// ruled background images the GPU renderer paints from.

import type { ThumbJob, ThumbPainter } from '../engine/thumbs';
import { isBackground, type Background } from '../model/background';
import type { Rect } from '../model/geometry';
import { newPage, type PageState } from '../model/types';
import { BOARD_H, BOARD_W } from '../model/units';
import { drawRuled, drawGrid, type PageColors, defaultPageColors } from './background';
import { chalkDotColor, chalkRuleColors, chalkSurface, readChalkPalette, type InkPalette, type RuleColors } from './colors';
import type { ImageLookup } from './context';
import { drawPage } from './page';
import { paintWhiteBeneath } from './white-beneath';

export const THUMB_DEFAULT_W = 160;
export const THUMB_DEFAULT_H = 90;

export interface Crop {
  x: number;
  y: number;
  w: number;
  h?: number;
}

/** A canvas that favours reading back, so encoding never waits for the GPU. */
function softCanvas(w: number, h: number): { canvas: HTMLCanvasElement; ctx: CanvasRenderingContext2D } | null {
  if (typeof document === 'undefined') return null;
  const canvas = document.createElement('canvas');
  canvas.width = w;
  canvas.height = h;
  const ctx = canvas.getContext('2d', { willReadFrequently: true });
  return ctx ? { canvas, ctx } : null;
}

function paintThumb(ctx: CanvasRenderingContext2D, page: PageState | null, palette: InkPalette, images: ImageLookup, w: number, h: number, chalk: InkPalette | undefined, crop: Crop | undefined, colors?: PageColors): void {
  const scale = crop ? w / crop.w : w / BOARD_W;
  if (crop) ctx.translate(-crop.x * scale, -crop.y * scale);
  const c = colors ?? defaultPageColors();
  drawPage({ ctx, scale, palette, chalkPalette: chalk ?? c.chalk, images, thumb: true }, page, { colors: c });
  // drawPage clears the page first, so white filled before it would be lost.
  paintWhiteBeneath(ctx, w, h);
}

export function thumbnail(page: PageState | null, palette: InkPalette, images: ImageLookup, width = 320, height = 180, crop?: Crop, chalk?: InkPalette): string | null {
  try {
    const made = softCanvas(width, height);
    if (!made) return null;
    paintThumb(made.ctx, page, palette, images, width, height, chalk, crop);
    const url = made.canvas.toDataURL('image/png');
    made.canvas.width = 0;
    made.canvas.height = 0;
    return url.startsWith('data:image/png') ? url : null;
  } catch {
    return null;
  }
}

function blobOf(canvas: HTMLCanvasElement, type = 'image/png'): Promise<Blob | null> {
  return new Promise((resolve) => {
    try {
      canvas.toBlob((b) => resolve(b), type);
    } catch {
      resolve(null);
    }
  });
}

function dataUrlOf(blob: Blob): Promise<string | null> {
  return new Promise((resolve) => {
    const r = new FileReader();
    r.onload = () => resolve(typeof r.result === 'string' ? r.result : null);
    r.onerror = () => resolve(null);
    r.readAsDataURL(blob);
  });
}

export async function thumbnailAsync(page: PageState | null, palette: InkPalette, images: ImageLookup, width = THUMB_DEFAULT_W, height = THUMB_DEFAULT_H, chalk?: InkPalette, crop?: Crop): Promise<string | null> {
  try {
    const made = softCanvas(width, height);
    if (!made) return null;
    paintThumb(made.ctx, page, palette, images, width, height, chalk, crop);
    const blob = await blobOf(made.canvas);
    made.canvas.width = 0;
    made.canvas.height = 0;
    return blob ? await dataUrlOf(blob) : null;
  } catch {
    return null;
  }
}

/** What a thumbnail job paints: its page, or for a PDF page not loaded yet a page of its background only. */
export function thumbPage(job: Pick<ThumbJob, 'page' | 'bgKey'>): PageState | null {
  if (job.page || !job.bgKey) return job.page;
  const page = newPage();
  page.bg = job.bgKey;
  return page;
}

/** The engine's thumbnail painter backed by this renderer; the PNG is encoded asynchronously. */
export function renderThumbPainter(palette: () => InkPalette, images: ImageLookup, chalk?: () => InkPalette): ThumbPainter {
  return {
    ready: () => typeof document !== 'undefined',
    draw(job: ThumbJob): Promise<string | null> {
      const crop = job.cropWidth < BOARD_W ? { x: (BOARD_W - job.cropWidth) / 2, y: 0, w: job.cropWidth } : undefined;
      return thumbnailAsync(thumbPage(job), palette(), images, job.width, job.height, chalk?.(), crop);
    },
  };
}

/** Image key of a page's ruled background for the GPU; none for white dots (the GPU draws its own). */
export function ruledKey(background: Background | undefined, width?: number): string | null {
  const bg = background ?? 'plain';
  if (bg === 'dots') return null;
  return `ruled:${bg}${width !== undefined ? `@${width}` : ''}`;
}

export function ruledWidth(boardWidthPx: number): number | null {
  if (!(boardWidthPx > 0)) return null;
  return Math.min(4096, Math.max(320, Math.round(boardWidthPx)));
}

export function parseRuledKey(key: string): { background: Background; width: number | null } | null {
  const m = /^ruled:([a-z_]+)(?:@(\d+))?$/.exec(key);
  if (!m || !isBackground(m[1]!)) return null;
  return { background: m[1] as Background, width: m[2] ? Number(m[2]) : null };
}

export function ruledImage(key: string, rules: RuleColors, surface = '#FFFFFF', width = 4096, chalk: InkPalette = readChalkPalette()): HTMLCanvasElement | null {
  const k = parseRuledKey(key);
  if (!k || typeof document === 'undefined') return null;
  const w = k.width ?? width;
  const h = Math.round((w * BOARD_H) / BOARD_W);
  const canvas = document.createElement('canvas');
  canvas.width = w;
  canvas.height = h;
  const ctx = canvas.getContext('2d');
  if (!ctx) return null;
  const scale = w / BOARD_W;
  const chalkBg = chalkSurface(k.background);
  ctx.fillStyle = chalkBg ?? surface;
  ctx.fillRect(0, 0, w, h);
  if (chalkBg) drawRuled(ctx, scale, k.background, chalkRuleColors(chalk), null, chalkDotColor(chalk));
  else if (k.background === 'dots') drawGrid(ctx, scale, rules.light);
  else drawRuled(ctx, scale, k.background, rules);
  return canvas;
}

export type { Rect };
