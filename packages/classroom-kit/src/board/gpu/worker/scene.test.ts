import { describe, expect, it } from 'vitest';
import { ObjectType } from '../../../generated/moravine/collab/v1/op_pb';
import { KIND, RERASTER_BUDGET, type FromWorker, type GpuFrame, type GpuObject } from '../protocol';
import type { Raster } from './raster';
import { backgroundBox, WorkerScene, type SceneRenderer } from './scene';

function fakeRenderer(opts: { throwOnRender?: boolean } = {}) {
  const calls: { op: string; args: unknown[] }[] = [];
  const rec =
    (op: string, ret?: unknown) =>
    (...args: unknown[]) => {
      calls.push({ op, args });
      return ret;
    };
  const r: SceneRenderer = {
    backend: () => 'webgl2 msaa4',
    healthy: () => true,
    resize: rec('resize'),
    set_view: rec('set_view'),
    set_colors: rec('set_colors'),
    put: rec('put'),
    put_image: rec('put_image', true) as SceneRenderer['put_image'],
    image_rows: rec('image_rows'),
    remove: rec('remove'),
    clear: rec('clear'),
    set_order: rec('set_order'),
    set_skip: rec('set_skip'),
    set_xf: rec('set_xf'),
    begin_live: rec('begin_live'),
    put_live: rec('put_live'),
    end_live: rec('end_live'),
    render: () => {
      calls.push({ op: 'render', args: [] });
      if (opts.throwOnRender) throw new Error('boom');
      return true;
    },
    compact_idle: rec('compact_idle', false) as () => boolean,
    last_draws: () => 0,
  };
  return { r, calls, ops: (op: string) => calls.filter((c) => c.op === op) };
}

function scene(opts: { throwOnRender?: boolean } = {}) {
  const fr = fakeRenderer(opts);
  const posted: FromWorker[] = [];
  const fails: string[] = [];
  const timers: { ms: number; fn: () => void }[] = [];
  const raster = (k: number, w = 10, h = 10): Raster => ({ canvas: null as unknown as OffscreenCanvas, pw: Math.ceil(w * k), ph: Math.ceil(h * k), x: 0, y: 0, w, h, px: 0, py: 0 });
  const s = new WorkerScene(fr.r, {
    post: (m) => posted.push(m),
    setTimeout: (fn, ms) => timers.push({ ms, fn }),
    clearTimeout: () => {},
    now: () => 0,
    fail: (r) => fails.push(r),
    pixels: (ras) => new Uint8ClampedArray(ras.pw * ras.ph * 4),
    raster: { text: (_o, k) => raster(k), placeholder: (_b, _l, _c, k) => raster(k), image: (_b, _bm, k) => raster(k) },
  });
  return { s, ...fr, posted, fails, timers };
}

const tick = () => new Promise<void>((r) => queueMicrotask(r));
const obj = (h: number, type: ObjectType, extra: Partial<GpuObject> = {}): GpuObject => ({ h, type, color: 0xff000000, css: '#000', size: 4, rot: 0, pts: new Float32Array([0, 0, 10, 10]), ...extra });
const frame = (seq: number, f: Partial<GpuFrame> = {}): GpuFrame => ({ t: 'frame', seq, ...f });
const page = (ups: GpuObject[], reset = false, dels: number[] = []) => ({ reset, ups, dels, order: Uint32Array.from(ups.map((o) => o.h)), bg: null });

