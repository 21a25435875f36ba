// The brush, the class view and the transform gestures of the real module
// under Node: golden hashes of the replies (the WebAssembly build is the
// reference; the native tests check the same code with tolerances), the
// edge cases through the bridge, and the gesture's integer transform
// against the kit's own rounding.

import { beforeAll, describe, expect, it } from 'vitest';
import { xfFromMatrix } from '../transform';
import { BoardCore, CoreRuntime, OP } from './bridge';
import { coreModule } from './test-module';
import { Writer } from './wire';

let rt: CoreRuntime;
let handle: number;
beforeAll(() => {
  rt = CoreRuntime.fromModule(coreModule())!;
  handle = rt.newHandle();
}, 120_000);

/** 64-bit FNV-1a of the bytes, 16 hexadecimal digits. */
function fnv(bytes: Uint8Array): string {
  let h = 0xcbf29ce484222325n;
  for (const b of bytes) h = BigInt.asUintN(64, (h ^ BigInt(b)) * 0x100000001b3n);
  return h.toString(16).padStart(16, '0');
}

const reply = (op: number, w: Writer): Uint8Array => rt.call(handle, op, w.bytes())!;

// Fixtures: a spiral, a zigzag with sharp turns, a V, handwriting, and a
// fast stroke whose times give it a tail.
function fixtures(): Record<string, { points: number[]; times: number[] | null }> {
  const spiral: number[] = [];
  const zigzag: number[] = [];
  for (let i = 0; i < 48; i++) {
    spiral.push(Math.fround(800 + Math.cos(i * 0.3) * (10 + 4 * i)), Math.fround(450 + Math.sin(i * 0.3) * (10 + 4 * i)));
    zigzag.push(100 + 7 * i, i % 4 < 2 ? 200 : 230);
  }
  const vee: number[] = [];
  for (let i = 0; i <= 20; i++) vee.push(3 * i, 3 * i);
  for (let i = 1; i <= 20; i++) vee.push(60 + 3 * i, 60 - 3 * i);
  const writing: number[] = [];
  for (let i = 0; i < 600; i++) {
    const t = i * 0.03;
    writing.push(Math.fround(60 + i * 1.1 + 18 * Math.sin(t * 1.7)), Math.fround(450 + 70 * Math.sin(t) + 25 * Math.cos(t * 2.3)));
  }
  const fast: number[] = [];
  const fastT: number[] = [];
  for (let s = 0; s <= 300; s += 2) {
    fast.push(s, Math.fround(20 * Math.sin(s / 50)));
    fastT.push(s / 2.4);
  }
  return {
    spiral: { points: spiral, times: null },
    zigzag: { points: zigzag, times: null },
    vee: { points: vee, times: null },
    writing: { points: writing, times: writing.map((_, i) => i * 4) },
    fast: { points: fast, times: fastT },
    dot: { points: [5, 5], times: null },
  };
}

// Recorded from this module; a change here is a change of what every
// machine draws and sends, so it must be deliberate.
const GOLDEN: Record<string, { ink: string; shape: string; outline: string }> = {
  spiral: { ink: '0c3cd86b53578e2f', shape: 'ea1f6e506796a77f', outline: '2e8a6db5ea8763da' },
  zigzag: { ink: '25dfe30af50cc656', shape: 'a7ea6930906a5644', outline: '03d030b2cd866324' },
  vee: { ink: '3f989d0c5f932c94', shape: '3c679f24242a0ee2', outline: '569798ff4411d4e2' },
  writing: { ink: '43e3a1ff59add703', shape: 'cd8f034c3d8e9c08', outline: 'c114cb7680610012' },
  fast: { ink: 'd68abd1a5d27b148', shape: '5ff476d5410b7843', outline: '0ebe88ece9f19999' },
  dot: { ink: 'd80de9aea7dd5353', shape: 'fbfce3167c61e2c7', outline: '5279f0699aac251b' },
};

describe('golden replies', () => {
  const cases = Object.entries(fixtures());

  it('the sample hash', () => {
    expect(rt.sampleHash()).toBe('1b360f155634354e');
  });

  it.each(cases)('%s: PEN_INK, PEN_SHAPE and bc_outline', (name, f) => {
    const ink = reply(OP.PEN_INK, new Writer().f32s(f.points).f64s(f.times ?? []).bool(true));
    const bytes = rt.penInk(f.points, f.times, true)!;
    const shape = reply(OP.PEN_SHAPE, new Writer().f32s(f.points).blob(bytes));
    const outline = rt.outline(1, 4, f.points)!;
    const got = { ink: fnv(ink), shape: fnv(shape), outline: fnv(new Uint8Array(outline.polygon.buffer)) };
    expect(got).toEqual(GOLDEN[name]);
  });
});

