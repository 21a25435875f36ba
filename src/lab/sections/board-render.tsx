// The Canvas 2D board renderer on fixed pages: one canvas per case, for the
// pixel tests against reference images and the renderer benchmark. The
// cases, their PNGs and the benchmark are on `window.boardRenderLab`.
import { useEffect, useRef, useState } from 'react';
import { ObjectType } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { ensureCoreRuntime, boardCoreRuntime, inkCoreRuntime } from '@moravine/classroom-kit/board/core/load';
import type { CoreRuntime } from '@moravine/classroom-kit/board/core/runtime';
import { newPage, type BObject, type BProps, type PageState } from '@moravine/classroom-kit/board/model/types';
import type { Background } from '@moravine/classroom-kit/board/model/background';
import { setPenRuntime } from '@moravine/classroom-kit/board/pen';
import {
  CHALK_INK_FALLBACK,
  INK_FALLBACK,
  PAINTED_FACES,
  PaintSchedule,
  paintedFacesPending,
  drawLaser,
  drawNameTag,
  drawObject,
  drawPage,
  drawPointerDot,
  drawRegion,
  drawSpotlight,
  drawSelection,
  drawVertexDots,
  drawMarquee,
  clearPathCache,
  fillBrush2,
  penV1Path,
  setCoreOutline,
  type DrawContext,
  type ImageLookup,
} from '@moravine/classroom-kit/board/render';
import { StaticCache } from '@moravine/classroom-kit/board/viewcache';
import { paintWhiteBeneath } from '@moravine/classroom-kit/board/render/white-beneath';
import { StaticLayer, type StaticPaint } from '@moravine/classroom-kit/board/canvas/static-layer';
import { missingImageTile } from '@moravine/classroom-kit/board/missing-image';
import { bounds } from '@moravine/classroom-kit/board/model/geometry';
import { inkShapeOf } from '@moravine/classroom-kit/board/pen';
import { exportPageCrop, exportPng, type ExportSource } from '@moravine/classroom-kit/board/export';
import { INK_PATHS, inkCasePng, measure, measureErase, type BandResult, type EraseResult2, type Pen } from './ink-bands';

const W = 480;
const H = 270;
const SCALE = W / 1600;

export interface BoardRenderLab {
  ready: boolean;
  cases: string[];
  /** PNG data URL of one case's canvas. */
  png(name: string): string;
  /** The same pixels painted once, and by static paint + append + region (a highlight must not darken). */
  appendRegionSame(withRegion?: boolean, withAppend?: boolean): { same: boolean; differing: number; twice: number };
  /**
   * The static layer composed from its cache images while the view moves,
   * against a repaint from vectors at the same view, in pixels that differ:
   * a whole-pixel pan, a stroke that came during the move and a second pan,
   * a zoom (blurred, so compared loosely), and the settle after it.
   */
  composeSame(): Record<'pan' | 'arrived' | 'zoom' | 'zoomOff' | 'settled' | 'ink', number>;
  /** Ours and, where there is one, the browser's own cost of the same pixels (prebuilt paths, one image copy), in one run. */
  bench(): Promise<Record<string, { ours: number; ref?: number }>>;
  /** Only the live-stroke case, a few hundred frames, for profiling it; with what the stroke's shape looks like. */
  benchLive(): { ms: number; points: number; settled: number; tail: number };
  /** PNG data URLs of page exports: a chalkboard page, a cropped background, images still loading. */
  exports(): Promise<Record<string, string>>;
  /** Nunito faces as "[italic ]weight": those the cases set as their font, those the renderer declares, those loaded. */
  faces(): { painted: string[]; declared: string[]; loaded: string[] };
  core: boolean;
  /** Every ink path of the table at 1x and 2x: painted pixels against the input polyline, and after one eraser pass. */
  inkBands(pen: Pen): { bands: BandResult[]; erased: EraseResult2[] };
  /** One ink case drawn for looking at, input polyline in red, the eraser's pieces below. */
  inkCasePng(name: string, dpr: number, pen: Pen): string;
}

declare global {
  interface Window {
    boardRenderLab?: BoardRenderLab;
  }
}

let n = 0;
const o = (type: ObjectType, props: Partial<BProps>): BObject => ({ id: `o${String(++n).padStart(4, '0')}`, type, groupId: '', zKey: `k${String(n).padStart(6, '0')}`, props: { points: [], ...props } });

function pageOf(objects: BObject[], background?: Background): PageState {
  const p = newPage();
  if (background) p.background = background;
  for (const x of objects) p.objects.set(x.id, x);
  return p;
}

const wave = (x0: number, y0: number, len: number, step: number, amp: number): number[] =>
  Array.from({ length: Math.ceil(len / step) }, (_, i) => [x0 + i * step, y0 + Math.sin(i * step / 40) * amp]).flat();

