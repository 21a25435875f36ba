// The render worker's side of the board: applies the page's batches to the
// renderer, keeps the textures at display density within a budget, and
// answers each draw with the last batch number applied.

import { ObjectType } from '../../../generated/moravine/collab/v1/op_pb';
import { BOARD_H, BOARD_W } from '../../model/units';
import { BAND_BYTES, COMPACT_IDLE_MS, KIND, RERASTER_BUDGET, SETTLE_MS, gpuKindOf, type FromWorker, type GpuFrame, type GpuObject, type GpuStats } from '../protocol';
import { bandRows, rasterImage, rasterPlaceholder, rasterText, type Raster } from './raster';
import { FrameTimes } from '../../render/frame-times';

/** The renderer as the worker drives it (the module's `Renderer`). */
export interface SceneRenderer {
  backend(): string;
  healthy(): boolean;
  resize(w: number, h: number): void;
  set_view(x: number, y: number, zoom: number, scale: number, dot: number): void;
  set_colors(bg: number, grid: number, gridOn: boolean): void;
  put(h: number, kind: number, rgba: number, geometry: Float32Array, points: Float32Array, bytes: Uint8Array | null): void;
  put_image(h: number, pw: number, ph: number, x: number, y: number, w: number, h2: number, rot: number, px: number, py: number): boolean;
  image_rows(h: number, first: number, bytes: Uint8ClampedArray): void;
  remove(h: number): void;
  clear(): void;
  set_order(hs: Uint32Array): void;
  set_skip(hs: Uint32Array): void;
  set_xf(m: Float32Array, hs: Uint32Array): void;
  begin_live(): void;
  put_live(h: number, kind: number, rgba: number, alpha: number, geometry: Float32Array, points: Float32Array, bytes: Uint8Array | null): void;
  end_live(): void;
  render(): boolean;
  compact_idle(): boolean;
  last_draws(): number;
}

export interface SceneEnv {
  post(m: FromWorker): void;
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(h: unknown): void;
  now(): number;
  /** Draws the raster into RGBA rows. */
  pixels?(r: Raster): Uint8ClampedArray;
  raster?: { text: typeof rasterText; placeholder: typeof rasterPlaceholder; image: typeof rasterImage };
  fail(reason: string): void;
}

interface Tex {
  o: GpuObject;
  k: number;
}

const BG = 0;
const STALE = 1.5;

const isRuled = (key: string): boolean => key.startsWith('ruled:');

/** Where a loaded background goes: ruled papers fill the width from the top, others fit centred. */
export function backgroundBox(key: string, iw: number, ih: number): [number, number, number, number] {
  if (isRuled(key)) return [0, 0, BOARD_W, (BOARD_W * ih) / Math.max(1, iw)];
  const f = Math.min(BOARD_W / Math.max(1, iw), BOARD_H / Math.max(1, ih));
  const w = iw * f;
  const h = ih * f;
  return [(BOARD_W - w) / 2, (BOARD_H - h) / 2, w, h];
}

export function geometryRecord(o: { size?: number; box?: readonly number[]; rot?: number; dash?: boolean }, scale: number): Float32Array {
  const [x, y, w, h] = o.box ?? [0, 0, 0, 0];
  return Float32Array.of(o.size ?? 4, x!, y!, w!, h!, o.rot ?? 0, x! + w! / 2, y! + h! / 2, scale, o.dash ? 1 : 0);
}

export class WorkerScene {
  private seq = 0;
  private queue: GpuFrame[] = [];
  private scheduled = false;
  private w = 1;
  private h = 1;
  private scale = 1;
  private view = { x: 0, y: 0, zoom: 1 };
  private bgRgba = 0xffffffff;
  private gridRgba = 0;
  private textCss = '#6b6b7b';
  private label = '';
  private bgKey: string | null = null;
  private order: Uint32Array = new Uint32Array(0);
  private readonly objects = new Map<number, GpuObject>();
  /** Arrows keep their points: their heads are rebuilt when the scale changes. */
  private readonly arrows = new Map<number, GpuObject>();
  private readonly textures = new Map<number, Tex>();
  private readonly bitmaps = new Map<string, ImageBitmap>();
  private readonly asked = new Set<string>();
  private settleTimer: unknown = null;
  private compactTimer: unknown = null;
  private laterTimer: unknown = null;
  private readonly times = new FrameTimes();
  dead = false;

