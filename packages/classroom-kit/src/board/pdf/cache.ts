// The one page cache of PDF pages: at most PDF_DOCS_MAX open documents,
// PDF_PAGES_MAX full images and PDF_SMALL_MAX thumbnails. pdf.js draws on
// the script thread, so pages are drawn one job at a time, the newest
// urgent request first; other work waits for an idle moment.

import { pdfDocKey, pdfPageOf, pdfPageUrl, type PdfPageRef } from './urls';
import { fitSize, fullSize, pdfFullWidth, thumbSize, type PdfDrawSize } from './sizes';

export const PDF_DOCS_MAX = 3;
export const PDF_PAGES_MAX = 6;
export const PDF_SMALL_MAX = 160;

export const NO_OPENER = 'pdf: chưa có bộ mở';
export const CLEARED = 'pdf: đã dọn';

export interface PdfPageLike {
  getViewport(o: { scale: number }): { width: number; height: number };
  render(o: { canvasContext: PdfContext; viewport: unknown; canvas: PdfCanvas }): { promise: Promise<unknown> };
  cleanup?(): void;
}

export interface PdfDocLike {
  numPages: number;
  getPage(n: number): Promise<PdfPageLike>;
  destroy?(): unknown;
  /** The document can read no more of its file (a refused range): the next request opens it again. */
  readonly broken?: boolean;
}

export type PdfUrlOpen = (url: string) => Promise<PdfDocLike>;

/** The part of a 2D context the cache itself uses. */
export interface PdfContext {
  fillStyle: unknown;
  fillRect(x: number, y: number, w: number, h: number): void;
  drawImage(image: PdfCanvas, dx: number, dy: number, dw: number, dh: number): void;
}

/** A canvas as the cache uses it; an HTML canvas is one. */
export interface PdfCanvas {
  width: number;
  height: number;
}

export type PdfImageState = 'image' | 'hot' | 'small' | 'gone';

export interface PdfCacheEnv {
  /** An opaque canvas of that size and its context, or null when none can be made. */
  makeCanvas(width: number, height: number): { canvas: PdfCanvas; ctx: PdfContext } | null;
  /** Runs `fn` at an idle moment. */
  idle(fn: () => void): void;
  devicePixelRatio(): number;
}

interface Doc {
  url: string;
  open: Promise<PdfDocLike>;
  busy: number;
  dead: boolean;
  closed: boolean;
}

interface Job {
  id: string;
  urgent: boolean;
  /** The newest address asked for this page (a later ask may bring a newly signed one). */
  ref: PdfPageRef;
  url: string;
  seq: number;
  run(): Promise<PdfCanvas>;
  done(image: PdfCanvas): void;
  fail(e: unknown): void;
}

interface Drawn {
  key: string;
  url: string;
  ctx: PdfContext;
}

const err = (m: string) => new Error(m);
const messageOf = (e: unknown) => (e instanceof Error ? e.message : String(e));

export class PdfPageCache {
  private opener: PdfUrlOpen | null = null;
  private readonly docs = new Map<string, Doc>();
  private readonly full = new Map<string, PdfCanvas>();
  private readonly small = new Map<string, PdfCanvas>();
  private readonly drawn = new WeakMap<PdfCanvas, Drawn>();
  private readonly inFlight = new Map<string, { job: Job; promise: Promise<PdfCanvas> }>();
  private jobs: Job[] = [];
  private running = false;
  private idleWait = false;
  private pumpDue = false;
  private epoch = 0;
  private seq = 0;

  constructor(private readonly env: PdfCacheEnv) {}

  setOpener(open: PdfUrlOpen | null): void {
    this.opener = open;
  }

  render(url: string, o: { thumb?: boolean; background?: boolean } = {}): Promise<PdfCanvas> {
    const ref = pdfPageOf(url);
    if (!ref) return Promise.reject(err('pdf'));
    const key = keyOf(ref);
    const hot = this.full.get(key);
    if (hot) {
      this.touch(this.full, key, hot);
      return Promise.resolve(hot);
    }
    if (!o.thumb) return this.queue('full', ref, url, !o.background);
    const sharing = this.inFlight.get(`full:${key}`);
    if (sharing) return sharing.promise;
    const thumb = this.small.get(key);
    if (thumb) {
      this.touch(this.small, key, thumb);
      return Promise.resolve(thumb);
    }
    return this.queue('small', ref, url, false);
  }

  prefetch(url: string): void {
    this.render(url, { background: true }).catch(() => {});
  }

  state(image: unknown): PdfImageState {
    const d = this.drawn.get(image as PdfCanvas);
    if (!d) return 'image';
    const c = image as PdfCanvas;
    if (c.width === 0 || c.height === 0) return 'gone';
    return this.full.get(d.key) === c ? 'hot' : 'small';
  }

  imageUrl(image: unknown): string | null {
    return this.drawn.get(image as PdfCanvas)?.url ?? null;
  }