/** A zigzag of `arms` arms `w` wide and `h` high from (x0, y0), a point every `step` units. */
const zigzagOf = (x0: number, y0: number, arms: number, w: number, h: number, step: number): number[] => {
  const out: number[] = [];
  for (let a = 0; a < arms; a++) {
    const ya = a % 2 === 0 ? y0 : y0 + h;
    const yb = a % 2 === 0 ? y0 + h : y0;
    const k = Math.ceil(Math.hypot(w, h) / step);
    for (let i = a === 0 ? 0 : 1; i <= k; i++) out.push(x0 + a * w + (w * i) / k, ya + ((yb - ya) * i) / k);
  }
  return out;
};

function sampleImage(): HTMLCanvasElement {
  const c = document.createElement('canvas');
  c.width = 64;
  c.height = 32;
  const g = c.getContext('2d')!;
  g.fillStyle = '#3D35C4';
  g.fillRect(0, 0, 32, 32);
  g.fillStyle = '#F59E0B';
  g.fillRect(32, 0, 32, 32);
  return c;
}

const sample = typeof document !== 'undefined' ? sampleImage() : null;
const images: ImageLookup = (key) => (key === 'img-ok' ? sample : key === 'img-gone' ? { missing: true, label: 'Ảnh không còn' } : null);

type Case = { name: string; paint(dc: DrawContext): void };

const zigzag = [200, 300, 500, 300, 200, 340, 500, 380, 200, 420];

