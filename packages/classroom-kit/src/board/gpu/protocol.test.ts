import { describe, expect, it } from 'vitest';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { KIND, gpuKindOf, mergePage, rgba8, type GpuObject, type GpuPage } from './protocol';
import { boardRenderFlag, gpuCapable, preferWebGpu, webKitEngine } from './switches';

const bytes = (v: number): number[] => [v & 255, (v >>> 8) & 255, (v >>> 16) & 255, v >>> 24];

describe('rgba8', () => {
  it.each([
    ['#ff000080', 1, [255, 0, 0, 128]],
    ['#f00', 1, [255, 0, 0, 255]],
    ['#0f08', 1, [0, 255, 0, 136]],
    ['#102030', 0.5, [16, 32, 48, 128]],
    ['rgb(1 2 3)', 1, [1, 2, 3, 255]],
    ['rgba(10, 20, 30, 0.5)', 1, [10, 20, 30, 128]],
    ['rgb(10 20 30 / 0.25)', 2, [10, 20, 30, 128]],
    ['hsl(0 100% 50%)', 1, [0, 0, 0, 255]],
    ['red', 1, [0, 0, 0, 255]],
    ['#12345', 1, [0, 0, 0, 255]],
    ['#ffffff', 3, [255, 255, 255, 255]],
  ])('%s × %s', (css, alpha, want) => {
    expect(bytes(rgba8(css, alpha))).toEqual(want);
  });
});

describe('mesh kinds', () => {
  it.each([
    [{ type: ObjectType.STROKE }, KIND.pen],
    [{ type: ObjectType.STROKE, ink: new Uint8Array(2) }, KIND.ink],
    [{ type: ObjectType.HIGHLIGHT }, KIND.highlight],
    [{ type: ObjectType.HIGHLIGHT, over: true }, KIND.highlightOver],
    [{ type: ObjectType.ARROW }, KIND.arrow],
    [{ type: ObjectType.POLYGON }, KIND.polygon],
    [{ type: ObjectType.TEXT }, undefined],
    [{ type: ObjectType.IMAGE }, undefined],
  ])('%o → %s', (o, k) => expect(gpuKindOf(o)).toBe(k));
});

const obj = (h: number): GpuObject => ({ h, type: ObjectType.STROKE, color: 0, css: '#000', size: 4, rot: 0 });
const diff = (p: Partial<GpuPage>): GpuPage => ({ reset: false, ups: [], dels: [], order: new Uint32Array(0), bg: null, ...p });

describe('page diffs merged before a flush', () => {
  it.each([
    ['a reset replaces everything', diff({ ups: [obj(1)], dels: [7] }), diff({ reset: true, ups: [obj(9)] }), { reset: true, ups: [9], dels: [] }],
    ['an update deleted later is dropped, deletions add up', diff({ ups: [obj(1), obj(2)], dels: [5] }), diff({ dels: [2, 6] }), { reset: false, ups: [1], dels: [5, 2, 6] }],
    ['a later update replaces the earlier one', diff({ ups: [obj(1)] }), diff({ ups: [obj(1)] }), { reset: false, ups: [1], dels: [] }],
    ['after a reset the deleted objects are just gone', diff({ reset: true, ups: [obj(1), obj(2)] }), diff({ dels: [2] }), { reset: true, ups: [1], dels: [] }],
  ])('%s', (_n, a, b, want) => {
    const m = mergePage(a, b);
    expect({ reset: m.reset, ups: m.ups.map((o) => o.h), dels: m.dels }).toEqual(want);
  });
});

const CHROME = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/140.0.0.0 Safari/537.36';
const WEBVIEW = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)';

describe('switches', () => {
  it.each([
    [CHROME, false, 'gpu', true],
    [WEBVIEW, true, 'gpu', false],
    [WEBVIEW + ' Chromium/1', false, 'gpu', true],
    [CHROME, false, 'gl', false],
    ['Mozilla/5.0 (X11; Linux x86_64; rv:140.0) Gecko/20100101 Firefox/140.0', false, 'gpu', true],
  ] as const)('%s: WebKit %s, %s asks WebGPU first %s', (ua, webkit, mode, first) => {
    expect(webKitEngine(ua)).toBe(webkit);
    expect(preferWebGpu(mode, ua)).toBe(first);
  });

  const store = (v: string | null) => {
    const m = new Map<string, string>(v === null ? [] : [['moravine.boardRender', v]]);
    return { getItem: (k: string) => m.get(k) ?? null, setItem: (k: string, x: string) => void m.set(k, x), m };
  };
  it.each([
    ['?boardRender=gl', null, 'gl', 'gl'],
    ['?boardRender=2d', 'gl', '2d', '2d'],
    ['?boardRender=webgpu', 'gl', 'gl', 'gl'],
    ['', null, 'gpu', undefined],
    ['', 'nonsense', 'gpu', 'nonsense'],
  ])('address %j with %j stored gives %s', (search, stored, want, kept) => {
    const s = store(stored);
    expect(boardRenderFlag({ search, storage: s })).toBe(want);
    expect(s.m.get('moravine.boardRender')).toBe(kept);
  });
  it('storage that throws gives gpu', () => {
    const bad = { getItem: () => { throw new Error('denied'); }, setItem: () => { throw new Error('denied'); } };
    expect(boardRenderFlag({ search: '?boardRender=2d', storage: bad })).toBe('gpu');
  });

  it('is capable only with a worker, OffscreenCanvas and canvas transfer', () => {
    const Canvas = function () {} as unknown as { prototype: Record<string, unknown> };
    Canvas.prototype.transferControlToOffscreen = () => null;
    const all = { Worker: function () {}, OffscreenCanvas: function () {}, HTMLCanvasElement: Canvas };
    expect(gpuCapable(all)).toBe(true);
    expect(gpuCapable({ ...all, OffscreenCanvas: undefined })).toBe(false);
    expect(gpuCapable({ ...all, Worker: undefined })).toBe(false);
    expect(gpuCapable({ ...all, HTMLCanvasElement: function () {} })).toBe(false);
  });
});
