// The PNG of a page: painted at the export size, author tags on top, white
// beneath whatever is transparent.

import type { PageState } from '../model/types';
import { BOARD_W } from '../model/units';
import type { PageColors } from './background';
import { fitBackground, imageSize } from './background';
import type { InkPalette } from './colors';
import { EXPORT_SIZE } from './constants';
import type { BoardImage, ImageLookup, MathPainter } from './context';
import { FACES_WAIT_MS, paintedFacesPending } from './faces';
import { settleWithin } from '../../logic/reconnect';
import { drawAuthorTag } from './markers';
import { drawPage } from './page';
import { paintWhiteBeneath } from './white-beneath';

export interface AuthorTag {
  x: number;
  y: number;
  name: string;
}

export interface ExportInput {
  page: PageState;
  palette: InkPalette;
  chalkPalette?: InkPalette;
  images: ImageLookup;
  colors?: PageColors;
  math?: MathPainter | null;
  width?: number;
  height?: number;
  tags?: readonly AuthorTag[];
  /** Only this rectangle of the page (board units), e.g. the background image's. */
  rect?: { x: number; y: number; w: number; h: number };
  longSide?: number;
  loadingLabel?: string;
}

function encode(canvas: HTMLCanvasElement): Promise<Blob | null> {
  return new Promise((resolve) => {
    try {
      canvas.toBlob((b) => resolve(b), 'image/png');
    } catch {
      resolve(null);
    }
  });
}

/** Paints and encodes; none without a document or 2D context, or when encoding fails. */
export async function renderPagePng(input: ExportInput): Promise<Blob | null> {
  if (typeof document === 'undefined') return null;
  // Author tags and text in the PNG are in their own faces, not a fallback;
  // a face that will not load in time leaves its fallback, not a stuck export.
  const faces = paintedFacesPending();
  if (faces) await settleWithin(faces, FACES_WAIT_MS, undefined);
  let w = input.width ?? EXPORT_SIZE.width;
  let h = input.height ?? EXPORT_SIZE.height;
  let scale = w / BOARD_W;
  const r = input.rect;
  if (r) {
    scale = (input.longSide ?? 1600) / Math.max(r.w, r.h);
    w = Math.max(1, Math.round(r.w * scale));
    h = Math.max(1, Math.round(r.h * scale));
  }
  const canvas = document.createElement('canvas');
  canvas.width = w;
  canvas.height = h;
  const ctx = canvas.getContext('2d');
  if (!ctx) return null;
  if (r) ctx.translate(-r.x * scale, -r.y * scale);
  const dc = { ctx, scale, palette: input.palette, chalkPalette: input.chalkPalette, images: input.images, math: input.math, loadingLabel: input.loadingLabel };
  drawPage(dc, input.page, { colors: input.colors });
  for (const t of input.tags ?? []) drawAuthorTag(dc, t.x, t.y, t.name, 1);
  paintWhiteBeneath(ctx, w, h);
  return encode(canvas);
}

/** The rectangle of a page's loaded background image, or null (the whole page is exported then). */
export function backgroundRect(img: BoardImage | null | undefined): { x: number; y: number; w: number; h: number } | null {
  if (!img || 'missing' in img) return null;
  const size = imageSize(img);
  return size ? fitBackground(size.w, size.h) : null;
}

/** Every image key a page paints: its background and its inserted images. */
export function imageKeysOf(page: PageState): string[] {
  const keys: string[] = [];
  if (page.bg) keys.push(page.bg);
  for (const o of page.objects.values()) if (o.props.assetId) keys.push(o.props.assetId);
  return keys;
}

/**
 * Waits until every key is loaded or has failed at least once, polling
 * every 50 ms, at most `waitMs`. `state` answers per key.
 */
export async function waitForImages(keys: readonly string[], state: (key: string) => 'loaded' | 'failed' | 'loading', waitMs: number, sleep: (ms: number) => Promise<void> = (ms) => new Promise((r) => setTimeout(r, ms)), now: () => number = Date.now): Promise<boolean> {
  const end = now() + waitMs;
  for (;;) {
    if (keys.every((k) => state(k) !== 'loading')) return true;
    if (now() >= end) return false;
    await sleep(Math.min(50, Math.max(0, end - now())));
  }
}