describe('brush edge cases through the bridge', () => {
  it('a finished stroke whose last 25 ms covered 60 units tapers over 40 units', () => {
    const pts: number[] = [];
    const ts: number[] = [];
    for (let i = 0; i <= 100; i++) {
      pts.push(2 * i, 0);
      ts.push(i / 1.2);
    }
    const b = rt.penInk(pts, ts, true)!;
    // Full width up to x = 160, then down to 0.15 of it at x = 200.
    expect(b[80]).toBe(b[70]);
    expect(b[82]).toBeLessThan(b[80]!);
    expect(b[100]).toBe(Math.round(0.15 * b[80]!));
  });

  it('PEN_SHAPE with an empty ink draws every factor as 1', () => {
    const s = rt.inkShape([0, 0, 30, 10, 60, 0, 90, 12], new Uint8Array(0))!;
    expect(s.body.every((v) => v === 1)).toBe(true);
    expect(s.taper.every((v) => v === 1)).toBe(true);
    expect(s.alpha).toEqual([]);
    expect(s.stops).toEqual([]);
    expect(s.tail).toBe(s.points.length / 2 - 1);
  });

  it('a thin end gets a tail whose stops fade to 0.35', () => {
    const { points, times } = fixtures().fast!;
    const s = rt.inkShape(points, rt.penInk(points, times, true)!)!;
    expect(s.tail).toBeLessThan(s.points.length / 2 - 1);
    expect(s.stops.slice(0, 2)).toEqual([0, 1]);
    expect(s.stops.at(-1)).toBeCloseTo(0.35, 12);
  });

  it('bc_outline flags brush 2 and treats a non-finite size as 0', () => {
    expect(rt.outline(2, 4, [0, 0, 10, 0])!.unknown).toBe(true);
    const flat = rt.outline(1, NaN, [0, 0, 10, 0, 20, 0])!.polygon;
    for (let i = 1; i < flat.length; i += 2) expect(Math.abs(flat[i]!)).toBe(0);
  });
});

describe('class view through the bridge', () => {
  it('steps up from 1.3 to 1.5 and down from 1.25 to 1', () => {
    const v = new BoardCore(rt);
    v.viewInput({ kind: 'set', x: 0, y: 0, zoom: 1.3 }, 0);
    expect(v.viewInput({ kind: 'step', dir: 1, u: 0, v: 0 }, 1)!.display.zoom).toBe(1.5);
    v.viewInput({ kind: 'set', x: 0, y: 0, zoom: 1.25 }, 2);
    expect(v.viewInput({ kind: 'step', dir: -1, u: 0, v: 0 }, 3)!.display.zoom).toBe(1);
    v.dispose();
  });

  it('ignores a frame 500 ms older, and one 2,000 ms older until a second follows within 300 ms', () => {
    const v = new BoardCore(rt);
    v.viewRole('follower');
    const at = (x: number) => ({ x, y: 0, zoom: 2000 });
    expect(v.viewRemote(at(100), 'teacher', 10_000, false)).toBe(true);
    expect(v.viewRemote(at(200), 'teacher', 9_500, false)).toBe(false);
    expect(v.viewRemote(at(300), 'teacher', 8_000, false)).toBe(false);
    expect(v.viewRemote(at(400), 'teacher', 8_200, false)).toBe(true);
    expect(v.viewTick(0)!.classView.x).toBe(40);
    v.dispose();
  });

  it('a controller sends live views and then the commit', () => {
    const v = new BoardCore(rt);
    v.viewRole('controller');
    v.viewInput({ kind: 'set', x: 100, y: 50, zoom: 2 }, 0);
    expect(v.viewTick(0)!.send).toEqual({ kind: 'progress', view: { x: 1000, y: 500, zoom: 2000 } });
    v.viewGestureEnd();
    expect(v.viewTick(10)!.send).toEqual({ kind: 'commit', view: { x: 1000, y: 500, zoom: 2000 } });
    expect(v.viewTick(20)!.send).toBeNull();
    v.dispose();
  });
});

describe('transform gestures through the bridge', () => {
  const frame = { cx: 400, cy: 300, w: 100, h: 60, rot: 0 };

  it.each([
    [47, 4500],
    [50, 5000],
  ])('rotating by %i° without Shift turns by %i cdeg', (deg, cdeg) => {
    const x = new BoardCore(rt);
    x.xfBegin({ handle: 'rotate', frame, x: 400, y: 200, freeCorners: false, snapXs: [], snapYs: [], snapTol: 6, minSize: 4 });
    const a = -Math.PI / 2 + (deg * Math.PI) / 180;
    const u = x.xfUpdate(400 + 100 * Math.cos(a), 300 + 100 * Math.sin(a), false, false)!;
    expect(u.int?.rot).toBe(cdeg);
    x.dispose();
  });

  it("gives the kit's integer transform of its own matrix on random drags", () => {
    let seed = 42;
    const rand = () => ((seed = (seed * 1103515245 + 12345) >>> 0) / 2 ** 32) * 2 - 1;
    const handles = ['move', 'rotate', 'n', 's', 'e', 'w', 'ne', 'nw', 'se', 'sw'] as const;
    const x = new BoardCore(rt);
    for (let i = 0; i < 400; i++) {
      const f = { cx: 800 + 700 * rand(), cy: 450 + 400 * rand(), w: 5 + 300 * Math.abs(rand()), h: 5 + 200 * Math.abs(rand()), rot: Math.PI * rand() };
      x.xfBegin({ handle: handles[i % handles.length]!, frame: f, x: f.cx, y: f.cy, freeCorners: i % 3 === 0, snapXs: [f.cx + 3], snapYs: [], snapTol: 6, minSize: 4 });
      const u = x.xfUpdate(f.cx + 300 * rand(), f.cy + 300 * rand(), i % 2 === 0, i % 5 === 0)!;
      expect(u.int).toEqual(xfFromMatrix(u.m, u.rot, u.scale));
    }
    x.dispose();
  });
});
