// The upload queue of one board engine: photos the student confirmed, sent
// one at a time with their progress, placed on the board once uploaded.
// Network trouble keeps a photo and retries on the page's `online` event or
// after a while; a full board or a refusal drops it with an event. With a
// durable store, unsent photos outlive the page and come back on the next
// visit to the board; a set of keys in flight shared by every queue and the
// newest queue per board keep a photo from being uploaded twice when the
// student comes back while an old queue is still sending it.

import type { ImageStash, StashedImage } from '../image-stash/stash';
import { IMAGE_MAX_BYTES } from './geometry';
import type { PreparedImage } from './prepare';
import { isStudentImageError, type StudentImageBackend, type StudentImageError, type StudentImageQuota } from './types';

export const IMAGE_RETRY_MS = 15_000;

export interface QueuedImage {
  id: number;
  key: string;
  file: File;
  w: number;
  h: number;
  pageId: string;
  status: 'sending' | 'failed';
  pct: number;
  uploaded?: { assetId: string; url: string };
}

export interface ImageQueueSnapshot {
  items: readonly QueuedImage[];
  quota: StudentImageQuota | null;
}

export type ImageQueueEvent =
  | { kind: 'placed'; assetId: string }
  | { kind: 'full'; limit: number }
  | { kind: 'refused'; message: string }
  | { kind: 'lost' };

/** What the queue needs of its board engine. */
export interface QueueEngine {
  placeImage(pageId: string, image: { assetId: string; url: string; w: number; h: number }): boolean;
  isDisposed(): boolean;
  /** 'later': the board is still loading the page; the queue waits for a change of the engine. */
  imagePlaceable?(pageId: string): 'now' | 'later' | 'never';
  subscribe?(fn: () => void): () => void;
  onDisposed?(fn: () => void): () => void;
}

/** The page's events and timers; tests give their own. */
export interface QueueEnv {
  timers: { setTimeout(fn: () => void, ms: number): unknown; clearTimeout(h: unknown): void };
  now(): number;
  /** Where `online` and `beforeunload` are heard; none: neither. */
  events: Pick<EventTarget, 'addEventListener' | 'removeEventListener'> | null;
  stash: ImageStash | null;
}

const inFlight = new Set<string>();
/** The newest queue of each board. */
const newest = new Map<string, ImageQueue>();

/** Queues holding photos not yet placed, across the page. */
const holding = new Set<ImageQueue>();

/** Whether any photo of the page is still waiting to be placed (a close of the window asks first). */
export function photosWaiting(): boolean {
  return holding.size > 0;
}

const asError = (e: unknown): StudentImageError => (isStudentImageError(e) ? e : { kind: 'network' });

export class ImageQueue {
  private items: QueuedImage[] = [];
  private quota: StudentImageQuota | null = null;
  private snap: ImageQueueSnapshot = { items: [], quota: null };
  private readonly subs = new Set<() => void>();
  private readonly listeners = new Set<(e: ImageQueueEvent) => void>();
  private backend: StudentImageBackend | null = null;
  private busy = false;
  private seq = 0;
  private waiting: unknown = null;
  private prompting = false;
  private disposed = false;
  private restored: Promise<void>;

  constructor(
    private readonly engine: QueueEngine,
    private readonly board: string | null,
    private readonly env: QueueEnv,
  ) {
    const stash = board ? env.stash : null;
    if (board) newest.set(board, this);
    this.restored = stash && board ? this.restore(stash, board) : Promise.resolve();
  }

  private get stash(): ImageStash | null {
    return this.board ? this.env.stash : null;
  }

  setBackend(b: StudentImageBackend | null): void {
    this.backend = b;
    this.pump();
  }

  /** Photos not yet placed. */
  pending(): number {
    return this.items.length;
  }

  subscribe = (fn: () => void): (() => void) => {
    this.subs.add(fn);
    return () => void this.subs.delete(fn);
  };

  getSnapshot = (): ImageQueueSnapshot => this.snap;

  onEvent(fn: (e: ImageQueueEvent) => void): () => void {
    this.listeners.add(fn);
    return () => void this.listeners.delete(fn);
  }

  /** Asks the server for the board's numbers; the old ones stay on failure. */
  async refreshQuota(): Promise<void> {
    const ask = this.backend?.quota;
    if (!ask) return;
    try {
      this.quota = await ask.call(this.backend);
      this.changed();
    } catch {
      // Kept as they were.
    }
  }