function cases(core: CoreRuntime | null): Case[] {
  const list: Case[] = [
    { name: 'pen-v1', paint: (dc) => drawPage(dc, pageOf([o(ObjectType.STROKE, { points: wave(100, 150, 1400, 12, 60), size: 8, color: 'blue' }), o(ObjectType.STROKE, { points: wave(100, 400, 1400, 40, 80), size: 12, color: 'red' }), o(ObjectType.STROKE, { points: zigzag, size: 16, color: 'black' }), o(ObjectType.STROKE, { points: [1200, 700], size: 20, color: 'green' })])) },
    { name: 'highlight-white', paint: (dc) => drawPage(dc, pageOf([o(ObjectType.LINE, { points: [100, 450, 1500, 450], size: 12, color: 'black' }), o(ObjectType.HIGHLIGHT, { points: [100, 450, 1500, 450], color: 'yellow' }), o(ObjectType.HIGHLIGHT, { points: [800, 200, 800, 700], color: 'pink' })])) },
    { name: 'highlight-chalk', paint: (dc) => drawPage(dc, pageOf([o(ObjectType.LINE, { points: [100, 450, 1500, 450], size: 12, color: 'black' }), o(ObjectType.HIGHLIGHT, { points: [100, 450, 1500, 450], color: 'yellow' })], 'chalk_black')) },
    {
      name: 'shapes',
      paint: (dc) =>
        drawPage(
          dc,
          pageOf([
            o(ObjectType.LINE, { points: [80, 80, 500, 200], size: 8, color: 'green' }),
            o(ObjectType.ARROW, { points: [80, 300, 500, 300], size: 8, color: 'red', dashed: true }),
            o(ObjectType.RECT, { points: [], box: { x: 600, y: 80, w: 360, h: 240 }, size: 10, color: 'blue', dashed: true }),
            o(ObjectType.RECT, { points: [], box: { x: 1050, y: 80, w: 400, h: 240 }, size: 6, color: 'purple', rotation: 1500 }),
            o(ObjectType.ELLIPSE, { points: [], box: { x: 100, y: 450, w: 400, h: 300 }, size: 8, color: 'orange' }),
            o(ObjectType.POLYGON, { points: [800, 450, 1000, 800, 600, 800], size: 8, color: 'black' }),
            o(ObjectType.POLYGON, { points: [1100, 500, 1500, 500], size: 8, color: 'gray' }),
            o(ObjectType.LINE, { points: [1100, 700, 1500, 800], size: 8, color: 'pink', trace: true }),
          ]),
        ),
    },
    {
      name: 'text',
      paint: (dc) =>
        drawPage(
          dc,
          pageOf([
            o(ObjectType.TEXT, { points: [80, 80], text: 'Xin chào các em', fontSize: 60, color: 'black' }),
            o(ObjectType.TEXT, { points: [80, 260], text: 'đậm nghiêng thường', fontSize: 60, color: 'blue', runs: [
              { text: 'đậm ', color: 'red', fontSize: 60, bold: true, italic: false },
              { text: 'nghiêng ', color: 'green', fontSize: 60, bold: false, italic: true },
              { text: 'thường', color: 'blue', fontSize: 80, bold: false, italic: false },
            ] }),
            o(ObjectType.TEXT, { points: [80, 500], text: 'Hai dòng\nxoay', fontSize: 50, color: 'purple', rotation: -1000 }),
          ]),
        ),
    },
    {
      name: 'images',
      paint: (dc) =>
        drawPage(
          { ...dc, loadingLabel: 'Đang tải ảnh…' },
          pageOf([
            o(ObjectType.IMAGE, { points: [], box: { x: 60, y: 100, w: 440, h: 220 }, assetId: 'img-ok' }),
            o(ObjectType.IMAGE, { points: [], box: { x: 580, y: 100, w: 440, h: 250 }, assetId: 'img-loading' }),
            o(ObjectType.IMAGE, { points: [], box: { x: 1100, y: 100, w: 440, h: 248 }, assetId: 'img-gone' }),
            o(ObjectType.IMAGE, { points: [], box: { x: 500, y: 450, w: 600, h: 300 }, assetId: 'img-ok', rotation: 2000 }),
          ]),
        ),
    },
    ...(['dots', 'oli', 'lines', 'grid', 'chalk_black_grid', 'chalk_green_dots', 'chalk_green_oli', 'chalk_black_lines'] as Background[]).map((bg) => ({
      name: `bg-${bg}`,
      paint: (dc: DrawContext) => drawPage(dc, pageOf([], bg)),
    })),
    { name: 'bg-dots-share', paint: (dc) => drawPage(dc, pageOf([], 'dots'), { grid: '' }) },
    {
      name: 'live-markers',
      paint: (dc) => {
        drawPage(dc, pageOf([]));
        const now = 10_000;
        drawLaser(dc, { points: [{ x: 100, y: 700, time: 8200 }, { x: 300, y: 600, time: 8800 }, { x: 500, y: 650, time: 9500 }, { x: 700, y: 500, time: 9990 }], name: 'Cô Lan', color: '#3D35C4' }, now);
        drawSpotlight(dc, { x: 1100, y: 300, at: now - 600 }, now, '#F59E0B', 1, true);
        drawPointerDot(dc, 1300, 650, '#3D35C4', 'Thầy Minh');
        drawNameTag(dc, 1580, 10, 'Bình đang gõ…', dc.palette.gray);
        const c = dc.ctx;
        drawSelection(c, { corners: [{ x: 40, y: 40 }, { x: 200, y: 40 }, { x: 200, y: 120 }, { x: 40, y: 120 }], allLocked: false, handles: 'edges', rotate: true, dragging: false }, 1, '#3D35C4');
        drawVertexDots(c, [{ x: 260, y: 60 }, { x: 300, y: 100 }], 1, '#3D35C4');
        drawMarquee(c, { x: 320, y: 30, w: 100, h: 60 }, '#3D35C4');
      },
    },
  ];
  if (core) {
    // The kit outline left, the core's outline of the same stroke right, at
    // 1.5 px per unit so that the radius floor stays below every radius.
    // A gentle wave, and a zigzag whose turns are sharper than 120°.
    for (const [name, pts, size] of [
      ['pen-kit-vs-core', wave(10, 90, 140, 4, 50), 24],
      ['pen-kit-vs-core-sharp', zigzagOf(20, 30, 5, 24, 120, 30), 12],
    ] as const) {
      const right = pts.map((v, i) => (i % 2 === 0 ? v + 160 : v));
      list.push({
        name,
        paint: (dc0) => {
          const dc = { ...dc0, scale: 1.5 };
          setCoreOutline(null);
          drawObject(dc, o(ObjectType.STROKE, { points: pts, size, color: 'black' }));
          const poly = core.outline(1, size, right)?.polygon;
          if (!poly) return;
          dc.ctx.fillStyle = INK_FALLBACK.black;
          dc.ctx.beginPath();
          dc.ctx.moveTo(poly[0]! * dc.scale, poly[1]! * dc.scale);
          for (let i = 2; i + 1 < poly.length; i += 2) dc.ctx.lineTo(poly[i]! * dc.scale, poly[i + 1]! * dc.scale);
          dc.ctx.closePath();
          dc.ctx.fill();
        },
      });
    }
    list.push({
      name: 'brush2',
      paint: (dc) => {
        const a = wave(100, 300, 1300, 6, 120);
        const b = wave(100, 650, 1300, 6, -80);
        const inkA = core.penInk(a, null, true) ?? undefined;
        const times = Array.from({ length: b.length / 2 }, (_, i) => i * (i > b.length / 2 - 30 ? 2 : 16));
        const inkB = core.penInk(b, times, true) ?? undefined;
        drawPage(dc, pageOf([o(ObjectType.STROKE, { points: a, size: 10, brush: 2, ink: inkA, color: 'blue' }), o(ObjectType.STROKE, { points: b, size: 14, brush: 2, ink: inkB, color: 'red' })]));
      },
    });
  }
  return list;
}

