// A plain page for the GPU board renderer: each case is painted by the 2D
// renderer of reference and by the GPU renderer on canvases of one size,
// and the two are compared with a tolerance for anti-aliasing.
import { ObjectType } from '../../../packages/classroom-kit/src/generated/moravine/collab/v1/op_pb';
import { defaultPageColors, drawGrid, paintBackground } from '../../../packages/classroom-kit/src/board/render/background';
import { CHALK_INK_FALLBACK, INK_FALLBACK } from '../../../packages/classroom-kit/src/board/render/colors';
import { backdropImage, gpuBackdrop } from '../../../packages/classroom-kit/src/board/gpu/backdrop';
import { BAND_BYTES } from '../../../packages/classroom-kit/src/board/gpu/protocol';
import { backgroundBox } from '../../../packages/classroom-kit/src/board/gpu/worker/scene';
import { drawObjects, type Drawable } from '../../../packages/classroom-kit/src/board/render/objects';
import { init, Renderer } from '../../../packages/board-render/js/renderer.js';
import { bench } from './bench';
import { ensureCoreRuntime } from '../../../packages/classroom-kit/src/board/core/load';
import { CASES, type GpuCase } from './cases';

const W = 480;
const H = 300;
const BG = '#ffffff';
const GRID = '#9c9ab0';

const KIND: Partial<Record<ObjectType, number>> = {
  [ObjectType.STROKE]: 0,
  [ObjectType.HIGHLIGHT]: 1,
  [ObjectType.LINE]: 2,
  [ObjectType.ARROW]: 3,
  [ObjectType.RECT]: 4,
  [ObjectType.ELLIPSE]: 5,
  [ObjectType.POLYGON]: 6,
};

/** #rrggbb and an alpha as RGBA8, red in the low byte. */
function rgba8(hex: string, alpha = 1): number {
  const n = parseInt(hex.slice(1), 16);
  const a = Math.round(Math.min(1, Math.max(0, alpha)) * 255);
  return (((a << 24) | ((n & 0xff) << 16) | (n & 0xff00) | ((n >> 16) & 0xff)) >>> 0);
}

function colourOf(o: Drawable): string {
  return (INK_FALLBACK as Record<string, string>)[o.props.color ?? 'black'] ?? INK_FALLBACK.black;
}

function record(o: Drawable, scale: number): Float32Array {
  const p = o.props;
  const b = p.box ?? { x: 0, y: 0, w: 0, h: 0 };
  const rot = p.rotation ? (p.rotation * Math.PI) / 18000 : 0;
  return new Float32Array([p.size ?? 4, b.x, b.y, b.w, b.h, rot, b.x + b.w / 2, b.y + b.h / 2, scale, p.dashed ? 1 : 0]);
}

/** A texture case's pixels: a soft-edged gradient, straight alpha. */
function imagePixels(w: number, h: number): Uint8ClampedArray<ArrayBuffer> {
  const px = new Uint8ClampedArray(w * h * 4);
  for (let y = 0; y < h; y++)
    for (let x = 0; x < w; x++) {
      const i = 4 * (y * w + x);
      px[i] = (x * 255) / w;
      px[i + 1] = (y * 255) / h;
      px[i + 2] = 160;
      px[i + 3] = x < w / 2 ? 255 : 120;
    }
  return px;
}