  /** The page count and the width / height of page 1, without drawing. */
  async info(url: string): Promise<{ pages: number; ratio: number }> {
    const ref = pdfPageOf(url) ?? { url: url.split('#')[0]!, doc: pdfDocKey(url), page: 1 };
    return this.withDoc(() => ref, async (doc) => {
      const page = await doc.getPage(1);
      const vp = page.getViewport({ scale: 1 });
      page.cleanup?.();
      return { pages: doc.numPages, ratio: vp.width > 0 && vp.height > 0 ? vp.width / vp.height : 16 / 9 };
    });
  }

  /** The page's thumbnail scaled into `width` × width·9/16 on a fresh canvas. */
  async framed(url: string, width = 320): Promise<PdfCanvas> {
    const image = await this.render(url, { thumb: true });
    const h = Math.round((width * 9) / 16);
    const made = this.env.makeCanvas(width, h);
    if (!made) throw err('canvas');
    const fit = fitSize(image.width, image.height, width, h);
    made.ctx.fillStyle = '#ffffff';
    made.ctx.fillRect(0, 0, width, h);
    made.ctx.drawImage(image, Math.round((width - fit.width) / 2), Math.round((h - fit.height) / 2), fit.width, fit.height);
    return made.canvas;
  }

  clear(): void {
    this.epoch += 1;
    const waiting = this.jobs;
    this.jobs = [];
    for (const j of waiting) {
      this.inFlight.delete(j.id);
      j.fail(err(CLEARED));
    }
    for (const c of [...this.full.values(), ...this.small.values()]) release(c);
    this.full.clear();
    this.small.clear();
    for (const [k, d] of [...this.docs]) this.dropDoc(k, d);
  }

  /** What the cache holds now. */
  counts(): { docs: number; full: number; small: number; jobs: number; pixelBytes: number } {
    let pixelBytes = 0;
    for (const c of [...this.full.values(), ...this.small.values()]) pixelBytes += c.width * c.height * 4;
    return { docs: this.docs.size, full: this.full.size, small: this.small.size, jobs: this.jobs.length, pixelBytes };
  }

  // Jobs.

  private queue(kind: 'full' | 'small', ref: PdfPageRef, url: string, urgent: boolean): Promise<PdfCanvas> {
    const id = `${kind}:${keyOf(ref)}`;
    const sharing = this.inFlight.get(id);
    if (sharing) {
      sharing.job.ref = ref;
      sharing.job.url = url;
      if (urgent && !sharing.job.urgent) {
        sharing.job.urgent = true;
        sharing.job.seq = ++this.seq;
        this.schedulePump();
      }
      return sharing.promise;
    }
    let job!: Job;
    const promise = new Promise<PdfCanvas>((done, fail) => {
      job = { id, urgent, ref, url, seq: ++this.seq, run: () => this.draw(kind, job), done, fail };
    });
    this.inFlight.set(id, { job, promise });
    this.jobs.push(job);
    this.schedulePump();
    return promise;
  }

  // Requests of the same moment are all queued before the first pick.
  private schedulePump(): void {
    if (this.pumpDue) return;
    this.pumpDue = true;
    queueMicrotask(() => {
      this.pumpDue = false;
      this.pump();
    });
  }

  private pump(): void {
    if (this.running || this.jobs.length === 0) return;
    const urgent = this.jobs.filter((j) => j.urgent);
    if (urgent.length > 0) {
      this.start(urgent.reduce((a, b) => (b.seq > a.seq ? b : a)));
      return;
    }
    if (this.idleWait) return;
    this.idleWait = true;
    this.env.idle(() => {
      this.idleWait = false;
      if (this.running || this.jobs.length === 0) return;
      if (this.jobs.some((j) => j.urgent)) this.pump();
      else this.start(this.jobs[0]!);
    });
  }

  private start(job: Job): void {
    this.jobs = this.jobs.filter((j) => j !== job);
    this.running = true;
    job.run().then(
      (image) => {
        this.inFlight.delete(job.id);
        job.done(image);
      },
      (e: unknown) => {
        this.inFlight.delete(job.id);
        job.fail(e);
      },
    ).finally(() => {
      this.running = false;
      this.pump();
    });
  }

  private async draw(kind: 'full' | 'small', job: Job): Promise<PdfCanvas> {
    const key = keyOf(job.ref);
    const ready = this.full.get(key) ?? (kind === 'small' ? this.small.get(key) : undefined);
    if (ready) return ready;
    const epoch = this.epoch;
    let pages = 0;
    const out = await this.withDoc(() => job.ref, async (doc) => {
      const ref = job.ref;
      pages = doc.numPages;
      if (ref.page > doc.numPages) throw err('pdf-page');
      const page = await doc.getPage(ref.page);
      try {
        const vp = page.getViewport({ scale: 1 });
        const size = kind === 'full' ? fullSize(vp.width, vp.height, pdfFullWidth(this.env.devicePixelRatio())) : thumbSize(vp.width, vp.height);
        return await this.paint(page, size);
      } finally {
        page.cleanup?.();
      }
    });
    if (epoch !== this.epoch) {
      release(out.canvas);
      throw err(CLEARED);
    }
    const { ref, url } = job;
    this.drawn.set(out.canvas, { key, url, ctx: out.ctx });
    if (kind === 'small') {
      this.putSmall(key, out.canvas);
      return out.canvas;
    }
    this.full.set(key, out.canvas);
    this.trimFull();
    if (job.urgent && ref.page < pages) {
      const next = pdfPageUrl(ref.url, ref.page + 1);
      if (!this.full.has(`${ref.doc}#${ref.page + 1}`)) this.prefetch(next);
    }
    return out.canvas;
  }

