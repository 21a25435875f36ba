// Messages between the page and the board's render worker, and the small
// pure pieces both sides share: mesh kinds and packed colours.

import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';

/** Must equal the module's `renderer_abi`. */
export const RENDER_ABI = 9;
/** GPU boards open at a time; a further one draws with Canvas 2D. */
export const MAX_OPEN = 3;
export const FIRST_DRAW_MS = 4_000;
export const INFLIGHT_MAX_MS = 3_000;
export const TRACE_ALPHA = 0.3;
export const TEXT_PAD = 0.3;
export const MAX_RASTER = 4_096;
export const BAND_BYTES = 4 * 1024 * 1024;
export const SETTLE_MS = 150;
export const RERASTER_BUDGET = 12;
export const COMPACT_IDLE_MS = 300;
export const WORKER_FONT = '"Nunito", system-ui, sans-serif';
export const UNKNOWN_INK = '#1C1939';

export const KIND = { pen: 0, highlight: 1, line: 2, arrow: 3, rect: 4, ellipse: 5, polygon: 6, highlightOver: 7, ink: 8 } as const;
export type Kind = (typeof KIND)[keyof typeof KIND];

const BASE_KIND = new Map<ObjectType, Kind>([
  [ObjectType.STROKE, KIND.pen],
  [ObjectType.HIGHLIGHT, KIND.highlight],
  [ObjectType.LINE, KIND.line],
  [ObjectType.ARROW, KIND.arrow],
  [ObjectType.RECT, KIND.rect],
  [ObjectType.ELLIPSE, KIND.ellipse],
  [ObjectType.POLYGON, KIND.polygon],
]);

/** The mesh kind of an object; undefined for text and images (textures). */
export function gpuKindOf(o: { type: ObjectType; over?: boolean; ink?: unknown }): Kind | undefined {
  const k = BASE_KIND.get(o.type);
  if (k === KIND.highlight && o.over) return KIND.highlightOver;
  if (k === KIND.pen && o.ink) return KIND.ink;
  return k;
}

const clamp01 = (v: number): number => (v < 0 ? 0 : v > 1 ? 1 : v);

function parseCss(css: string): [number, number, number, number] | null {
  const s = css.trim();
  const hex = /^#([0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$/i.exec(s);
  if (hex) {
    let h = hex[1]!;
    if (h.length <= 4) h = [...h].map((c) => c + c).join('');
    const n = (i: number): number => parseInt(h.slice(2 * i, 2 * i + 2), 16);
    return [n(0), n(1), n(2), h.length === 8 ? n(3) / 255 : 1];
  }
  const fn = /^rgba?\(([^)]*)\)$/i.exec(s);
  if (!fn) return null;
  const parts = fn[1]!.split(/[\s,/]+/).filter(Boolean);
  if (parts.length < 3 || parts.length > 4) return null;
  const num = (p: string, max: number): number => (p.endsWith('%') ? (parseFloat(p) / 100) * max : parseFloat(p));
  const v = parts.map((p, i) => num(p, i < 3 ? 255 : 1));
  if (v.some((x) => !Number.isFinite(x))) return null;
  return [Math.round(Math.min(255, Math.max(0, v[0]!))), Math.round(Math.min(255, Math.max(0, v[1]!))), Math.round(Math.min(255, Math.max(0, v[2]!))), v.length === 4 ? clamp01(v[3]!) : 1];
}

/** A CSS colour as RGBA8 (red in the low byte, alpha high); anything unreadable is black. */
export function rgba8(css: string, alpha = 1): number {
  const c = parseCss(css) ?? [0, 0, 0, 1];
  const a = Math.round(clamp01(alpha * c[3]) * 255);
  return (c[0] | (c[1] << 8) | (c[2] << 16) | (a << 24)) >>> 0;
}

export type Box4 = [number, number, number, number];

export interface GpuMath {
  latex: string;
  fontSize: number;
  bold: boolean;
  w: number;
  ascent: number;
  descent: number;
  items: unknown[];
  slots?: unknown[];
}