describe('the render worker scene', () => {
  it('applies the frames of one task in one draw, in a microtask, and answers the last number', async () => {
    const { s, posted, ops } = scene();
    s.frame(frame(1, { resize: { w: 1600, h: 900, scale: 1 }, page: page([obj(1, ObjectType.STROKE)], true) }));
    s.frame(frame(2, { view: { x: 0, y: 0, zoom: 2 } }));
    expect(ops('render')).toHaveLength(0);
    await tick();
    expect(ops('render')).toHaveLength(1);
    expect(posted).toEqual([{ t: 'drawn', seq: 2 }]);
  });

  it('puts meshes by kind and textures for text and images, asking once for a missing image', async () => {
    const { s, posted, ops } = scene();
    s.frame(frame(1, { resize: { w: 800, h: 450, scale: 0.5 }, page: page([obj(1, ObjectType.ARROW), obj(2, ObjectType.TEXT, { text: 'a' }), obj(3, ObjectType.IMAGE, { assetId: 'x', box: [0, 0, 10, 10] }), obj(4, ObjectType.IMAGE, { assetId: 'x', box: [20, 0, 10, 10] })], true) }));
    await tick();
    expect(ops('put').map((c) => [c.args[0], c.args[1]])).toEqual([[1, KIND.arrow]]);
    expect(ops('put_image').map((c) => c.args[0])).toEqual([2, 3, 4]);
    expect(posted.filter((m) => m.t === 'need')).toEqual([{ t: 'need', assetId: 'x' }]);
    s.frame(frame(2, { images: [{ assetId: 'x', bitmap: { width: 4, height: 4, close() {} } as unknown as ImageBitmap }] }));
    await tick();
    expect(ops('put_image').map((c) => c.args[0])).toEqual([2, 3, 4, 3, 4]);
  });

  it('redraws at most the budget of stale textures per draw and the rest a little later', async () => {
    const { s, ops, timers } = scene();
    const texts = Array.from({ length: RERASTER_BUDGET + 5 }, (_, i) => obj(i + 1, ObjectType.TEXT, { text: 't', pts: new Float32Array([100, 100]) }));
    s.frame(frame(1, { resize: { w: 1600, h: 900, scale: 1 }, page: page(texts, true) }));
    await tick();
    const before = ops('put_image').length;
    s.frame(frame(2, { view: { x: 0, y: 0, zoom: 2 } }));
    await tick();
    expect(ops('put_image').length - before).toBe(RERASTER_BUDGET);
    const later = timers.find((t) => t.ms === 16)!;
    later.fn();
    await tick();
    expect(ops('put_image').length - before).toBe(RERASTER_BUDGET + 5);
  });

  it('draws every texture again, in a draw of its own, when faces arrive late', async () => {
    const { s, ops } = scene();
    s.frame(frame(1, { resize: { w: 1600, h: 900, scale: 1 }, page: page([obj(1, ObjectType.TEXT, { text: 'a', pts: new Float32Array([100, 100]) }), obj(2, ObjectType.STROKE), obj(3, ObjectType.TEXT, { text: 'b', pts: new Float32Array([200, 100]) })], true) }));
    await tick();
    expect(ops('put_image').map((c) => c.args[0])).toEqual([1, 3]);
    s.restyle();
    await tick();
    expect(ops('put_image').map((c) => c.args[0])).toEqual([1, 3, 1, 3]);
    expect(ops('render')).toHaveLength(2);
  });

  it('fails with the render error', async () => {
    const { s, fails, posted } = scene({ throwOnRender: true });
    s.frame(frame(1, { view: { x: 0, y: 0, zoom: 1 } }));
    await tick();
    expect(fails).toEqual(['render: Error: boom']);
    expect(posted).toEqual([]);
  });

  it('shows the surface, not a loading frame, while a ruled picture comes; a picture of another width replaces it', async () => {
    const { s, posted, ops } = scene();
    const bitmap = (w: number) => ({ width: w, height: (w * 9) / 16, closed: false, close() { this.closed = true; } });
    const withBg = (bg: string) => ({ ...page([]), bg });
    s.frame(frame(1, { resize: { w: 800, h: 450, scale: 0.5 }, page: { ...withBg('ruled:lines@800'), reset: true } }));
    await tick();
    expect(posted.filter((m) => m.t === 'need')).toEqual([{ t: 'need', assetId: 'ruled:lines@800' }]);
    expect(ops('put_image')).toEqual([]);
    const small = bitmap(800);
    s.frame(frame(2, { images: [{ assetId: 'ruled:lines@800', bitmap: small as unknown as ImageBitmap }] }));
    await tick();
    expect(ops('put_image').map((c) => c.args[0])).toEqual([0]);
    s.frame(frame(3, { resize: { w: 1600, h: 900, scale: 1 }, page: withBg('ruled:lines@1600') }));
    await tick();
    expect(small.closed).toBe(true);
    expect(posted.filter((m) => m.t === 'drop')).toEqual([{ t: 'drop', assetIds: ['ruled:lines@800'] }]);
    // Until the wider picture comes, nothing stands in for it.
    expect(ops('put_image')).toHaveLength(1);
  });

  it.each([
    ['ruled:lines:1600', 1600, 2000, [0, 0, 1600, 2000]],
    ['asset', 800, 900, [400, 0, 800, 900]],
    ['asset', 3200, 900, [0, 225, 1600, 450]],
  ])('places the background %s of %s × %s at %j', (key, w, h, want) => {
    expect(backgroundBox(key, w, h)).toEqual(want);
  });
});
