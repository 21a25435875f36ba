// The TypeScript bridge over the real board_core.wasm.

import { beforeAll, describe, expect, it } from 'vitest';
import { BoardCore, CoreRuntime, InkConditioner, OP, liveBoardCores, type CoreFrame } from './bridge';
import { coreBytes, coreModule } from './test-module';
import { Reader, Writer } from './wire';

let module: WebAssembly.Module;
beforeAll(() => {
  coreBytes();
  module = coreModule();
}, 120_000);

const runtime = (): CoreRuntime => {
  const rt = CoreRuntime.fromModule(module);
  if (!rt) throw new Error('the real module was refused');
  return rt;
};

const STYLE = { kind: 1, color: 'ink', size: 4, brush: 2 };
const IDENT = { a: 1e6, b: 0, c: 0, d: 1e6, e: 0, f: 0, rot: 0, scale: 1e6 };
const FRAME: CoreFrame = {
  strokeId: 's9',
  pageId: 'p1',
  uid: 'u2',
  style: STYLE,
  frame: 0,
  points: [10, 20, 30, 40],
  tMs: [0, 16],
  sentMs: 1.7e12,
  prevTail: [],
  pressure: [],
  end: false,
};

describe('every op answers through its BoardCore method', () => {
  const rt = (): CoreRuntime => runtime();
  const core = new Map<string, BoardCore>();
  const c = (): BoardCore => core.get('c') ?? (core.set('c', new BoardCore(rt())), core.get('c')!);

  it.each<[string, (b: BoardCore) => unknown]>([
    ['ownBegin', (b) => b.ownBegin('s1', 'p1', STYLE, 1, 2, 0, 1.7e12)],
    ['ownPoint', (b) => b.ownPoint(5, 5, 8)],
    ['ownTick', (b) => b.ownTick(30, 1.7e12)],
    ['ownPush', (b) => b.ownPush([6, 6, 40])],
    ['ownEnd', (b) => b.ownEnd(50, 1.7e12)],
    ['ownCancel', (b) => b.ownCancel()],
    ['recv', (b) => b.recv(FRAME, 60, 1.7e12)],
    ['commit', (b) => b.commit('s9', 70)],
    ['cancel', (b) => b.cancel('s9', 70)],
    ['revoke', (b) => b.revoke('u2', 70)],
    ['clearPage', (b) => b.clearPage('p1')],
    ['clearAll', (b) => b.clearAll()],
    ['setViewPage', (b) => b.setViewPage('p1')],
    ['rtt', (b) => b.rtt(80, 120)],
    ['tick', (b) => b.tick(90)],
    ['stats', (b) => b.stats(90)],
    ['setPerm', (b) => b.setPerm({ mode: 1, writers: ['u1'], teachers: ['t1'] }, 90)],
    ['bucket', (b) => b.bucket(90, 3)],
    ['text', (b) => b.text('sync.saving')],
    ['viewRole', (b) => b.viewRole('controller')],
    // A controller adopts the first view of a new sender: the class view changes.
    ['viewRemote', (b) => b.viewRemote({ x: 100, y: 50, zoom: 1500 }, 'u2', 1.7e12, true) === true],
    ['viewLock', (b) => b.viewLock(true)],
    ['viewInput', (b) => b.viewInput({ kind: 'pinch', start: { x: 0, y: 0, zoom: 1 }, a0: [0.4, 0.5], b0: [0.6, 0.5], a1: [0.3, 0.5], b1: [0.7, 0.5] }, 100)],
    ['viewGestureEnd', (b) => b.viewGestureEnd()],
    ['viewBack', (b) => b.viewBack()],
    ['viewPage', (b) => b.viewPage({ x: 1000, y: 500, zoom: 2000 })],
    ['viewHold', (b) => b.viewHold(false)],
    ['viewResend', (b) => b.viewResend()],
    ['viewTick', (b) => b.viewTick(110)],
    ['xfHit', (b) => b.xfHit({ frame: { cx: 100, cy: 100, w: 50, h: 40, rot: 0 }, x: 100, y: 100, tol: 6, rotGap: 20, corners: true, edges: true, rotate: true }) === 'move'],
    [
      'xfBegin',
      (b) => b.xfBegin({ handle: 'move', frame: { cx: 100, cy: 100, w: 50, h: 40, rot: 0 }, x: 100, y: 100, freeCorners: false, snapXs: [], snapYs: [], snapTol: 5, minSize: 4 }),
    ],
    ['xfUpdate', (b) => b.xfUpdate(110, 105, false, false)],
    ['xfEnd', (b) => b.xfEnd()],
    ['xfApplyPoints', (b) => b.xfApplyPoints(IDENT, [1, 2])],
    ['xfApplyRect', (b) => b.xfApplyRect(IDENT, { x: 0, y: 0, w: 10, h: 10 })],
    ['xfApplyRotation', (b) => b.xfApplyRotation(IDENT, 100)],
    ['xfApplyFont', (b) => b.xfApplyFont(IDENT, 24)],
    ['xfInverse', (b) => b.xfInverse(IDENT)],
  ])('%s', (_name, run) => {
    const out = run(c());
    expect(out).toBeTruthy();
  });

  it('the view after a page view and the gesture reply read back in full', () => {
    const b = new BoardCore(runtime());
    expect(b.viewPage({ x: 1000, y: 500, zoom: 2000 })).toBe(true);
    expect(b.viewTick(0)?.display).toEqual({ x: 100, y: 50, zoom: 2 });
    b.xfBegin({ handle: 'move', frame: { cx: 100, cy: 100, w: 50, h: 40, rot: 0 }, x: 100, y: 100, freeCorners: false, snapXs: [], snapYs: [], snapTol: 5, minSize: 4 });
    const u = b.xfUpdate(112.5, 95, false, false)!;
    expect(u.frame).toEqual({ cx: 112.5, cy: 95, w: 50, h: 40, rot: 0 });
    expect(u.int).toEqual({ ...IDENT, e: 125, f: -50 });
    b.dispose();
  });

  it('the ink conditioner and the pen ops answer', () => {
    const r = runtime();
    const ic = new InkConditioner(r);
    expect(ic.begin(0.5, 0.5, 0, 0, 0, 3)).toBe(true);
    // Samples wait for their fixing delay; until then they are the tail.
    const pushed = ic.push([1, 0, 8, 2, 0, 16], 16)!;
    expect(pushed.fixed).toEqual(new Float32Array([]));
    expect(pushed.tail).toEqual(new Float32Array([1, 0, 2, 0]));
    expect(pushed.wake).toBeGreaterThanOrEqual(0);
    expect(ic.tick(61)?.fixed).toEqual(new Float32Array([1, 0, 2, 0]));
    expect(ic.tick(62)?.wake).toBeLessThan(0);
    const end = ic.end(30, 0.18)!;
    expect(end.settled.length).toBe(6);
    expect(end.latN).toHaveLength(3);
    expect(ic.tick(40)).toBeUndefined();
    expect(r.penInk([0, 0, 5, 0], null, false)).toEqual(new Uint8Array([133, 130]));
    expect(r.inkForPiece([0, 0, 5, 0], new Uint8Array([133, 130]), [5, 0])).toEqual(new Uint8Array([130]));
    const shape = r.inkShape([0, 0, 5, 0], new Uint8Array(0))!;
    expect(shape.body.length).toBe(shape.points.length / 2);
    expect(shape.body.every((v) => v === 1)).toBe(true);
    expect(r.sampleHash()).toMatch(/^[0-9a-f]{16}$/);
  });
});