  constructor(
    private readonly r: SceneRenderer,
    private readonly env: SceneEnv,
  ) {}

  /** Queues a batch and draws it in a microtask, within this task. */
  frame(f: GpuFrame): void {
    this.queue.push(f);
    this.schedule();
  }

  schedule(): void {
    if (this.scheduled || this.dead) return;
    this.scheduled = true;
    queueMicrotask(() => {
      this.scheduled = false;
      this.draw();
    });
  }

  /** The faces changed: every texture is drawn again. */
  restyle(): void {
    for (const t of this.textures.values()) t.k = 0;
    this.schedule();
  }

  private get k(): number {
    return this.scale * this.view.zoom;
  }

  draw(): void {
    if (this.dead) return;
    let pageChanged = false;
    for (const f of this.queue.splice(0)) pageChanged = this.apply(f) || pageChanged;
    this.reraster();
    const t0 = this.env.now();
    try {
      this.r.render();
    } catch (e) {
      this.env.fail(`render: ${String(e)}`);
      return;
    }
    this.times.add(this.env.now() - t0);
    this.env.post({ t: 'drawn', seq: this.seq });
    if (pageChanged) {
      if (this.compactTimer !== null) this.env.clearTimeout(this.compactTimer);
      this.compactTimer = this.env.setTimeout(() => {
        this.compactTimer = null;
        if (!this.dead && this.r.compact_idle()) this.schedule();
      }, COMPACT_IDLE_MS);
    }
  }

  /** Applies one batch; true when the page changed. */
  private apply(f: GpuFrame): boolean {
    this.seq = f.seq;
    if (f.label !== undefined) this.label = f.label;
    if (f.resize) {
      this.w = Math.max(1, f.resize.w);
      this.h = Math.max(1, f.resize.h);
      this.r.resize(this.w, this.h);
      if (f.resize.scale !== this.scale) {
        this.scale = f.resize.scale;
        for (const t of this.textures.values()) t.k = 0;
        for (const a of this.arrows.values()) this.putMesh(a);
      }
    }
    if (f.view || f.resize) {
      if (f.view) this.view = f.view;
      const v = this.view;
      this.r.set_view(v.x, v.y, v.zoom, this.scale, Math.max(0.8, 1.6 * this.scale) * v.zoom);
      if (f.view && this.textures.size > 0) this.settleLater();
    }
    for (const img of f.images ?? []) {
      this.bitmaps.get(img.assetId)?.close?.();
      this.bitmaps.set(img.assetId, img.bitmap);
      for (const o of this.objects.values()) if (o.assetId === img.assetId) this.putObject(o);
      if (this.bgKey === img.assetId) this.putBackground();
    }
    const page = f.page;
    if (page) {
      if (page.reset) {
        this.r.clear();
        this.objects.clear();
        this.arrows.clear();
        this.textures.clear();
      }
      for (const h of page.dels) {
        this.r.remove(h);
        this.objects.delete(h);
        this.arrows.delete(h);
        this.textures.delete(h);
      }
      const ups = page.reset ? sortBy(page.ups, page.order) : page.ups;
      for (const o of ups) this.putObject(o);
      const bgChanged = page.bg !== this.bgKey;
      if (bgChanged || page.reset) {
        this.bgKey = page.bg;
        this.putBackground();
      }
      // A ruled picture of another width (the board was resized) is not drawn again.
      if (page.reset || bgChanged) this.dropUnused();
      this.order = page.order;
      this.setOrder();
    }
    if (f.colors) {
      this.bgRgba = f.colors.bg;
      this.gridRgba = f.colors.grid;
      this.textCss = f.colors.text;
    }
    if (f.colors || page) this.r.set_colors(this.bgRgba, this.gridRgba, !(this.bgKey && this.bitmaps.has(this.bgKey)));
    if (f.skip) this.r.set_skip(Uint32Array.from(f.skip));
    if (f.xf !== undefined) this.r.set_xf(Float32Array.from(f.xf?.m ?? [1, 0, 0, 1, 0, 0]), f.xf?.hs ?? new Uint32Array(0));
    if (f.live) {
      this.r.begin_live();
      for (const l of f.live) {
        const kind = gpuKindOf(l);
        if (kind !== undefined) this.r.put_live(l.h, kind, l.color, l.alpha, geometryRecord(l, this.scale), l.pts, l.ink ?? null);
      }
      this.r.end_live();
    }
    return !!page;
  }