  /** Whether another photo would be over the limit: the server's numbers when known, else none used of `fallbackLimit`. */
  full(fallbackLimit: number): boolean {
    const q = this.quota;
    if (q && !q.counted) return false;
    return (q?.used ?? 0) + this.items.length >= (q?.limit ?? fallbackLimit);
  }

  /** The largest photo accepted before preparation. */
  maxBytes(): number {
    return this.quota?.maxBytes || IMAGE_MAX_BYTES;
  }

  add(photo: PreparedImage, pageId: string): QueuedImage {
    const id = ++this.seq;
    const item: QueuedImage = { id, key: `${this.board ?? 'local'}:${this.env.now().toString(36)}-${id}`, file: photo.file, w: photo.w, h: photo.h, pageId, status: 'sending', pct: 0 };
    void this.stash?.put(this.rowOf(item));
    this.items.push(item);
    this.changed();
    this.pump();
    return item;
  }

  /** Every failed photo is sent again now. */
  retry(): void {
    this.stopWaiting();
    let any = false;
    for (const it of this.items) {
      if (it.status !== 'failed') continue;
      this.patch(it, { status: 'sending', pct: 0 });
      any = true;
    }
    if (any) this.pump();
  }

  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    this.stopWaiting();
    for (const wake of [...this.wakers]) wake();
    this.items = [];
    this.changed();
    this.subs.clear();
    this.listeners.clear();
    if (this.board && newest.get(this.board) === this) newest.delete(this.board);
  }

  // ---- inside ----

  private rowOf(it: QueuedImage): StashedImage {
    return { key: it.key, board: this.board ?? 'local', blob: it.file, w: it.w, h: it.h, pageId: it.pageId, at: this.env.now(), ...(it.uploaded ? { asset: it.uploaded } : {}) };
  }

  private async restore(stash: ImageStash, board: string): Promise<void> {
    const rows = await stash.list(board, this.env.now()).catch(() => []);
    if (this.disposed) return;
    const held = new Set(this.items.map((i) => i.key));
    const back: QueuedImage[] = [];
    for (const r of rows) {
      if (held.has(r.key) || inFlight.has(r.key)) continue;
      const file = r.blob instanceof File ? r.blob : new File([r.blob], 'anh.jpg', { type: r.blob.type || 'image/jpeg' });
      back.push({ id: ++this.seq, key: r.key, file, w: r.w, h: r.h, pageId: r.pageId, status: 'sending', pct: 0, ...(r.asset ? { uploaded: r.asset } : {}) });
    }
    if (back.length === 0) return;
    this.items = [...back, ...this.items];
    this.changed();
    this.pump();
  }

  /** A photo of another queue of this board, whose engine went while it was sent. */
  private adopt(it: QueuedImage): void {
    if (this.disposed || this.items.some((i) => i.key === it.key)) return;
    this.items.push({ ...it, id: ++this.seq, status: 'sending', pct: it.uploaded ? 100 : 0 });
    this.changed();
    this.pump();
  }

  private pump(): void {
    if (this.busy || this.disposed) return;
    const next = this.items.find((i) => i.status === 'sending');
    if (!next) return;
    this.busy = true;
    void this.restored
      .then(() => this.send(this.items.find((i) => i.status === 'sending') ?? next))
      .finally(() => {
        this.busy = false;
        if (this.sendable()) this.pump();
      });
  }

  private sendable(): boolean {
    return !this.disposed && this.items.some((i) => i.status === 'sending') && (this.backend !== null || this.items.some((i) => i.status === 'sending' && i.uploaded));
  }

  /** The engine went: with a durable store the photo stays there for the next visit (or the newer queue); else it is lost. */
  private gone(it: QueuedImage): void {
    this.items = this.items.filter((i) => i !== it);
    this.changed();
    if (!this.stash) {
      this.emit({ kind: 'lost' });
      return;
    }
    const other = this.board ? newest.get(this.board) : undefined;
    if (other && other !== this) other.adopt(it);
  }

  private async send(it: QueuedImage): Promise<void> {
    if (!this.items.includes(it) || it.status !== 'sending') return;
    if (this.disposed || this.engine.isDisposed()) return this.gone(it);
    if (!it.uploaded) {
      const backend = this.backend;
      if (!backend) return;
      inFlight.add(it.key);
      let up: Awaited<ReturnType<StudentImageBackend['upload']>>;
      try {
        up = await backend.upload(it.file, (pct) => {
          const p = Math.min(100, Math.max(0, Math.round(pct)));
          if (p !== it.pct) this.patch(it, { pct: p });
        });
      } catch (e) {
        // Out of flight before anyone takes it over.
        inFlight.delete(it.key);
        this.failed(it, asError(e));
        return;
      }
      inFlight.delete(it.key);
      if (up.used !== undefined && up.limit !== undefined) this.quota = { counted: true, used: up.used, limit: up.limit, maxBytes: this.quota?.maxBytes ?? IMAGE_MAX_BYTES };
      this.patch(it, { uploaded: { assetId: up.assetId, url: up.url }, pct: 100 });
      void this.stash?.put(this.rowOf(it));
    }
    if (this.disposed || this.engine.isDisposed()) return this.gone(it);
    await this.untilPlaceable(it.pageId);
    if (this.disposed || this.engine.isDisposed()) return this.gone(it);
    const up = it.uploaded!;
    const placed = this.engine.placeImage(it.pageId, { ...up, w: it.w, h: it.h });
    this.drop(it, placed ? { kind: 'placed', assetId: up.assetId } : { kind: 'lost' });
  }

  private readonly wakers = new Set<() => void>();

  /** A photo uploaded while its board still loads waits for the board, not dropped as lost. */
  private async untilPlaceable(pageId: string): Promise<void> {
    const e = this.engine;
    while (!this.disposed && !e.isDisposed() && e.imagePlaceable?.(pageId) === 'later' && e.subscribe) {
      await new Promise<void>((wake) => {
        const done = () => {
          offState();
          offGone?.();
          this.wakers.delete(done);
          wake();
        };
        const offState = e.subscribe!(done);
        const offGone = e.onDisposed?.(done);
        this.wakers.add(done);
      });
    }
  }

  private failed(it: QueuedImage, e: StudentImageError): void {
    if (!this.items.includes(it)) {
      // This queue was disposed meanwhile: a newer queue of the board sends it again, else the durable store keeps it.
      if (e.kind !== 'network') void this.stash?.remove(it.key);
      else if (this.stash && this.board) newest.get(this.board)?.adopt({ ...it, status: 'sending', pct: 0 });
      return;
    }
    if (e.kind === 'network') {
      this.patch(it, { status: 'failed', pct: 0 });
      this.waitForNetwork();
      return;
    }
    if (e.kind === 'limit') {
      const limit = e.limit ?? this.quota?.limit ?? 0;
      this.quota = { counted: true, used: limit, limit, maxBytes: this.quota?.maxBytes ?? IMAGE_MAX_BYTES };
      this.drop(it, { kind: 'full', limit });
      return;
    }
    this.drop(it, { kind: 'refused', message: e.message });
  }

  private readonly onOnline = () => this.retry();

  private waitForNetwork(): void {
    if (this.waiting !== null || this.disposed) return;
    this.env.events?.addEventListener('online', this.onOnline);
    this.waiting = this.env.timers.setTimeout(() => {
      this.waiting = null;
      this.retry();
    }, IMAGE_RETRY_MS);
  }

  private stopWaiting(): void {
    if (this.waiting === null) return;
    this.env.timers.clearTimeout(this.waiting);
    this.waiting = null;
    this.env.events?.removeEventListener('online', this.onOnline);
  }

  private drop(it: QueuedImage, ev: ImageQueueEvent): void {
    void this.stash?.remove(it.key);
    this.items = this.items.filter((i) => i.key !== it.key);
    this.changed();
    this.emit(ev);
  }

  private patch(it: QueuedImage, p: Partial<QueuedImage>): void {
    Object.assign(it, p);
    if (this.items.includes(it)) this.changed();
  }

  private emit(e: ImageQueueEvent): void {
    for (const fn of [...this.listeners]) fn(e);
  }

  private readonly onBeforeUnload = (e: Event) => {
    e.preventDefault();
    (e as BeforeUnloadEvent).returnValue = '';
  };

  private changed(): void {
    // Copies: the items change in place, a snapshot never does.
    this.snap = { items: this.items.map((i) => ({ ...i })), quota: this.quota };
    const want = this.items.length > 0 && !this.disposed;
    if (want) holding.add(this);
    else holding.delete(this);
    if (want !== this.prompting) {
      this.prompting = want;
      if (want) this.env.events?.addEventListener('beforeunload', this.onBeforeUnload);
      else this.env.events?.removeEventListener('beforeunload', this.onBeforeUnload);
    }
    for (const fn of [...this.subs]) fn();
  }
}