function paint2d(c: GpuCase): ImageData {
  const canvas = document.createElement('canvas');
  canvas.width = W;
  canvas.height = H;
  const ctx = canvas.getContext('2d')!;
  ctx.fillStyle = BG;
  ctx.fillRect(0, 0, W, H);
  const k = c.zoom * c.scale;
  ctx.save();
  ctx.translate(-c.x * k, -c.y * k);
  const dc = { ctx, scale: k, palette: INK_FALLBACK, images: () => null };
  if (c.background) paintBackground(dc, c.background, defaultPageColors(), null, false);
  if (c.grid) drawGrid(ctx, k, GRID);
  const dragged = new Set(c.drag?.indices ?? []);
  drawObjects(dc, c.objects.filter((_, i) => !dragged.has(i)));
  if (c.drag) {
    // The matrix maps board to board: in canvas units its offset scales by k.
    const [a, b, cc, d, e, f] = c.drag.m;
    ctx.save();
    ctx.transform(a, b, cc, d, e * k, f * k);
    drawObjects(dc, c.objects.filter((_, i) => dragged.has(i)));
    ctx.restore();
  }
  if (c.live) {
    ctx.globalAlpha = c.live.alpha;
    drawObjects({ ...dc, live: true }, c.live.objects);
    ctx.globalAlpha = 1;
  }
  if (c.image) {
    const { w, h, box, rot } = c.image;
    const img = document.createElement('canvas');
    img.width = w;
    img.height = h;
    img.getContext('2d')!.putImageData(new ImageData(imagePixels(w, h), w, h), 0, 0);
    ctx.imageSmoothingEnabled = true;
    ctx.translate((box.x + box.w / 2) * k, (box.y + box.h / 2) * k);
    ctx.rotate(rot);
    ctx.translate(-(box.x + box.w / 2) * k, -(box.y + box.h / 2) * k);
    ctx.drawImage(img, box.x * k, box.y * k, box.w * k, box.h * k);
  }
  ctx.restore();
  return ctx.getImageData(0, 0, W, H);
}

let renderer: Renderer | null = null;
let canvas: HTMLCanvasElement | null = null;

async function gpu(): Promise<Renderer> {
  if (renderer) return renderer;
  canvas = document.createElement('canvas');
  canvas.width = W;
  canvas.height = H;
  document.body.append(canvas);
  renderer = await Renderer.create(canvas, true, true);
  renderer.resize(W, H);
  return renderer;
}

function put(r: Renderer, objects: readonly Drawable[], first: number, scale: number): number[] {
  const hs: number[] = [];
  objects.forEach((o, i) => {
    const kind = KIND[o.type];
    if (kind === undefined) return;
    const h = first + i;
    const ink = o.props.brush === 2 && o.props.ink ? o.props.ink : null;
    r.put(h, ink ? 8 : kind, rgba8(colourOf(o)), record(o, scale), new Float32Array(o.props.points), ink);
    hs.push(h);
  });
  return hs;
}

function readGpu(r: Renderer): ImageData {
  const gl = r.gl as WebGL2RenderingContext;
  const px = new Uint8Array(W * H * 4);
  gl.readPixels(0, 0, W, H, gl.RGBA, gl.UNSIGNED_BYTE, px);
  const out = new Uint8ClampedArray(W * H * 4);
  for (let y = 0; y < H; y++) out.set(px.subarray((H - 1 - y) * W * 4, (H - y) * W * 4), y * W * 4);
  return new ImageData(out, W, H);
}