describe('CoreRuntime over the real module', () => {
  it('imports nothing and exports exactly the contract', () => {
    expect(WebAssembly.Module.imports(module)).toEqual([]);
    const names = WebAssembly.Module.exports(module).map((e) => e.name).sort();
    expect(names).toEqual(['_initialize', 'bc_alloc', 'bc_call', 'bc_core_drop', 'bc_core_new', 'bc_free', 'bc_outline', 'bc_out_ptr', 'memory'].sort());
    expect(coreBytes().length).toBeLessThan(150 * 1024);
  });

  it('bc_alloc hands out 8-byte aligned buffers and traps rather than return 0', () => {
    const ex = new WebAssembly.Instance(module, {}).exports as unknown as {
      _initialize(): void;
      bc_alloc(n: number): number;
      bc_free(a: number, n: number): void;
    };
    ex._initialize();
    for (const n of [0, 1, 13, 4096]) expect(ex.bc_alloc(n) % 8).toBe(0);
    ex.bc_free(0, 8);
    expect(() => ex.bc_alloc(0xfffffff0)).toThrow(WebAssembly.RuntimeError);
  });

  it('accepts the module of this ABI', () => {
    expect(CoreRuntime.fromModule(module)).not.toBeNull();
  });

  it('reuses the lowest free handle', () => {
    const rt = runtime();
    const [a, b, c] = [rt.newHandle(), rt.newHandle(), rt.newHandle()];
    expect([a, b, c]).toEqual([1, 2, 3]);
    rt.drop(a, rt.epoch);
    rt.drop(b, rt.epoch);
    expect(rt.newHandle()).toBe(1);
    expect(rt.newHandle()).toBe(2);
    expect(rt.newHandle()).toBe(4);
  });

  it('answers nothing for an unknown handle or op and >>> 0 keeps the length positive', () => {
    const rt = runtime();
    const h = rt.newHandle();
    expect(rt.call(0, OP.VERSION, null)).toBeUndefined();
    expect(rt.call(h + 5, OP.VERSION, null)).toBeUndefined();
    expect(rt.call(h, 7, null)).toBeUndefined();
    expect(rt.call(h, OP.VERSION, null)).toEqual(new Uint8Array([5, 0, 0, 0]));
  });

  it('a bad request changes nothing', () => {
    const b = new BoardCore(runtime());
    b.viewInput({ kind: 'set', x: 100, y: 50, zoom: 2 }, 0);
    const before = b.viewTick(1);
    expect(b.viewInput({ kind: 'set', x: NaN, y: 60, zoom: 3 }, 0)).toBeUndefined();
    expect(b.viewTick(1)).toEqual(before);
    // The bucket is not charged by a request with a trailing byte.
    const rt = runtime();
    const h = rt.newHandle();
    const req = new Writer().f64(0).u32(40).u8(0).bytes();
    expect(rt.call(h, OP.BUCKET, req)).toBeUndefined();
    const grant = rt.call(h, OP.BUCKET, new Writer().f64(0).u32(100).bytes())!;
    const r = new Reader(grant);
    expect([r.u32(), r.f64()]).toEqual([40, 25]);
  });

  it('grows the scratch buffer by powers of two and reuses it', () => {
    const rt = runtime();
    const h = rt.newHandle();
    expect(rt.scratchCapacity).toBe(0);
    const big = new Writer().str('x'.repeat(4996)).bytes();
    expect(big.length).toBe(5000);
    expect(rt.call(h, OP.TEXT, big)).toBeUndefined();
    expect(rt.scratchCapacity).toBe(8192);
    expect(rt.call(h, OP.TEXT, new Writer().str('sync.unsent').bytes())).toBeDefined();
    expect(rt.scratchCapacity).toBe(8192);
  });

  it('reads replies after the memory grew during the call', () => {
    const rt = runtime();
    // About 8 MB of points: the core's memory grows, the old buffer detaches.
    const pts = new Float32Array(2_000_000).map((_, i) => (i % 2 === 0 ? i / 2 : 0));
    const ink = rt.penInk(pts, null, false);
    expect(ink?.length).toBe(1_000_000);
    expect(ink?.[999_999]).toBe(128);
    expect(rt.call(rt.newHandle(), OP.VERSION, null)).toEqual(new Uint8Array([5, 0, 0, 0]));
  });

  it('outlines brush 1, flags brush 2 and drops an odd last value', () => {
    const rt = runtime();
    const line = [0, 0, 10, 0, 20, 0];
    const known = rt.outline(1, 4, line)!;
    expect(known.unknown).toBe(false);
    expect(known.polygon.length).toBeGreaterThan(12);
    const unknown = rt.outline(2, 4, [...line, 99])!;
    expect(unknown.unknown).toBe(true);
    expect(unknown.polygon).toEqual(rt.outline(2, 4, line)!.polygon);
    // Constant radius size/2 for a brush the core does not know.
    expect(unknown.polygon[1]).toBeCloseTo(2);
    expect(rt.outline(1, Infinity, line)!.polygon.every((v, i) => i % 2 === 0 || v === 0)).toBe(true);
  });

  it('disposed cores answer nothing and leave the page-wide set', () => {
    const b = new BoardCore(runtime());
    expect(liveBoardCores.has(b)).toBe(true);
    b.dispose();
    expect(liveBoardCores.has(b)).toBe(false);
    expect(b.stats(0)).toBeUndefined();
    expect(b.text('sync.saving')).toBe('');
  });
});
