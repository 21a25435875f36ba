// The page's one PDF page cache and the calls the boards, strips, stage and
// review use. The application registers its opener at start-up; the kit
// never loads pdf.js itself.

import { NO_OPENER, PdfPageCache, type PdfCacheEnv, type PdfCanvas, type PdfContext, type PdfImageState } from './cache';
import { pdfOpener } from './opener';
import { isPdfPageUrl } from './urls';

export { setPdfOpener } from './opener';

function browserIdle(fn: () => void): void {
  const ric = (globalThis as { requestIdleCallback?: (cb: () => void, o: { timeout: number }) => unknown }).requestIdleCallback;
  if (ric) ric(fn, { timeout: 2000 });
  else setTimeout(fn, 50);
}

export const browserPdfEnv: PdfCacheEnv = {
  makeCanvas(width, height) {
    if (typeof document === 'undefined') return null;
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    // Opaque and read back often, as pdf.js's own software canvas.
    const ctx = canvas.getContext('2d', { alpha: false, willReadFrequently: true });
    if (!ctx || canvas.width !== width || canvas.height !== height) return null;
    return { canvas, ctx: ctx as unknown as PdfContext };
  },
  idle: browserIdle,
  devicePixelRatio: () => (typeof window === 'undefined' ? 1 : window.devicePixelRatio || 1),
};

let shared: PdfPageCache | null = null;
function cache(): PdfPageCache {
  if (!shared) {
    shared = new PdfPageCache(browserPdfEnv);
    shared.setOpener((url) => {
      const open = pdfOpener();
      return open ? open(url) : Promise.reject(new Error(NO_OPENER));
    });
  }
  return shared;
}

/** The page drawn on a canvas: full resolution, or a thumbnail when that suffices. */
export function renderPdfPage(url: string, o: { thumb?: boolean; background?: boolean } = {}): Promise<HTMLCanvasElement> {
  return cache().render(url, o) as Promise<PdfCanvas> as Promise<HTMLCanvasElement>;
}

/** Draws the page when idle; failures are ignored. */
export function prefetchPdfPage(url: string): void {
  cache().prefetch(url);
}

export function pdfImageState(image: unknown): PdfImageState {
  return cache().state(image);
}

export function pdfImageUrl(image: unknown): string | null {
  return cache().imageUrl(image);
}

export function pdfInfo(url: string): Promise<{ pages: number; ratio: number }> {
  return cache().info(url);
}

/** PNG of the page's thumbnail in `width` × width·9/16; the caller makes and revokes its object URL. */
export async function pdfPageBlob(url: string, width = 320): Promise<Blob> {
  const canvas = (await cache().framed(url, width)) as HTMLCanvasElement;
  try {
    return await new Promise<Blob>((ok, fail) => canvas.toBlob((b) => (b ? ok(b) : fail(new Error('canvas'))), 'image/png'));
  } finally {
    canvas.width = 0;
    canvas.height = 0;
  }
}

export function clearPdfPages(): void {
  cache().clear();
}

/** What the shared cache holds now (diagnostics and tests). */
export function pdfCacheCounts(): ReturnType<PdfPageCache['counts']> {
  return cache().counts();
}

/** Boards drawn without an engine: a small drawing suffices, and only a released one is drawn again. */
export const kitWatchPdf = {
  isPdfUrl: isPdfPageUrl,
  thumb: (url: string) => renderPdfPage(url, { thumb: true }),
  released: (image: unknown) => (pdfImageState(image) === 'gone' ? pdfImageUrl(image) : null),
};