async function paintGpu(c: GpuCase): Promise<{ img: ImageData; drawn: boolean; again: boolean; draws: number }> {
  const r = await gpu();
  r.clear();
  // A page background as the board's page side and worker hand it on: the surface colour and the pattern's picture.
  const backdrop = c.background ? gpuBackdrop(c.background, c.scale) : null;
  r.set_colors(rgba8(backdrop?.surface ?? BG), rgba8(GRID), !!c.grid);
  r.set_view(c.x, c.y, c.zoom, c.scale, Math.max(0.8, 1.6 * c.scale) * c.zoom);
  const hs = put(r, c.objects, 1, c.scale);
  if (backdrop?.key) {
    const pic = backdropImage(backdrop.key, CHALK_INK_FALLBACK)!;
    const px = pic.getContext('2d')!.getImageData(0, 0, pic.width, pic.height).data;
    const [x, y, w, h] = backgroundBox(backdrop.key, pic.width, pic.height);
    r.put_image(0, pic.width, pic.height, x, y, w, h, 0, x + w / 2, y + h / 2);
    const rows = Math.max(1, Math.floor(BAND_BYTES / (4 * pic.width)));
    for (let at = 0; at < pic.height; at += rows) r.image_rows(0, at, new Uint8Array(px.buffer, at * pic.width * 4, Math.min(rows, pic.height - at) * pic.width * 4));
    hs.unshift(0);
  }
  if (c.image) {
    const { w, h, box, rot } = c.image;
    const px = imagePixels(w, h);
    r.put_image(500, w, h, box.x, box.y, box.w, box.h, rot, box.x + box.w / 2, box.y + box.h / 2);
    // Two bands, as the worker sends large images.
    const half = Math.floor(h / 2);
    r.image_rows(500, 0, new Uint8Array(px.buffer, 0, half * w * 4));
    r.image_rows(500, half, new Uint8Array(px.buffer, half * w * 4));
    hs.push(500);
  }
  r.set_order(new Uint32Array(hs));
  const dragged = (c.drag?.indices ?? []).map((i) => 1 + i);
  r.set_skip(new Uint32Array(dragged));
  r.set_xf(new Float32Array(c.drag?.m ?? [1, 0, 0, 1, 0, 0]), new Uint32Array(dragged));
  r.begin_live();
  if (c.live) {
    c.live.objects.forEach((o, i) => {
      const kind = KIND[o.type];
      if (kind !== undefined) r.put_live(1000 + i, kind, rgba8(colourOf(o)), c.live!.alpha, record(o, c.scale), new Float32Array(o.props.points), null);
    });
  }
  r.end_live();
  const drawn = r.render();
  const img = readGpu(r);
  return { img, drawn, again: r.render(), draws: r.last_draws() };
}

/**
 * Pixels that differ by more than `tol` in some channel from the reference
 * pixel and from each of its eight neighbours: an edge moved by a pixel is
 * anti-aliasing, a missing or extra shape is not.
 */
function differing(a: ImageData, b: ImageData, tol: number): number {
  let bad = 0;
  const near = (i: number, j: number): boolean =>
    Math.abs(a.data[i]! - b.data[j]!) <= tol && Math.abs(a.data[i + 1]! - b.data[j + 1]!) <= tol && Math.abs(a.data[i + 2]! - b.data[j + 2]!) <= tol;
  for (let y = 0; y < H; y++)
    for (let x = 0; x < W; x++) {
      const i = 4 * (y * W + x);
      let ok = false;
      for (let dy = -1; dy <= 1 && !ok; dy++)
        for (let dx = -1; dx <= 1 && !ok; dx++) {
          const xx = x + dx;
          const yy = y + dy;
          if (xx >= 0 && yy >= 0 && xx < W && yy < H) ok = near(i, 4 * (yy * W + xx));
        }
      if (!ok) bad++;
    }
  return bad;
}

/** Pixels of the reference that are not the plain background: the case really draws something. */
function inked(a: ImageData): number {
  let n = 0;
  for (let i = 0; i < a.data.length; i += 4) if (a.data[i]! < 240 || a.data[i + 1]! < 240 || a.data[i + 2]! < 240) n++;
  return n;
}

async function compare(name: string) {
  const c = CASES.find((k) => k.name === name)!;
  const tol = c.tol ?? 64;
  const ref = paint2d(c);
  const { img, drawn, again, draws } = await paintGpu(c);
  // The largest channel difference at the probes.
  let probe = 0;
  for (const [x, y] of c.probes ?? []) {
    const i = 4 * (y * W + x);
    for (let ch = 0; ch < 3; ch++) probe = Math.max(probe, Math.abs(ref.data[i + ch]! - img.data[i + ch]!));
  }
  return { differing: differing(ref, img, tol), inked: inked(ref), gpuInked: inked(img), pixels: W * H, drawn, again, draws, probe };
}

function dataUrl(img: ImageData): string {
  const c = document.createElement('canvas');
  c.width = img.width;
  c.height = img.height;
  c.getContext('2d')!.putImageData(img, 0, 0);
  return c.toDataURL('image/png');
}

