// The page side of a GPU board: keeps what was sent to the render worker,
// gathers the changes of a frame into one batch, keeps one batch in flight
// and gives the board back to Canvas 2D on the first failure.

import type { BObject, PageState } from '../model/types';
import type { InkPalette } from '../render/colors';
import { gpuBackdrop, type Backdrop } from './backdrop';
import { toGpuLive, toGpuObject, type ObjectEnv } from './objects';
import {
  FIRST_DRAW_MS,
  INFLIGHT_MAX_MS,
  MAX_OPEN,
  MAX_RASTER,
  frameTransfers,
  mergePage,
  rgba8,
  type FromWorker,
  type GpuFrame,
  type GpuInit,
  type GpuLive,
  type GpuStats,
  type ToWorker,
} from './protocol';

export interface WorkerLike {
  postMessage(m: ToWorker, transfer?: Transferable[]): void;
  terminate(): void;
  onmessage: ((e: { data: FromWorker }) => void) | null;
  onerror: ((e: { message?: string }) => void) | null;
}

export interface Clock {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(h: unknown): void;
  now(): number;
}

export interface GpuBoardOptions {
  mode?: 'gpu' | 'gl';
  preferWebGpu?: boolean;
  msaa?: boolean;
  onFail(reason: string): void;
  onReady?(backend: string): void;
  onFirstDraw?(): void;
  /** The canvas's device pixel size to start with. */
  size?: { w: number; h: number };
  /** Test seams; the browser's by default. */
  makeWorker?(): WorkerLike;
  clock?: Clock;
  urls?: Pick<GpuInit, 'wasmUrl' | 'fontUrl' | 'italicFontUrl' | 'mathFontUrl' | 'fontFaces'>;
  /** Bitmap of an image, at most `max` px on its longer side; rejects when it cannot be decoded. */
  toBitmap?(image: unknown, max: number): Promise<ImageBitmap>;
  /** Laid-out formulas and whether the formula engine finished loading (its epoch). */
  math?: { epoch(): number; layout: ObjectEnv['math']; request(): void; failed(): boolean };
}

export interface LiveInput {
  id?: string;
  stroke: Pick<BObject, 'type' | 'props'>;
  alpha: number;
}

export interface DragInput {
  ids: readonly string[];
  matrix: readonly number[];
}

const browserClock: Clock = {
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
  now: () => performance.now(),
};

let open = 0;

export class GpuBoard {
  static get available(): boolean {
    return open < MAX_OPEN;
  }
  static get openCount(): number {
    return open;
  }

  private readonly worker: WorkerLike;
  private readonly clock: Clock;
  readonly canvas: HTMLCanvasElement | null;
  private failed = false;
  private disposed = false;
  private ready = false;
  private drawnAny = false;
  backend = '';

  // What was sent.
  private readonly handles = new Map<string, number>();
  private nextHandle = 1;
  private sent = new Map<string, BObject>();
  private sentPage: string | null = null;
  private sentChalk: boolean | null = null;
  private sentEpoch = -1;
  private palette: InkPalette | null = null;
  private chalkPalette: InkPalette | null = null;
  private paletteChanged = false;
  private lastView: { x: number; y: number; zoom: number } | null = null;
  private lastSkip = '';
  private liveNone = true;
  private colorsIn: { bg: string; grid: string; text: string } | null = null;
  private dotted = false;
  private sentBg: string | null = null;
  private pxPerUnit = 1;
  private backdrop: (Backdrop & { of: string; scale: number }) | null = null;
  private surface: string | null = null;
  private sentOrder = '';

  // The batch being gathered.
  private batch: Omit<GpuFrame, 't' | 'seq'> = {};
  private seq = 0;
  private inflight: { seq: number; at: number } | null = null;
  private deferTimer: unknown = null;
  private stallTimer: unknown = null;
  private firstTimer: unknown = null;
  private readonly needed = new Set<string>();
  private readonly converting = new Set<string>();
  private lookup: ((key: string) => unknown) | null = null;
  private readonly pendingStats: ((s: GpuStats | undefined) => void)[] = [];

