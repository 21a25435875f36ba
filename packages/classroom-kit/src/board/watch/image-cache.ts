// Images of boards drawn without an engine (saved-work thumbnails): one
// load per key, a failed key stays failed until its resolver is set again,
// and every success tells the screens to redraw.

import { kitWatchPdf } from '../pdf/shared';

/** Board images whose URLs are PDF pages, as the PDF page cache draws them. */
export interface WatchPdf<I> {
  isPdfUrl(url: string): boolean;
  /** A small drawing of the page. */
  thumb(url: string): Promise<I>;
  /** The URL a PDF page image was drawn from when its memory was released since, else null. */
  released(image: I): string | null;
}

export type UrlResolver = (key: string) => Promise<string> | string;

/** The cache key of a page's background; other keys are asset ids. */
export function bgImageKey(pageId: string): string {
  return `bg:${pageId}`;
}
export type ImageLoad<I> = (url: string) => Promise<I>;

let defaultPdf: WatchPdf<unknown> | null = kitWatchPdf;

/** Registers the PDF page drawing that the default loader and released-image checks use. */
export function setWatchPdf(pdf: WatchPdf<unknown> | null): void {
  defaultPdf = pdf;
}

function loadElement(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.crossOrigin = 'anonymous';
    img.decoding = 'async';
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error('image'));
    img.src = url;
  });
}

/** PDF page URLs as a small thumbnail, anything else as an image element. */
export function defaultImageLoad(url: string): Promise<CanvasImageSource> {
  if (defaultPdf?.isPdfUrl(url)) return defaultPdf.thumb(url) as Promise<CanvasImageSource>;
  return loadElement(url);
}

export class ImageCache<I = CanvasImageSource> {
  private readonly images = new Map<string, I | null>();
  private readonly inFlight = new Set<string>();
  private readonly seeds = new Map<string, string>();
  private readonly resolvers = new Map<string, UrlResolver>();
  private readonly listeners = new Set<(key: string) => void>();

  constructor(
    private readonly resolve: UrlResolver,
    private readonly load: ImageLoad<I> = defaultImageLoad as unknown as ImageLoad<I>,
    private readonly pdfHooks?: WatchPdf<I> | null,
  ) {}

  private get pdf(): WatchPdf<I> | null {
    return this.pdfHooks === undefined ? (defaultPdf as WatchPdf<I> | null) : this.pdfHooks;
  }

  /** A URL to try first for the key (used once). */
  seed(key: string, url: string): void {
    this.seeds.set(key, url);
  }

  /** The key's own resolver; clears an earlier failure so the key loads again. */
  seedResolver(key: string, resolver: UrlResolver): void {
    this.resolvers.set(key, resolver);
    if (this.images.get(key) === null) this.images.delete(key);
  }

  /** The URL the default resolver gives for the key. */
  resolveDefault(key: string): Promise<string> {
    return Promise.resolve().then(() => this.resolve(key));
  }

  onLoad(callback: (key: string) => void): () => void {
    this.listeners.add(callback);
    return () => this.listeners.delete(callback);
  }

  /** The loaded image, else null (a load starts for a key never asked). */
  lookup(key: string): I | null {
    const img = this.images.get(key);
    if (img) {
      const releasedUrl = this.pdf?.released(img) ?? null;
      if (releasedUrl === null) return img;
      // Its memory went back to the PDF cache: draw it again, from the same URL.
      this.images.delete(key);
      this.seeds.set(key, releasedUrl);
      this.start(key);
      return null;
    }
    if (img === undefined) this.start(key);
    return null;
  }

  private start(key: string): void {
    if (this.inFlight.has(key)) return;
    this.inFlight.add(key);
    void this.fetch(key).then(
      (image) => {
        this.inFlight.delete(key);
        this.images.set(key, image);
        for (const l of [...this.listeners]) l(key);
      },
      () => {
        this.inFlight.delete(key);
        this.images.set(key, null);
      },
    );
  }

  private async fetch(key: string): Promise<I> {
    const seeded = this.seeds.get(key);
    this.seeds.delete(key);
    const own = this.resolvers.get(key);
    if (seeded !== undefined) {
      try {
        return await this.load(seeded);
      } catch (e) {
        if (!own) throw e;
      }
    }
    const url = await (own ?? this.resolve)(key);
    return this.load(url);
  }
}