// Every font a case's context is set to, to check each has its face loaded.
const fontsSet = new Set<string>();
const fontProp = Object.getOwnPropertyDescriptor(CanvasRenderingContext2D.prototype, 'font')!;
const recording = new WeakSet<CanvasRenderingContext2D>();
function recordingFonts(ctx: CanvasRenderingContext2D): CanvasRenderingContext2D {
  if (recording.has(ctx)) return ctx;
  recording.add(ctx);
  Object.defineProperty(ctx, 'font', {
    get: () => fontProp.get!.call(ctx),
    set: (v: string) => {
      fontsSet.add(v);
      fontProp.set!.call(ctx, v);
    },
  });
  return ctx;
}

const faceName = (style: string, weight: string | number) => `${style === 'italic' ? 'italic ' : ''}${weight}`;

function faces(): { painted: string[]; declared: string[]; loaded: string[] } {
  const painted = new Set<string>();
  for (const f of fontsSet) {
    const m = /^(italic )?(\d+) [\d.]+px "?Nunito"?(,|$)/.exec(f);
    if (m) painted.add(faceName(m[1] ? 'italic' : 'normal', m[2]!));
  }
  const loaded = new Set<string>();
  document.fonts.forEach((f) => {
    if (f.family.replace(/"/g, '') === 'Nunito' && f.status === 'loaded') loaded.add(faceName(f.style, f.weight));
  });
  return { painted: [...painted].sort(), declared: PAINTED_FACES.map((f) => faceName(f.style, f.weight)).sort(), loaded: [...loaded].sort() };
}

function ctxOf(canvas: HTMLCanvasElement, scale = SCALE): DrawContext {
  return { ctx: recordingFonts(canvas.getContext('2d')!), scale, palette: INK_FALLBACK, chalkPalette: CHALK_INK_FALLBACK, images, math: null, font: '"Nunito", system-ui, sans-serif' };
}

// Pixels that look different on a white page. Rasterising inside a clip
// moves anti-aliasing a little; a highlight painted twice differs by far
// more, over its whole area.
function diffCount(a: HTMLCanvasElement, b: HTMLCanvasElement): number {
  const x = a.getContext('2d')!.getImageData(0, 0, a.width, a.height).data;
  const y = b.getContext('2d')!.getImageData(0, 0, b.width, b.height).data;
  const onWhite = (d: Uint8ClampedArray, i: number, k: number): number => d[i + k]! * (d[i + 3]! / 255) + 255 * (1 - d[i + 3]! / 255);
  let n = 0;
  for (let i = 0; i < x.length; i += 4) {
    let m = 0;
    for (let k = 0; k < 3; k++) m = Math.max(m, Math.abs(onWhite(x, i, k) - onWhite(y, i, k)));
    if (m > 40) n++;
  }
  return n;
}

function appendRegionSame(withRegion = true, withAppend = true): { same: boolean; differing: number; twice: number } {
  const base = [o(ObjectType.STROKE, { points: wave(100, 450, 1400, 20, 100), size: 10, color: 'blue' })];
  const hl = o(ObjectType.HIGHLIGHT, { points: [100, 450, 1500, 450], color: 'yellow' });
  const top = o(ObjectType.LINE, { points: [800, 200, 800, 700], size: 10, color: 'red' });
  const under = { ...o(ObjectType.HIGHLIGHT, { points: [400, 300, 1200, 600], color: 'green' }), zKey: 'a' };
  const once = document.createElement('canvas');
  once.width = W;
  once.height = H;
  // Software canvases: the same rasteriser for the whole page and the clipped region.
  once.getContext('2d', { willReadFrequently: true });
  drawPage(ctxOf(once), pageOf([...base, ...(withAppend ? [hl, top] : []), ...(withRegion ? [under] : [])]));
  // Static paint, then the highlight appended, the line appended, and an object under them by region.
  const step = document.createElement('canvas');
  step.width = W;
  step.height = H;
  step.getContext('2d', { willReadFrequently: true });
  const dc = ctxOf(step);
  const page = pageOf(base);
  drawPage(dc, page);
  const schedule = new PaintSchedule();
  if (withAppend) {
    for (const x of [hl, top]) {
      page.objects.set(x.id, x);
      schedule.note('append', x);
    }
  }
  if (withRegion) {
    page.objects.set(under.id, under);
    schedule.note('region', under);
  }
  for (const q of schedule.take(0, false, true).queued) {
    if (q.kind === 'append') drawObject(dc, q.object);
    else drawRegion(dc, page, bounds(q.object));
  }
  const differing = diffCount(once, step);
  // The check itself: the highlight painted a second time must show.
  drawObject(dc, hl);
  return { same: differing === 0, differing, twice: diffCount(once, step) };
}

function composeSame(): Record<'pan' | 'arrived' | 'zoom' | 'zoomOff' | 'settled' | 'ink', number> {
  const soft = (): HTMLCanvasElement => {
    const c = Object.assign(document.createElement('canvas'), { width: W, height: H });
    c.getContext('2d', { willReadFrequently: true });
    return c;
  };
  const page = pageOf([
    o(ObjectType.STROKE, { points: wave(100, 300, 1400, 20, 120), size: 10, color: 'blue' }),
    o(ObjectType.RECT, { points: [300, 500, 900, 800], size: 6, color: 'red' }),
    o(ObjectType.HIGHLIGHT, { points: [200, 650, 1400, 650], color: 'yellow' }),
  ]);
  const shown = soft();
  const layer = new StaticLayer(shown, soft);
  layer.resized();
  const paintAt = (view: { x: number; y: number; zoom: number }): StaticPaint => ({ context: (c) => ({ ...ctxOf(shown), ctx: c }), page, view, scale: SCALE, options: {} });
  const direct = (view: { x: number; y: number; zoom: number }): HTMLCanvasElement => {
    const c = soft();
    new StaticLayer(c, null).repaint({ ...paintAt(view), context: (x) => ({ ...ctxOf(c), ctx: x }) }, false);
    return c;
  };
  let ink = 0;
  const px = shown.getContext('2d')!;
  layer.repaint(paintAt({ x: 0, y: 0, zoom: 1 }), false);
  const inkData = px.getImageData(0, 0, W, H).data;
  for (let i = 3; i < inkData.length; i += 4) if (inkData[i]! > 128) ink++;
  // 100 board units at this scale are 30 whole pixels.
  const pan = { x: 100, y: -50, zoom: 1 };
  layer.compose(paintAt(pan));
  const panDiff = diffCount(shown, direct(pan));
  const late = o(ObjectType.STROKE, { points: wave(150, 120, 900, 15, 40), size: 8, color: 'green' });
  page.objects.set(late.id, late);
  layer.apply(paintAt(pan), [{ kind: 'append', object: late }]);
  const pan2 = { x: -200, y: 100, zoom: 1 };
  layer.compose(paintAt(pan2));
  const arrived = diffCount(shown, direct(pan2));
  const zoom = { x: 400, y: 200, zoom: 1.6 };
  layer.compose(paintAt(zoom));
  const zoomDiff = diffCount(shown, direct(zoom));
  const zoomOff = diffCount(shown, direct({ ...zoom, x: zoom.x + 10 }));
  layer.repaint(paintAt(zoom), true);
  const settled = diffCount(shown, direct(zoom));
  return { pan: panDiff, arrived, zoom: zoomDiff, zoomOff, settled, ink };
}

// A source of one loaded page whose images load on first request, from
// object URLs of PNGs made here; `stuck` keys never answer.
function exportSourceOf(page: PageState, files: Map<string, string>, stuck: ReadonlySet<string>): ExportSource {
  const images = new Map<string, HTMLImageElement | null>();
  return {
    getState: () => ({ viewPageId: 'p1' }),
    page: () => page,
    pageInfo: () => ({ load: 'ready' }),
    loadPage: async () => {},
    imageLookup: (key) => {
      if (!images.has(key) && !stuck.has(key)) {
        images.set(key, null);
        const img = new Image();
        img.onload = () => images.set(key, img);
        img.src = files.get(key) ?? '';
      }
      return images.get(key) ?? null;
    },
    isDisposed: () => false,
  };
}

const blobUrl = (b: Blob | null): Promise<string> =>
  new Promise((resolve) => {
    if (!b) return resolve('');
    const r = new FileReader();
    r.onload = () => resolve(String(r.result));
    r.readAsDataURL(b);
  });

// Pages exported through a source like the engine's, at the cases' size.
async function exports(): Promise<Record<string, string>> {
  const sourceOf = (page: PageState, lookup: ImageLookup): ExportSource => ({
    getState: () => ({ viewPageId: 'p1' }),
    page: () => page,
    pageInfo: () => ({ load: 'ready' }),
    loadPage: async () => {},
    imageLookup: lookup,
    isDisposed: () => false,
  });
  const size = { width: W, height: H };
  const ink = [o(ObjectType.STROKE, { points: wave(100, 450, 1400, 12, 120), size: 10, color: 'black' }), o(ObjectType.HIGHLIGHT, { points: [100, 300, 1500, 300], color: 'yellow' })];
  const chalk = pageOf(ink, 'chalk_green');
  const plain = pageOf([...ink, o(ObjectType.IMAGE, { points: [], box: { x: 900, y: 500, w: 400, h: 200 }, assetId: 'img-slow' })]);
  const cropped = pageOf(ink);
  cropped.bg = 'bg:p1';
  const tall = document.createElement('canvas');
  tall.width = 90;
  tall.height = 120;
  const tg = tall.getContext('2d')!;
  tg.fillStyle = '#9CC3FF';
  tg.fillRect(0, 0, 90, 120);
  const opts = { palette: () => INK_FALLBACK, chalkPalette: () => CHALK_INK_FALLBACK, math: null };
  const t0 = performance.now();
  const loading = await exportPng(sourceOf(plain, images), 'p1', size, 200, [{ x: 300, y: 600, name: 'Lan' }], opts);
  const waited = performance.now() - t0;
  return {
    'export-chalk': await blobUrl(await exportPng(sourceOf(chalk, images), 'p1', size, 0, [], opts)),
    'export-loading': await blobUrl(loading),
    'export-crop': await blobUrl(await exportPageCrop(sourceOf(cropped, (k) => (k === 'bg:p1' ? tall : null)), 'p1', 0, 240, opts)),
    waitedMs: String(Math.round(waited)),
  };
}

async function photoUrl(w: number, h: number, hue: number): Promise<string> {
  const c = Object.assign(document.createElement('canvas'), { width: w, height: h });
  const g = c.getContext('2d')!;
  const grad = g.createLinearGradient(0, 0, w, h);
  grad.addColorStop(0, `hsl(${hue} 70% 40%)`);
  grad.addColorStop(1, `hsl(${hue + 120} 70% 70%)`);
  g.fillStyle = grad;
  g.fillRect(0, 0, w, h);
  for (let i = 0; i < 400; i++) {
    g.fillStyle = `hsl(${(hue + i * 7) % 360} 60% 50% / 0.5)`;
    g.fillRect((i * 97) % w, (i * 53) % h, 40, 30);
  }
  const blob = await new Promise<Blob | null>((r) => c.toBlob(r, 'image/png'));
  return URL.createObjectURL(blob!);
}

function benchLive(): { ms: number; points: number; settled: number; tail: number } {
  const w = 1920;
  const scale = w / 1600;
  const live = Object.assign(document.createElement('canvas'), { width: w, height: 1080 });
  live.getContext('2d', { willReadFrequently: true });
  const ldc = { ...ctxOf(live, scale), live: true };
  const path = wave(50, 450, 1575, 1.5, 200);
  const core = inkCoreRuntime() ?? boardCoreRuntime();
  const fullInk = core?.penInk(path, null, false) ?? undefined;
  const lc = live.getContext('2d')!;
  const t0 = performance.now();
  let last: BProps | null = null;
  for (let f = 0; f < 400; f++) {
    const count = 1000 + (f % 50);
    last = { points: path.slice(0, 2 * count), ink: fullInk?.slice(0, count), size: 6, color: 'black', brush: fullInk ? 2 : undefined };
    lc.setTransform(1, 0, 0, 1, 0, 0);
    lc.clearRect(0, 0, w, 1080);
    drawObject(ldc, { id: 'live-prof', type: ObjectType.STROKE, props: last });
    lc.getImageData(0, 0, 1, 1);
  }
  const shape = last ? inkShapeOf(last) : null;
  return { ms: (performance.now() - t0) / 400, points: (shape?.points.length ?? 0) / 2, settled: shape?.settled ?? -1, tail: shape?.tail ?? -1 };
}

async function bench(): Promise<Record<string, { ours: number; ref?: number }>> {
  // Median of five batches, each an average per call.
  // Each call ends by reading one pixel back, which waits until the
  // canvas has really drawn what was asked (GPU canvases defer it).
  const time = (draw: () => void, reps: number, on: HTMLCanvasElement = stat): number => {
    const g = on.getContext('2d')!;
    const fn = (): void => {
      draw();
      g.getImageData(0, 0, 1, 1);
    };
    fn();
    const batches: number[] = [];
    for (let b = 0; b < 5; b++) {
      const t0 = performance.now();
      for (let i = 0; i < reps; i++) fn();
      batches.push((performance.now() - t0) / reps);
    }
    return batches.sort((x, y) => x - y)[2]!;
  };
  const w = 1920;
  const h = 1080;
  const scale = w / 1600;
  // Without a GPU the browser rasterises GPU canvases in software GL, slower
  // than its CPU rasteriser: the benchmark asks for the CPU canvas there.
  const cpu = new URLSearchParams(location.search).get('cpu') === '1';
  const mk = (): HTMLCanvasElement => {
    const c = Object.assign(document.createElement('canvas'), { width: w, height: h });
    if (cpu) c.getContext('2d', { willReadFrequently: true });
    return c;
  };
  const stat = mk();
  const sg = stat.getContext('2d')!;
  const dc = ctxOf(stat, scale);
  const objects: BObject[] = [];
  let seed = 7;
  const rnd = (): number => ((seed = (seed * 16807) % 2147483647) / 2147483647);
  for (let i = 0; i < 5000; i++) {
    const x = rnd() * 1500;
    const y = rnd() * 850;
    const pts: number[] = [];
    for (let j = 0; j < 20; j++) pts.push(x + j * 3, y + Math.sin(j / 3) * 8);
    objects.push(o(ObjectType.STROKE, { points: pts, size: 4, color: 'blue' }));
  }
  const page = pageOf(objects);
  // The settle repaint draws strokes painted before; the first paint builds their outlines.
  const settleCold = time(() => {
    clearPathCache();
    drawPage(dc, page);
  }, 2);
  const settle = time(() => drawPage(dc, page), 2);
  const prebuilt = objects.map((x) => {
    const p = new Path2D();
    penV1Path(p, x.props.points, 4, scale);
    return p;
  });
  const settleRef = time(() => {
    sg.clearRect(0, 0, w, h);
    sg.fillStyle = INK_FALLBACK.blue;
    for (const p of prebuilt) sg.fill(p);
  }, 2);
  // A new object each time: its outline is built, never found.
  const onePts = wave(200, 300, 300, 4, 30);
  const append = time(() => drawObject(dc, o(ObjectType.STROKE, { points: onePts.slice(), size: 4, color: 'red' })), 200);
  const onePath = new Path2D();
  penV1Path(onePath, onePts, 4, scale);
  const appendRef = time(() => {
    sg.fillStyle = INK_FALLBACK.red;
    sg.fill(onePath);
  }, 200);
  drawPage(dc, page);
  const dest = mk();
  const dg = dest.getContext('2d')!;
  let k = 0;
  const painter = (c: CanvasRenderingContext2D): void => drawPage({ ...dc, ctx: c }, page);
  // Zooming: the last sharp image was the fit page, the view is at 1.5.
  const zoomCache = new StaticCache(mk(), mk());
  zoomCache.capture(stat, { x: 0, y: 0, zoom: 1 });
  const composeZoom = time(() => {
    k++;
    zoomCache.compose(dest, { x: 100 + (k % 50), y: 50, zoom: 1.5 + (k % 7) * 0.01 }, scale, painter);
  }, 100, dest);
  const composeZoomRef = time(() => {
    k++;
    dg.setTransform(1.5, 0, 0, 1.5, -(100 + (k % 50)) * scale * 1.5, -50 * scale * 1.5);
    dg.drawImage(stat, 0, 0);
    dg.setTransform(1, 0, 0, 1, 0, 0);
  }, 100, dest);
  // Panning at zoom 1.5 after the view settled there: the snap is at the same zoom.
  const panCache = new StaticCache(mk(), mk());
  panCache.capture(stat, { x: 0, y: 0, zoom: 1 });
  const sharp = mk();
  const sharpDc = { ...ctxOf(sharp, scale) };
  sharpDc.ctx.setTransform(1.5, 0, 0, 1.5, -300 * scale * 1.5, -150 * scale * 1.5);
  drawPage(sharpDc, page, { area: { x: 300, y: 150, w: 1600 / 1.5, h: 900 / 1.5 } });
  panCache.capture(sharp, { x: 300, y: 150, zoom: 1.5 });
  const composePan = time(() => {
    k++;
    panCache.compose(dest, { x: 300 + (k % 40) * 0.7, y: 150 - (k % 30) * 0.4, zoom: 1.5 }, scale, painter);
  }, 100, dest);
  const composePanRef = time(() => {
    k++;
    dg.clearRect(0, 0, w, h);
    dg.drawImage(sharp, -Math.round((k % 40) * 0.7 * scale * 1.5), 0);
  }, 100, dest);
  const live = mk();
  const ldc = { ...ctxOf(live, scale), live: true };
  const path = wave(50, 450, 1575, 1.5, 200);
  const core = inkCoreRuntime() ?? boardCoreRuntime();
  const fullInk = core?.penInk(path, null, false) ?? undefined;
  const lc = live.getContext('2d')!;
  let grow = 0;
  // A live stroke of 1,000 points that gains a point each frame, as a pen does.
  const liveMs = time(() => {
    const count = 1000 + (grow++ % 50);
    const stroke = { id: 'live-bench', type: ObjectType.STROKE, groupId: '', zKey: 'z', props: { points: path.slice(0, 2 * count), ink: fullInk?.slice(0, count), size: 6, color: 'black', brush: fullInk ? 2 : undefined } };
    lc.setTransform(1, 0, 0, 1, 0, 0);
    lc.clearRect(0, 0, w, h);
    drawObject(ldc, stroke);
  }, 49, live);
  // The same stroke's shape, its outline already built: what filling it costs.
  const refProps = { points: path.slice(0, 2000), ink: fullInk?.slice(0, 1000), size: 6, color: 'black', brush: 2 as const };
  const refShape = fullInk ? inkShapeOf(refProps) : null;
  const liveRef = time(() => {
    lc.setTransform(1, 0, 0, 1, 0, 0);
    lc.clearRect(0, 0, w, h);
    if (!fillBrush2(lc, refShape, 6, scale, INK_FALLBACK.black)) {
      lc.beginPath();
      penV1Path(lc, refProps.points, 6, scale);
      lc.fill();
    }
  }, 49, live);
  stat.getContext('2d')!.getImageData(0, 0, 1, 1);
  // Export of a page with four photos and 1,000 strokes, a 3 s image wait
  // as the export button asks; then the same with one photo that never comes.
  const files = new Map<string, string>();
  for (let i = 0; i < 4; i++) files.set(`photo-${i}`, await photoUrl(1600, 1200, i * 80));
  const exportPage = pageOf([
    ...[0, 1, 2, 3].map((i) => o(ObjectType.IMAGE, { points: [], box: { x: 50 + i * 390, y: 80, w: 360, h: 270 }, assetId: `photo-${i}` })),
    ...objects.slice(0, 1000),
  ]);
  const exportOnce = async (stuck: ReadonlySet<string>): Promise<number> => {
    const t0 = performance.now();
    const blob = await exportPng(exportSourceOf(exportPage, files, stuck), 'p1', undefined, 3000);
    if (!blob) throw new Error('export answered none');
    return performance.now() - t0;
  };
  const exportMs = [await exportOnce(new Set()), await exportOnce(new Set()), await exportOnce(new Set())].sort((a, b) => a - b)[1]!;
  const exportStuckMs = await exportOnce(new Set(['photo-2']));
  for (const u of files.values()) URL.revokeObjectURL(u);
  return {
    appendMs: { ours: append, ref: appendRef },
    composePanMs: { ours: composePan, ref: composePanRef },
    composeZoomMs: { ours: composeZoom, ref: composeZoomRef },
    liveStroke1000Ms: { ours: liveMs, ref: liveRef },
    settle5000Ms: { ours: settle, ref: settleRef },
    settle5000FirstMs: { ours: settleCold, ref: settleRef },
    exportMs: { ours: exportMs },
    exportStuckMs: { ours: exportStuckMs },
  };
}

export function BoardRenderSection() {
  const host = useRef<HTMLDivElement>(null);
  const [names, setNames] = useState<string[]>([]);
  useEffect(() => {
    let gone = false;
    void (async () => {
      await ensureCoreRuntime().catch(() => null);
      const core = inkCoreRuntime() ?? boardCoreRuntime();
      if (core) setPenRuntime(() => core);
      await paintedFacesPending();
      missingImageTile('Ảnh không còn', INK_FALLBACK.gray);
      if (gone || !host.current) return;
      const list = cases(core);
      const canvases = new Map<string, HTMLCanvasElement>();
      for (const c of list) {
        const canvas = host.current.querySelector<HTMLCanvasElement>(`canvas[data-case="${c.name}"]`) ?? document.createElement('canvas');
        canvas.width = W;
        canvas.height = H;
        canvas.dataset.case = c.name;
        host.current.appendChild(canvas);
        const dc = ctxOf(canvas);
        c.paint(dc);
        paintWhiteBeneath(dc.ctx, W, H);
        canvases.set(c.name, canvas);
      }
      setNames(list.map((c) => c.name));
      window.boardRenderLab = {
        ready: true,
        core: !!core,
        cases: list.map((c) => c.name),
        png: (name) => canvases.get(name)?.toDataURL('image/png') ?? '',
        appendRegionSame,
        composeSame,
        bench,
        benchLive,
        exports,
        inkCasePng,
        inkBands: (pen) => ({
          bands: INK_PATHS.flatMap((c) => [1, 2].map((dpr) => measure(c, dpr, pen))),
          erased: INK_PATHS.flatMap((c) => [1, 2].map((dpr) => measureErase(c, dpr, pen))),
        }),
        faces,
      };
      host.current.dataset.ready = 'true';
    })();
    return () => {
      gone = true;
    };
  }, []);
  return (
    <div>
      <p>Reference cases of the 2D board renderer ({names.length}).</p>
      <div id="board-render-cases" ref={host} style={{ display: 'flex', flexWrap: 'wrap', gap: 8 }} />
    </div>
  );
}