  constructor(
    host: HTMLElement | null,
    private readonly o: GpuBoardOptions,
  ) {
    open++;
    this.clock = o.clock ?? browserClock;
    let offscreen: OffscreenCanvas | null = null;
    if (host) {
      const c = host.ownerDocument.createElement('canvas');
      c.className = 'board__art';
      c.dataset.layer = 'gpu';
      // Sized before the transfer: the element cannot be resized after it.
      if (o.size) {
        c.width = Math.max(1, o.size.w);
        c.height = Math.max(1, o.size.h);
      }
      host.insertBefore(c, host.firstChild);
      this.canvas = c;
      offscreen = c.transferControlToOffscreen();
    } else this.canvas = null;
    this.worker = o.makeWorker ? o.makeWorker() : (new Worker(new URL('./render.worker.ts', import.meta.url), { type: 'module', name: 'board-render' }) as unknown as WorkerLike);
    this.worker.onmessage = (e) => this.onMessage(e.data);
    this.worker.onerror = (e) => this.fail(`worker: ${e?.message || 'lỗi'}`);
    const init: GpuInit = {
      t: 'init',
      canvas: offscreen as OffscreenCanvas,
      preferWebGpu: o.preferWebGpu ?? false,
      ...(o.msaa === false ? { msaa: false } : {}),
      wasmUrl: '',
      ...o.urls,
    };
    this.worker.postMessage(init, offscreen ? [offscreen] : []);
  }

  get ok(): boolean {
    return !this.failed && !this.disposed;
  }

  private handleOf(id: string): number {
    let h = this.handles.get(id);
    if (h === undefined) {
      h = this.nextHandle++;
      this.handles.set(id, h);
    }
    return h;
  }

  resize(w: number, h: number, scale: number): void {
    this.batch.resize = { w: Math.max(1, Math.round(w)), h: Math.max(1, Math.round(h)), scale };
    if (scale > 0 && Number.isFinite(scale)) this.pxPerUnit = scale;
  }

  colors(bg: string, grid: string, palette: InkPalette, label: string, chalk?: InkPalette): void {
    this.colorsIn = { bg, grid, text: palette.gray };
    this.pushColors();
    this.batch.label = label;
    if ((this.palette && this.palette !== palette) || (chalk && this.chalkPalette && this.chalkPalette !== chalk)) this.paletteChanged = true;
    this.palette = palette;
    this.chalkPalette = chalk ?? this.chalkPalette;
  }

  /** The dot grid shows only on a dotted page, as on Canvas 2D. */
  private pushColors(): void {
    const c = this.colorsIn;
    if (c) this.batch.colors = { bg: rgba8(this.surface ?? c.bg), grid: this.dotted ? rgba8(c.grid) : 0, text: c.text };
  }

  /** The page background's backdrop, worked out again only when the background or the scale changes. */
  private backdropOf(page: PageState | null): Backdrop {
    const of = page?.background ?? 'plain';
    const b = this.backdrop;
    if (b && b.of === of && b.scale === this.pxPerUnit) return b;
    this.backdrop = { ...gpuBackdrop(page?.background, this.pxPerUnit), of, scale: this.pxPerUnit };
    return this.backdrop;
  }

  private env(chalk: boolean): ObjectEnv {
    const m = this.o.math;
    const palette = (chalk ? this.chalkPalette : null) ?? this.palette ?? ({} as InkPalette);
    return { palette, chalk, math: m?.layout, ...(m?.failed() ? { mathFallback: palette.gray } : {}) };
  }

