// The GPU renderer's costs on a 1600 × 900 canvas beside the 2D renderer's
// on the same page: a static rebuild of the whole page, and a frame with
// only a live stroke changing (the 2D board copies its cached static layer
// and paints the live stroke; the GPU board blits and draws the live mesh).
import { ObjectType } from '../../../packages/classroom-kit/src/generated/moravine/collab/v1/op_pb';
import { INK_FALLBACK } from '../../../packages/classroom-kit/src/board/render/colors';
import { drawObjects, type Drawable } from '../../../packages/classroom-kit/src/board/render/objects';
import { exportsOf } from '../../../packages/board-render/js/module.js';
import { Renderer } from '../../../packages/board-render/js/renderer.js';

const W = 1600;
const H = 900;
const RECORD = new Float32Array([4, 0, 0, 0, 0, 0, 0, 0, 1, 0]);
const BLACK = 0xff39191c;

function strokePoints(i: number, n = 60): number[] {
  // A fixed pseudo-random spread, the same on every run.
  const x0 = 20 + ((i * 7919) % 1400);
  const y0 = 20 + ((i * 104729) % 840);
  const p: number[] = [];
  for (let k = 0; k < n; k++) p.push(x0 + 2 * k, y0 + 12 * Math.sin((k + i) / 7));
  return p;
}

const stroke = (i: number): Drawable => ({ type: ObjectType.STROKE, props: { points: strokePoints(i), size: 4, color: 'black' } as Drawable['props'] });

function liveStroke(n: number): number[] {
  const p: number[] = [];
  for (let k = 0; k < n; k++) p.push(200 + k * 1.5, 450 + 80 * Math.sin(k / 20));
  return p;
}

const median = (xs: number[]): number => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]!;

function time(frames: number, fn: (i: number) => void): number {
  const out: number[] = [];
  for (let i = 0; i < frames; i++) {
    const t0 = performance.now();
    fn(i);
    out.push(performance.now() - t0);
  }
  return median(out);
}

export async function bench(strokes: number) {
  const canvas = document.createElement('canvas');
  canvas.width = W;
  canvas.height = H;
  const r = await Renderer.create(canvas, false, true);
  r.resize(W, H);
  r.set_colors(0xffffffff, 0xffb09a9c, true);
  r.set_view(0, 0, 1, 1, 1.6);
  const px = new Uint8Array(4);
  const gl = r.gl as WebGL2RenderingContext;
  const sync = () => gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, px);
  const page = Array.from({ length: strokes }, (_, i) => stroke(i));
  const order = new Uint32Array(strokes);
  const putAll = () => {
    r.clear();
    page.forEach((o, i) => r.put(i + 1, 0, BLACK, RECORD, new Float32Array(o.props.points), null));
    order.forEach((_, i) => (order[i] = i + 1));
    r.set_order(order);
  };
  // The first put builds every mesh; later rebuilds hit the cache.
  const t0 = performance.now();
  putAll();
  r.render();
  sync();
  const gpuFirst = performance.now() - t0;
  const gpuStatic = time(5, (i) => {
    r.set_view(i % 2, 0, 1, 1, 1.6);
    r.render();
    sync();
  });
  const draws = r.last_draws();
  const live = liveStroke(400);
  const gpuLive = time(30, (i) => {
    r.begin_live();
    r.put_live(77, 0, BLACK, 1, RECORD, new Float32Array(live.slice(0, 2 * (200 + 5 * i))), null);
    r.end_live();
    r.render();
    sync();
  });
  const memory = exportsOf().memory.buffer.byteLength;
  const heapPeak = Renderer.heap_peak();
  r.free();

  const c2d = document.createElement('canvas');
  c2d.width = W;
  c2d.height = H;
  const ctx = c2d.getContext('2d')!;
  const dc = { ctx, scale: 1, palette: INK_FALLBACK, images: () => null };
  const c2dStatic = time(5, () => {
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, W, H);
    drawObjects(dc, page);
    ctx.getImageData(0, 0, 1, 1);
  });
  const cache = document.createElement('canvas');
  cache.width = W;
  cache.height = H;
  cache.getContext('2d')!.drawImage(c2d, 0, 0);
  const c2dLive = time(30, (i) => {
    ctx.drawImage(cache, 0, 0);
    drawObjects({ ...dc, live: true }, [{ type: ObjectType.STROKE, props: { points: live.slice(0, 2 * (200 + 5 * i)), size: 4, color: 'black' } as Drawable['props'] }]);
    ctx.getImageData(0, 0, 1, 1);
  });
  return { strokes, draws, gpuFirst, gpuStatic, gpuLive, c2dStatic, c2dLive, memoryMb: memory / 2 ** 20, heapPeakMb: heapPeak / 2 ** 20 };
}