  private async paint(page: PdfPageLike, size: PdfDrawSize): Promise<{ canvas: PdfCanvas; ctx: PdfContext }> {
    const made = this.env.makeCanvas(size.width, size.height);
    if (!made) throw err('canvas');
    made.ctx.fillStyle = '#ffffff';
    made.ctx.fillRect(0, 0, size.width, size.height);
    try {
      await page.render({ canvasContext: made.ctx, viewport: page.getViewport({ scale: size.scale }), canvas: made.canvas }).promise;
    } catch (e) {
      release(made.canvas);
      throw e;
    }
    return made;
  }

  // Images.

  private touch(map: Map<string, PdfCanvas>, key: string, c: PdfCanvas): void {
    map.delete(key);
    map.set(key, c);
  }

  private putSmall(key: string, c: PdfCanvas): void {
    const had = this.small.get(key);
    if (had && had !== c) release(had);
    this.small.delete(key);
    this.small.set(key, c);
    while (this.small.size > PDF_SMALL_MAX) {
      const [oldKey, old] = this.small.entries().next().value as [string, PdfCanvas];
      this.small.delete(oldKey);
      release(old);
    }
  }

  // The least recently used full images shrink in place, so their holders keep a small picture.
  private trimFull(): void {
    while (this.full.size > PDF_PAGES_MAX) {
      const [key, c] = this.full.entries().next().value as [string, PdfCanvas];
      this.full.delete(key);
      const d = this.drawn.get(c)!;
      const fit = thumbSize(c.width, c.height);
      const temp = this.env.makeCanvas(fit.width, fit.height);
      if (temp) temp.ctx.drawImage(c, 0, 0, fit.width, fit.height);
      c.width = fit.width;
      c.height = fit.height;
      if (temp) {
        d.ctx.drawImage(temp.canvas, 0, 0, fit.width, fit.height);
        release(temp.canvas);
      }
      this.putSmall(key, c);
    }
  }

  // Documents.

  private doc(ref: PdfPageRef): Doc {
    const had = this.docs.get(ref.doc);
    if (had) {
      this.docs.delete(ref.doc);
      this.docs.set(ref.doc, had);
      return had;
    }
    const open = this.opener ? this.opener(ref.url) : Promise.reject(err(NO_OPENER));
    const d: Doc = { url: ref.url, open, busy: 0, dead: false, closed: false };
    // A failed open is not kept: the next request opens again.
    open.catch(() => {
      if (this.docs.get(ref.doc) === d) this.docs.delete(ref.doc);
    });
    this.docs.set(ref.doc, d);
    this.trimDocs(d);
    return d;
  }

  private trimDocs(keep: Doc): void {
    for (const [k, d] of this.docs) {
      if (this.docs.size <= PDF_DOCS_MAX) return;
      if (d !== keep && d.busy === 0) this.dropDoc(k, d);
    }
  }

  private dropDoc(key: string, d: Doc): void {
    if (this.docs.get(key) === d) this.docs.delete(key);
    d.dead = true;
    if (d.busy === 0) this.close(d);
  }

  private close(d: Doc): void {
    if (d.closed) return;
    d.closed = true;
    d.open.then(
      (doc) => {
        try {
          void Promise.resolve(doc.destroy?.()).catch(() => {});
        } catch {
          // A document that cannot be destroyed is left to the collector.
        }
      },
      () => {},
    );
  }

  /** Runs `fn` with the document marked busy; reopens once when it was opened with an older address. */
  private async withDoc<T>(refOf: () => PdfPageRef, fn: (doc: PdfDocLike) => Promise<T>): Promise<T> {
    for (let attempt = 0; ; attempt++) {
      const ref = refOf();
      const d = this.doc(ref);
      d.busy += 1;
      let doc: PdfDocLike | null = null;
      try {
        doc = await d.open;
        return await fn(doc);
      } catch (e) {
        if (doc?.broken) this.dropDoc(ref.doc, d);
        const m = messageOf(e);
        const stale = d.url !== refOf().url && m !== 'pdf-page' && m !== 'canvas';
        if (attempt > 0 || !stale) throw e;
        if (this.docs.get(ref.doc) === d) this.dropDoc(ref.doc, d);
      } finally {
        d.busy -= 1;
        if (d.dead && d.busy === 0) this.close(d);
      }
    }
  }
}

function keyOf(ref: PdfPageRef): string {
  return `${ref.doc}#${ref.page}`;
}

function release(c: PdfCanvas): void {
  c.width = 0;
  c.height = 0;
}