  /** The viewed page; objects are compared with the last sent ones by reference. */
  page(pageId: string, page: PageState | null, skip: ReadonlySet<string> = new Set()): void {
    const chalk = page?.background?.startsWith('chalk') ?? false;
    const dotted = page?.background === 'dots';
    // A page image covers the pattern and the chalkboard's colour.
    const backdrop = this.backdropOf(page);
    const surface = page?.bg ? null : backdrop.surface;
    if (dotted !== this.dotted || surface !== this.surface) {
      this.dotted = dotted;
      this.surface = surface;
      this.pushColors();
    }
    const epoch = this.o.math?.epoch() ?? 0;
    const reset = pageId !== this.sentPage;
    if (reset) {
      this.sent = new Map();
      this.handles.clear();
    }
    const everything = reset || this.paletteChanged || chalk !== this.sentChalk;
    const mathAgain = epoch !== this.sentEpoch;
    const env = this.env(chalk);
    const ups = [];
    const next = new Map<string, BObject>();
    const objects = page ? [...page.objects.values()].sort((a, b) => (a.zKey < b.zKey ? -1 : a.zKey > b.zKey ? 1 : 0)) : [];
    const order = new Uint32Array(objects.length);
    let i = 0;
    for (const obj of objects) {
      const h = this.handleOf(obj.id);
      order[i++] = h;
      next.set(obj.id, obj);
      const again = everything || this.sent.get(obj.id) !== obj || (mathAgain && !!obj.props.runs?.some((r) => r.math));
      if (!again) continue;
      if (obj.props.runs?.some((r) => r.math)) this.o.math?.request();
      ups.push(toGpuObject(h, obj, env));
    }
    const dels: number[] = [];
    if (!reset) for (const id of this.sent.keys()) if (!next.has(id)) dels.push(this.handles.get(id)!);
    for (const id of this.sent.keys()) if (!next.has(id)) this.handles.delete(id);
    const bg = page?.bg ?? backdrop.key;
    const orderKey = order.join(',');
    if (reset || ups.length > 0 || dels.length > 0 || bg !== this.sentBg || orderKey !== this.sentOrder) {
      this.batch.page = mergePage(this.batch.page, { reset, ups, dels, order, bg });
    }
    this.sentBg = bg;
    this.sentOrder = orderKey;
    const skipKey = [...skip].sort().join('\n');
    if (reset || skipKey !== this.lastSkip) this.batch.skip = [...skip].map((id) => this.handleOf(id));
    this.lastSkip = skipKey;
    this.sent = next;
    this.sentPage = pageId;
    this.sentChalk = chalk;
    this.sentEpoch = epoch;
    this.paletteChanged = false;
  }

  view(v: { x: number; y: number; zoom: number }): void {
    const l = this.lastView;
    if (l && l.x === v.x && l.y === v.y && l.zoom === v.zoom) return;
    this.lastView = { x: v.x, y: v.y, zoom: v.zoom };
    this.batch.view = this.lastView;
  }

  /** Live strokes and the drag preview of the viewed page. */
  live(items: readonly LiveInput[], drag: DragInput | null, page: PageState | null): void {
    const env = this.env(page?.background?.startsWith('chalk') ?? false);
    const out: GpuLive[] = [];
    for (const it of items) {
      const l = toGpuLive(it.id ? this.handleOf(`live:${it.id}`) : 0, it.stroke, it.alpha, env);
      if (l) out.push(l);
    }
    // Nothing live now nor in the last batch: nothing to send.
    const none = out.length === 0 && !drag;
    const wasNone = this.liveNone;
    this.liveNone = none;
    if (none && wasNone) return;
    this.batch.live = out;
    if (!drag) {
      this.batch.xf = null;
      return;
    }
    const z = (id: string): string => page?.objects.get(id)?.zKey ?? '';
    const ids = [...drag.ids].sort((a, b) => (z(a) < z(b) ? -1 : z(a) > z(b) ? 1 : 0));
    this.batch.xf = { m: drag.matrix.length === 6 ? [...drag.matrix] : [1, 0, 0, 1, 0, 0], hs: Uint32Array.from(ids, (id) => this.handleOf(id)) };
  }

  /** Sends the images the worker asked for that the engine has now. */
  images(lookup: (key: string) => unknown): void {
    this.lookup = lookup;
    const toBitmap = this.o.toBitmap ?? defaultBitmap;
    for (const id of this.needed) {
      if (this.converting.has(id)) continue;
      const img = lookup(id);
      if (!img || (typeof img === 'object' && 'missing' in img)) continue;
      this.converting.add(id);
      this.needed.delete(id);
      toBitmap(img, MAX_RASTER).then(
        (bitmap) => {
          this.converting.delete(id);
          if (!this.ok) return bitmap.close?.();
          // A numbered batch of its own: it waits for the one in flight like any other.
          (this.batch.images ??= []).push({ assetId: id, bitmap });
          this.flush();
        },
        () => this.converting.delete(id),
      );
    }
  }

  flush(): void {
    if (!this.ok || Object.keys(this.batch).length === 0) return;
    if (this.inflight) {
      if (this.deferTimer === null && !this.drawnAny) {
        const wait = Math.max(0, INFLIGHT_MAX_MS - (this.clock.now() - this.inflight.at));
        this.deferTimer = this.clock.setTimeout(() => {
          this.deferTimer = null;
          this.send();
        }, wait);
      }
      return;
    }
    this.send();
  }