export interface GpuRun {
  text: string;
  color: string;
  fontSize: number;
  bold?: boolean;
  italic?: boolean;
  math?: string;
}

export interface GpuObject {
  h: number;
  type: ObjectType;
  color: number;
  css: string;
  size: number;
  pts?: Float32Array;
  box?: Box4;
  rot: number;
  text?: string;
  fontSize?: number;
  bold?: boolean;
  italic?: boolean;
  runs?: GpuRun[];
  trace?: boolean;
  over?: boolean;
  dash?: boolean;
  ink?: Uint8Array;
  assetId?: string;
  math?: GpuMath[];
  mathFallback?: string;
}

export interface GpuLive {
  h: number;
  type: ObjectType;
  color: number;
  size: number;
  pts: Float32Array;
  box?: Box4;
  rot: number;
  alpha: number;
  over?: boolean;
  dash?: boolean;
  ink?: Uint8Array;
}

export interface GpuPage {
  reset: boolean;
  ups: GpuObject[];
  dels: number[];
  order: Uint32Array;
  bg: string | null;
}

export interface GpuFrame {
  t: 'frame';
  seq: number;
  resize?: { w: number; h: number; scale: number };
  colors?: { bg: number; grid: number; text: string };
  label?: string;
  page?: GpuPage;
  skip?: number[];
  view?: { x: number; y: number; zoom: number };
  live?: GpuLive[];
  xf?: { m: number[]; hs: Uint32Array } | null;
  images?: { assetId: string; bitmap: ImageBitmap }[];
}

export interface GpuInit {
  t: 'init';
  canvas: OffscreenCanvas;
  preferWebGpu: boolean;
  msaa?: boolean;
  wasmUrl: string;
  fontUrl?: string;
  italicFontUrl?: string;
  mathFontUrl?: string;
  /** More faces (weights, styles, subsets) beside `fontUrl`. */
  fontFaces?: GpuFontFace[];
}

export interface GpuFontFace {
  url: string;
  /** "Nunito" when absent. */
  family?: string;
  weight: string;
  style?: 'normal' | 'italic';
  unicodeRange?: string;
}

export interface GpuStats {
  backend: string;
  frames: number;
  p50: number;
  p99: number;
  max: number;
  draws: number;
  objects: number;
  wasmMb: number;
  heapMb: number;
  peakMb: number;
}

export type ToWorker = GpuInit | GpuFrame | { t: 'stats' } | { t: 'lose' };

export type FromWorker =
  | { t: 'ready'; backend: string }
  | { t: 'error'; message: string }
  | { t: 'need'; assetId: string }
  | { t: 'drop'; assetIds: string[] }
  | { t: 'stats'; stats: GpuStats }
  | { t: 'drawn'; seq: number };

/** The buffers a frame moves to the worker instead of copying. */
export function frameTransfers(f: GpuFrame): Transferable[] {
  const out = new Set<Transferable>();
  const add = (a: ArrayBufferView | undefined): void => {
    if (a && a.buffer instanceof ArrayBuffer) out.add(a.buffer);
  };
  for (const o of f.page?.ups ?? []) {
    add(o.pts);
    add(o.ink);
  }
  add(f.page?.order);
  for (const l of f.live ?? []) {
    add(l.pts);
    add(l.ink);
  }
  if (f.xf) add(f.xf.hs);
  for (const i of f.images ?? []) out.add(i.bitmap);
  return [...out];
}

/** Merges a later page diff into an earlier one not yet sent. */
export function mergePage(a: GpuPage | undefined, b: GpuPage): GpuPage {
  if (!a || b.reset) return b;
  const gone = new Set(b.dels);
  const later = new Set(b.ups.map((o) => o.h));
  const ups = a.ups.filter((o) => !gone.has(o.h) && !later.has(o.h)).concat(b.ups);
  const dels = [...new Set([...a.dels, ...b.dels])];
  return { reset: a.reset, ups, dels: a.reset ? [] : dels, order: b.order, bg: b.bg };
}
