// The store of images the pages draw: locked backgrounds ("bg:" + page),
// PDF pages used as backgrounds, inserted images (by asset id). Renderers
// ask by key and get the image, or nothing while it loads; a failed load
// is retried after 3, 6 and 9 s and, when the fourth load fails as well,
// the key shows the missing-image tile.

import type { EngineTimers, LoadedImage } from './types';

export const IMAGE_RETRY_MS = 3000;
/** Retries after the first failed load; the tile comes when the last one fails too. */
export const IMAGE_RETRIES = 3;
export const MISSING_IMAGE_LABEL = 'Ảnh không còn';

/** What stands for an image lost for good; the renderer draws it as a tile in the gray ink. */
export interface MissingTile {
  missing: true;
  label: string;
}

export function isMissingTile(v: unknown): v is MissingTile {
  return typeof v === 'object' && v !== null && (v as MissingTile).missing === true;
}

/** Where a key's image comes from: a URL to use once, then one asked for each load. */
export interface ImageSource {
  once: string | null;
  again(): string | null;
}

export interface ImageStoreHost {
  timers: EngineTimers;
  load(url: string, thumb: boolean): Promise<LoadedImage>;
  sourceOf(key: string): ImageSource | null;
  isPdfUrl(url: string): boolean;
  /** The URL to draw a PDF page image again from (its memory was released, or a board needs more than a thumbnail), else null. */
  released(image: LoadedImage, thumb: boolean): string | null;
  /** Width / height of a loaded image, when it has one. */
  ratioOfImage(image: LoadedImage): number | null;
  arrived(key: string, ratioChanged: boolean): void;
  /** A failed load was forgotten (the next draw loads again) or became the tile. */
  failed(key: string, forGood: boolean): void;
}

type Entry = { image: LoadedImage; thumb: boolean } | null;

export class ImageStore {
  private readonly entries = new Map<string, Entry>();
  private readonly loadingFull = new Set<string>();
  private readonly loadingThumb = new Set<string>();
  private readonly failures = new Map<string, number>();
  private readonly pdfUrls = new Map<string, string>();
  private readonly pdfKeys = new Set<string>();
  private readonly ratios = new Map<string, number>();
  private readonly waiters = new Set<() => void>();
  private readonly usedOnce = new Set<string>();
  private label = MISSING_IMAGE_LABEL;
  /** The last measured PDF page ratio, assumed for PDF pages not drawn yet. */
  paperRatio: number | null = null;
  private disposed = false;

  constructor(private readonly h: ImageStoreHost) {}

  dispose(): void {
    this.disposed = true;
    this.waiters.clear();
  }

  setMissingImageLabel(label: string): void {
    if (label) this.label = label;
  }

  /** The image, a tile, or null while it loads (a load starts). `thumb`: a small picture will do. */
  lookup(key: string, thumb = false): LoadedImage | null {
    if (key.startsWith('ruled:')) return null;
    const e = this.entries.get(key);
    if (e === undefined) {
      this.load(key, false);
      return null;
    }
    if (e === null) return null;
    const again = this.pdfKeys.has(key) ? this.h.released(e.image, thumb) : null;
    if (again !== null) {
      this.entries.delete(key);
      this.pdfUrls.set(key, again);
      this.load(key, thumb);
      return null;
    }
    return e.image;
  }

  /** Known: loaded, failed or a tile. */
  known(key: string): boolean {
    return this.entries.has(key);
  }

  hasImage(key: string): boolean {
    return !!this.entries.get(key);
  }

  isPdf(key: string): boolean {
    return this.pdfKeys.has(key);
  }

  ratioOf(key: string): number | undefined {
    return this.ratios.get(key) ?? (this.pdfKeys.has(key) ? (this.paperRatio ?? undefined) : undefined);
  }

  /** A page's small rendering; skipped while a full load runs. */
  loadThumb(key: string): Promise<void> {
    return this.load(key, true);
  }

  /** An image just uploaded, from its URL; on failure the key is forgotten so a later draw resolves it again. */
  async put(key: string, url: string): Promise<void> {
    try {
      const img = await this.h.load(url, false);
      this.store(key, img, false);
    } catch {
      this.entries.delete(key);
    }
  }

  private url(key: string): string | null {
    const pdf = this.pdfUrls.get(key);
    if (pdf) return pdf;
    const src = this.h.sourceOf(key);
    if (!src) return null;
    // A signed URL from GraphQL serves one load; later loads ask again, so an expired one is replaced.
    if (src.once && !this.usedOnce.has(key)) {
      this.usedOnce.add(key);
      return src.once;
    }
    return src.again();
  }

  private load(key: string, thumb: boolean): Promise<void> {
    if (this.disposed || this.loadingFull.has(key) || (thumb && this.loadingThumb.has(key))) return Promise.resolve();
    const url = this.url(key);
    if (url === null) {
      this.fail(key);
      return Promise.resolve();
    }
    if (this.h.isPdfUrl(url)) {
      this.pdfKeys.add(key);
      this.pdfUrls.set(key, url);
    }
    const set = thumb ? this.loadingThumb : this.loadingFull;
    set.add(key);
    return this.h.load(url, thumb).then(
      (img) => {
        set.delete(key);
        this.store(key, img, thumb);
      },
      () => {
        set.delete(key);
        this.fail(key);
      },
    );
  }

  private store(key: string, img: LoadedImage, thumb: boolean): void {
    if (this.disposed) return;
    const had = this.entries.get(key);
    // A thumbnail never replaces a full image.
    if (!(thumb && had && !had.thumb)) this.entries.set(key, { image: img, thumb });
    this.failures.delete(key);
    let changed = false;
    const r = this.h.ratioOfImage(img);
    if (r !== null && Number.isFinite(r) && r > 0) {
      const ratio = Math.round(r * 1000) / 1000;
      changed = this.ratios.get(key) !== ratio;
      this.ratios.set(key, ratio);
      if (this.pdfKeys.has(key) && this.paperRatio === null) this.paperRatio = ratio;
    }
    this.h.arrived(key, changed);
    this.tell();
  }

  private fail(key: string): void {
    if (this.disposed) return;
    if (!this.entries.get(key)) this.entries.set(key, null);
    const n = (this.failures.get(key) ?? 0) + 1;
    this.failures.set(key, n);
    this.tell();
    if (this.entries.get(key)) return;
    if (n <= IMAGE_RETRIES) {
      this.h.timers.setTimeout(() => {
        if (this.entries.get(key) === null) this.entries.delete(key);
        this.h.failed(key, false);
      }, IMAGE_RETRY_MS * n);
      return;
    }
    this.entries.set(key, { image: { missing: true, label: this.label } satisfies MissingTile, thumb: false });
    this.h.failed(key, true);
  }

  private tell(): void {
    for (const w of [...this.waiters]) w();
  }

  /** Loads what the keys need and resolves when each has a result, or at the limit. */
  waitFor(keys: readonly string[], withinMs: number): Promise<void> {
    const todo = keys.filter((k) => !k.startsWith('ruled:') && !this.entries.has(k));
    if (todo.length === 0) return Promise.resolve();
    return new Promise<void>((resolve) => {
      let timer: unknown = null;
      const done = () => {
        this.waiters.delete(check);
        if (timer !== null) this.h.timers.clearTimeout(timer);
        resolve();
      };
      const check = () => {
        if (todo.every((k) => this.entries.has(k))) done();
      };
      this.waiters.add(check);
      timer = this.h.timers.setTimeout(done, withinMs);
      for (const k of todo) this.load(k, false);
      check();
    });
  }
}