/** Both paintings of a case as PNG data URLs, to look at when they differ. */
async function pictures(name: string) {
  const c = CASES.find((k) => k.name === name)!;
  return { ref: dataUrl(paint2d(c)), gpu: dataUrl((await paintGpu(c)).img) };
}

/**
 * More live strokes than one window of per-draw entries holds: dots in a
 * grid, each with its own opacity; the colour read back at a dot shows
 * which entry it was drawn with.
 */
async function manyLive(count: number) {
  const r = await gpu();
  r.clear();
  r.set_colors(rgba8('#ffffff'), 0, false);
  r.set_view(0, 0, 1, 1, 1);
  r.set_order(new Uint32Array(0));
  r.begin_live();
  const at = (i: number) => [4 + 6 * (i % 80), 4 + 6 * Math.floor(i / 80)];
  const alpha = (i: number) => 0.2 + 0.6 * ((i * 37) % 100) / 100;
  for (let i = 0; i < count; i++) {
    const [x, y] = at(i);
    r.put_live(2000 + i, 2, rgba8('#000000'), alpha(i), new Float32Array([4, 0, 0, 0, 0, 0, 0, 0, 1, 0]), new Float32Array([x!, y!, x!, y!]), null);
  }
  r.end_live();
  r.render();
  const img = readGpu(r);
  let worst = 0;
  for (let i = 0; i < count; i++) {
    const [x, y] = at(i);
    const want = 255 * (1 - alpha(i));
    worst = Math.max(worst, Math.abs(img.data[4 * (y! * W + x!)]! - want));
  }
  return { worst, windowEntries: (r as unknown as { res: { windowEntries: number } }).res.windowEntries };
}

/** Static passes drawn for a page, then for frames where only the live stroke or the drag preview changes. */
async function liveOnly() {
  const r = await gpu();
  const c = CASES.find((k) => k.name === 'pen strokes')!;
  await paintGpu(c);
  const before = { ...r.passes };
  const rec = new Float32Array([6, 0, 0, 0, 0, 0, 0, 0, 1, 0]);
  for (let i = 2; i < 12; i++) {
    r.begin_live();
    r.put_live(900, 0, rgba8('#BC2E29'), 1, rec, new Float32Array([20, 20, 20 + 10 * i, 30]), null);
    r.end_live();
    r.set_xf(new Float32Array([1, 0, 0, 1, i, 0]), new Uint32Array([1]));
    r.render();
  }
  const live = { ...r.passes };
  r.set_view(1, 0, 1, 1, 1.6);
  r.render();
  return { before, live, moved: { ...r.passes } };
}

async function loseContext() {
  const r = await gpu();
  const before = { healthy: r.healthy(), drawn: r.render() };
  const lose = (r.gl as WebGL2RenderingContext).getExtension('WEBGL_lose_context');
  lose?.loseContext();
  let error = '';
  try {
    r.put(1, 0, 0xff000000, new Float32Array([4, 0, 0, 0, 0, 0, 0, 0, 1, 0]), new Float32Array([10, 10, 50, 50]), null);
    r.render();
  } catch (e) {
    error = (e as Error).message;
  }
  return { before, extension: !!lose, healthy: r.healthy(), error };
}

declare global {
  interface Window {
    gpuLab: unknown;
  }
}

const wasmUrl = new URL('./board_render.wasm', location.href).href;
Promise.all([init(wasmUrl), ensureCoreRuntime()]).then(
  ([, core]) => {
    if (!core) throw new Error('no board core');
    window.gpuLab = { cases: CASES.map((c) => c.name), compare, pictures, manyLive, liveOnly, loseContext, bench, abi: () => Renderer.abi(), backend: async () => (await gpu()).backend() };
    document.body.dataset.ready = 'true';
  },
  (e: unknown) => {
    document.body.dataset.ready = `failed: ${e}`;
  },
);