  private send(): void {
    if (!this.ok || Object.keys(this.batch).length === 0) return;
    const frame: GpuFrame = { t: 'frame', seq: ++this.seq, ...this.batch };
    this.batch = {};
    this.inflight = { seq: frame.seq, at: this.clock.now() };
    this.worker.postMessage(frame, frameTransfers(frame));
    if (this.drawnAny) {
      // After the first draw a batch that is not drawn in time is a stall.
      this.clearTimer('stallTimer');
      this.stallTimer = this.clock.setTimeout(() => this.fail(`khung ${frame.seq} chưa vẽ xong sau ${INFLIGHT_MAX_MS} ms (${this.backend})`), INFLIGHT_MAX_MS);
    }
    this.armFirstDraw();
  }

  private armFirstDraw(): void {
    if (!this.ready || this.drawnAny || this.firstTimer !== null || this.seq === 0) return;
    this.firstTimer = this.clock.setTimeout(() => this.fail(`khung đầu chưa vẽ xong sau ${FIRST_DRAW_MS} ms (${this.backend})`), FIRST_DRAW_MS);
  }

  private clearTimer(k: 'deferTimer' | 'stallTimer' | 'firstTimer'): void {
    if (this[k] !== null) this.clock.clearTimeout(this[k]);
    this[k] = null;
  }

  private onMessage(m: FromWorker): void {
    if (!this.ok) return;
    switch (m.t) {
      case 'ready':
        this.ready = true;
        this.backend = m.backend;
        this.o.onReady?.(m.backend);
        this.armFirstDraw();
        break;
      case 'error':
        this.fail(m.message);
        break;
      case 'need':
        this.needed.add(m.assetId);
        if (this.lookup) this.images(this.lookup);
        break;
      case 'drop':
        for (const id of m.assetIds) this.needed.delete(id);
        break;
      case 'stats':
        for (const r of this.pendingStats.splice(0)) r(m.stats);
        break;
      case 'drawn':
        if (!this.inflight || m.seq < this.inflight.seq) break;
        this.inflight = null;
        this.clearTimer('stallTimer');
        this.clearTimer('deferTimer');
        if (!this.drawnAny) {
          this.drawnAny = true;
          this.clearTimer('firstTimer');
          this.o.onFirstDraw?.();
        }
        this.send();
        break;
    }
  }

  stats(): Promise<GpuStats | undefined> {
    if (!this.ok) return Promise.resolve(undefined);
    return new Promise((resolve) => {
      let done = false;
      const answer = (s: GpuStats | undefined): void => {
        if (done) return;
        done = true;
        resolve(s);
      };
      this.pendingStats.push(answer);
      this.clock.setTimeout(() => answer(undefined), 1_000);
      this.worker.postMessage({ t: 'stats' });
    });
  }

  loseContext(): void {
    if (this.ok) this.worker.postMessage({ t: 'lose' });
  }

  private fail(reason: string): void {
    if (!this.ok) return;
    this.failed = true;
    this.stop();
    this.o.onFail(reason);
  }

  private stop(): void {
    this.clearTimer('deferTimer');
    this.clearTimer('stallTimer');
    this.clearTimer('firstTimer');
    for (const r of this.pendingStats.splice(0)) r(undefined);
  }

  dispose(): void {
    if (this.disposed) return;
    const wasOk = !this.failed;
    this.disposed = true;
    open--;
    if (wasOk) this.stop();
    this.worker.onmessage = null;
    this.worker.onerror = null;
    this.worker.terminate();
    this.canvas?.remove();
  }
}

async function defaultBitmap(image: unknown, max: number): Promise<ImageBitmap> {
  const src = image as ImageBitmapSource & { naturalWidth?: number; naturalHeight?: number; width?: number; height?: number };
  const w = src.naturalWidth || (src.width as number) || 0;
  const h = src.naturalHeight || (src.height as number) || 0;
  const k = Math.max(w, h) > max ? max / Math.max(w, h) : 1;
  return k < 1 ? createImageBitmap(src, { resizeWidth: Math.max(1, Math.round(w * k)), resizeHeight: Math.max(1, Math.round(h * k)), resizeQuality: 'high' }) : createImageBitmap(src);
}