  private setOrder(): void {
    if (!this.bgKey) return this.r.set_order(this.order);
    const o = new Uint32Array(this.order.length + 1);
    o[0] = BG;
    o.set(this.order, 1);
    this.r.set_order(o);
  }

  private putMesh(o: GpuObject): void {
    const kind = gpuKindOf(o)!;
    this.r.put(o.h, kind, o.color, geometryRecord(o, this.scale), o.pts ?? new Float32Array(0), o.ink ?? null);
  }

  private putObject(o: GpuObject): void {
    const kind = gpuKindOf(o);
    if (kind !== undefined) {
      this.objects.set(o.h, o);
      this.putMesh(o);
      if (kind === KIND.arrow) this.arrows.set(o.h, o);
      // Only the module keeps the geometry of the others.
      else this.objects.set(o.h, { ...o, pts: undefined, ink: undefined });
      return;
    }
    this.objects.set(o.h, o);
    this.upload(o, this.k);
  }

  private rasterOf(o: GpuObject, k: number): Raster | null {
    const ras = this.env.raster ?? { text: rasterText, placeholder: rasterPlaceholder, image: rasterImage };
    if (o.type === ObjectType.TEXT) return ras.text(o, k);
    if (o.type === ObjectType.IMAGE && o.box) {
      const bm = o.assetId ? this.bitmaps.get(o.assetId) : undefined;
      if (bm) return ras.image(o.box, bm, k);
      if (o.assetId && !this.asked.has(o.assetId)) {
        this.asked.add(o.assetId);
        this.env.post({ t: 'need', assetId: o.assetId });
      }
      return ras.placeholder(o.box, this.label, this.textCss, k);
    }
    return null;
  }

  private upload(o: GpuObject, k: number): void {
    const raster = this.rasterOf(o, k);
    if (!raster) {
      this.r.remove(o.h);
      this.textures.delete(o.h);
      return;
    }
    this.send(o.h, raster, o.rot);
    this.textures.set(o.h, { o, k });
  }

  private send(h: number, ras: Raster, rot: number): void {
    if (!this.r.put_image(h, ras.pw, ras.ph, ras.x, ras.y, ras.w, ras.h, rot, ras.px, ras.py)) return;
    const px = this.env.pixels ? this.env.pixels(ras) : ras.canvas.getContext('2d')!.getImageData(0, 0, ras.pw, ras.ph).data;
    const rows = bandRows(ras.pw, BAND_BYTES);
    for (let y = 0; y < ras.ph; y += rows) {
      const n = Math.min(rows, ras.ph - y);
      this.r.image_rows(h, y, px.subarray(y * ras.pw * 4, (y + n) * ras.pw * 4));
    }
  }

  private putBackground(): void {
    this.r.remove(BG);
    if (!this.bgKey) return;
    const ras = this.env.raster ?? { text: rasterText, placeholder: rasterPlaceholder, image: rasterImage };
    const bm = this.bitmaps.get(this.bgKey);
    if (bm) this.send(BG, ras.image(backgroundBox(this.bgKey, bm.width, bm.height), bm, this.k), 0);
    else {
      if (!this.asked.has(this.bgKey)) {
        this.asked.add(this.bgKey);
        this.env.post({ t: 'need', assetId: this.bgKey });
      }
      // The page paints a ruled picture within a frame or two: the surface shows meanwhile, not a loading frame.
      if (isRuled(this.bgKey)) return;
      this.send(BG, ras.placeholder([8, 8, BOARD_W - 16, BOARD_H - 16], this.label, this.textCss, this.k), 0);
    }
  }

  private dropUnused(): void {
    const used = new Set<string>();
    for (const o of this.objects.values()) if (o.assetId) used.add(o.assetId);
    if (this.bgKey) used.add(this.bgKey);
    const gone: string[] = [];
    for (const [id, bm] of this.bitmaps) {
      if (used.has(id)) continue;
      bm.close?.();
      this.bitmaps.delete(id);
      this.asked.delete(id);
      gone.push(id);
    }
    if (gone.length > 0) this.env.post({ t: 'drop', assetIds: gone });
  }

  private settleLater(): void {
    if (this.settleTimer !== null) this.env.clearTimeout(this.settleTimer);
    this.settleTimer = this.env.setTimeout(() => {
      this.settleTimer = null;
      this.schedule();
    }, SETTLE_MS);
  }

  /** Redraws textures whose density is off by 1.5× or more, at most RERASTER_BUDGET per draw. */
  private reraster(): void {
    const k = this.k;
    const v = this.view;
    const vw = BOARD_W / v.zoom;
    const vh = BOARD_H / v.zoom;
    const area = { x0: v.x - vw / 2, y0: v.y - vh / 2, x1: v.x + vw * 1.5, y1: v.y + vh * 1.5 };
    let budget = RERASTER_BUDGET;
    let left = false;
    for (const [h, t] of this.textures) {
      const ratio = t.k > 0 ? Math.max(t.k / k, k / t.k) : Infinity;
      if (ratio < STALE) continue;
      const b = boxOf(t.o);
      const visible = !b || (b[0] < area.x1 && b[0] + b[2] > area.x0 && b[1] < area.y1 && b[1] + b[3] > area.y0);
      // Off screen only a texture denser than needed is redrawn, to give memory back.
      if (!visible && !(t.k > k)) continue;
      if (budget-- <= 0) {
        left = true;
        break;
      }
      void h;
      this.upload(t.o, k);
    }
    if (left) {
      if (this.laterTimer === null)
        this.laterTimer = this.env.setTimeout(() => {
          this.laterTimer = null;
          this.schedule();
        }, 16);
    }
  }

  stats(): GpuStats {
    return { backend: this.r.backend(), ...this.times.summary(), draws: this.r.last_draws(), objects: this.objects.size, wasmMb: 0, heapMb: 0, peakMb: 0 };
  }

  stop(): void {
    this.dead = true;
    for (const t of [this.settleTimer, this.compactTimer, this.laterTimer]) if (t !== null) this.env.clearTimeout(t);
  }
}

function boxOf(o: GpuObject): [number, number, number, number] | null {
  if (o.box) return [Math.min(o.box[0], o.box[0] + o.box[2]), Math.min(o.box[1], o.box[1] + o.box[3]), Math.abs(o.box[2]), Math.abs(o.box[3])];
  if (o.pts && o.pts.length >= 2) return [o.pts[0]!, o.pts[1]!, 0, 0];
  return null;
}

function sortBy(ups: GpuObject[], order: Uint32Array): GpuObject[] {
  const at = new Map<number, number>();
  order.forEach((h, i) => at.set(h, i));
  return [...ups].sort((a, b) => (at.get(a.h) ?? 0) - (at.get(b.h) ?? 0));
}
