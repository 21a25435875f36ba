// The brush, the class view and the transform gestures of the real module
// under Node: golden hashes of the replies (the WebAssembly build is the
// reference; the native tests check the same code with tolerances), the
// edge cases through the bridge, and the gesture's integer transform
// against the kit's own rounding.

import { beforeAll, describe, expect, it } from 'vitest';
import { xfFromMatrix } from '../transform';
import { BoardCore, CoreRuntime, OP } from './bridge';
import { baseFixtures, moreFixtures, type BrushFixture } from './brush-fixtures';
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

const fixtures = (): Record<string, BrushFixture> => ({ ...baseFixtures(), ...moreFixtures() });

// Recorded from this module; a change here is a change of what every
// machine draws and sends, so it must be deliberate.
const GOLDEN: Record<string, { ink: string; shape: string; outline: string }> = {
  spiral: { ink: '0c3cd86b53578e2f', shape: 'ea1f6e506796a77f', outline: '2e8a6db5ea8763da' },
  zigzag: { ink: '25dfe30af50cc656', shape: 'a7ea6930906a5644', outline: '03d030b2cd866324' },
  vee: { ink: '3f989d0c5f932c94', shape: '3c679f24242a0ee2', outline: '569798ff4411d4e2' },
  writing: { ink: '43e3a1ff59add703', shape: 'cd8f034c3d8e9c08', outline: 'c114cb7680610012' },
  fast: { ink: 'd68abd1a5d27b148', shape: '5ff476d5410b7843', outline: '0ebe88ece9f19999' },
  dot: { ink: 'd80de9aea7dd5353', shape: 'fbfce3167c61e2c7', outline: '5279f0699aac251b' },
  'pen zigzag': { ink: 'efba40a6f572987b', shape: 'a2d96acdc9bfa6b7', outline: '90f50cfd67a527fd' },
  'mouse zigzag 60 px': { ink: '8d914a8186d57f53', shape: '3a3524ccb2415feb', outline: 'e094d19a6e3354a8' },
  'mouse zigzag 20 px': { ink: '837b4c1c069d32e8', shape: '64d056127d7e9d62', outline: '63026ed56175cbe9' },
  'mouse zigzag fine': { ink: '00b212961f812a90', shape: 'ebcf07fb979949e9', outline: '81022e1329d8e988' },
  'trace loops @1': { ink: '576432841085f505', shape: 'eb01ee5d988a673d', outline: '52af116d097c1612' },
  'trace slow line @1': { ink: '1373ced32b803884', shape: '07eda3265efdc693', outline: 'ef1fd1dc97782156' },
  'trace corner @1': { ink: '7ebddf4cb08428b4', shape: '2a36fa708d5d5f1d', outline: 'fe84a7f4c33ca1e9' },
  'trace loops @2': { ink: '44bded331b8f3db5', shape: '62960879eef12571', outline: '95b4ab84fc8ded62' },
  'trace slow line @2': { ink: '8fb1d0cefabbdb4c', shape: '3f1730a7c42a4497', outline: '49fe5debd12f3057' },
  'trace corner @2': { ink: 'f8a67807b2a2c989', shape: 'e96a967511de6a6f', outline: '5f972a2e2d7deb3e' },
  long: { ink: '9c73e9e430a8bac7', shape: '0eb2201a569aee9a', outline: 'b4e3613c4559d32d' },
  'two points': { ink: '91bf0c6006142c29', shape: '06ab869113a8ca7f', outline: '6486c10e629d32cc' },
  repeats: { ink: 'f8ede7736298f7e6', shape: 'a358b1982db46c76', outline: '36aa4db93e0f1454' },
  scribble: { ink: '704b9254fd82ab80', shape: 'd5d564f524bad9a9', outline: '994515507363f3e7' },
};

// bc_outline at sizes 0.5, 12 and 48 and for brush 2 (constant radius), and
// PEN_SHAPE with an empty ink and with five bytes spread over the points.
const GOLDEN_MORE: Record<string, { outlines: string[]; brush2: string; emptyInk: string; spreadInk: string }> = {
  writing: { outlines: ['8135b63e86ffd465', '719c54608122ec07', 'f801570ab5299cb0'], brush2: '4f192715daa62188', emptyInk: 'f4b6f1c3c3ee2f28', spreadInk: '4fa006171cdf0ac4' },
  'pen zigzag': { outlines: ['0ed294fcca84dafd', 'ac86a34e4b9300b6', '73be9943b4ccbb3e'], brush2: '854372d3beead652', emptyInk: 'ddb4c14671732b98', spreadInk: '87d468da81f66011' },
  'trace loops @2': { outlines: ['d5ee775cc6509ac8', '47057365cbd4fe86', 'feff3461632b4b4e'], brush2: 'c34c620f52561905', emptyInk: '604ad043717f88e0', spreadInk: 'b288af51f6db0d43' },
  'mouse zigzag 20 px': { outlines: ['73e454ed76003c00', '77f942753f00bcad', 'eeed808069da7a2c'], brush2: '21bdad574c63ad2e', emptyInk: '628de38301c3c732', spreadInk: '4b7e75707cdc0bf6' },
};

// bc_outline far from the origin (x and y offset by d and d/3, d = 1e3,
// 2.5e5, 4e6), where neighbouring f32s lie far apart and the caps' vertices
// land near the middles between them: sizes 0.5, 4 and 48, brushes 1 and 2.
const GOLDEN_FAR: Record<string, string[]> = {
  'pen zigzag': ['4df04995f7c0702f', '4055094db369bc0c', '2e4de193c29f4093'],
  'mouse zigzag 20 px': ['a8a378892cffd2f7', '7a9864607c4ca7fe', '4047285139395bab'],
  spiral: ['42611ec304aa2318', '70cdc25b9028c0b4', 'f57f318e6e2f419f'],
  dot: ['0b845c4f8fcc31c7', 'fba363fb07efc167', 'e1e21cb9570e34a1'],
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

  it.each(Object.entries(GOLDEN_MORE))('%s: bc_outline by size and brush, PEN_SHAPE by ink length', (name, want) => {
    const p = fixtures()[name]!.points;
    const poly = (brush: number, size: number) => fnv(new Uint8Array(rt.outline(brush, size, p)!.polygon.buffer));
    const shape = (ink: Uint8Array) => fnv(reply(OP.PEN_SHAPE, new Writer().f32s(p).blob(ink)));
    const got = { outlines: [0.5, 12, 48].map((s) => poly(1, s)), brush2: poly(2, 4), emptyInk: shape(new Uint8Array(0)), spreadInk: shape(new Uint8Array([40, 200, 90, 255, 3])) };
    expect(got).toEqual(want);
  });

  it.each(Object.entries(GOLDEN_FAR))('%s far from the origin: bc_outline by size and brush', (name, want) => {
    const p = fixtures()[name]!.points;
    const got = [1e3, 2.5e5, 4e6].map((d) => {
      const q = p.map((v, i) => v + (i % 2 ? d / 3 : d));
      const polys = [0.5, 4, 48].flatMap((size) => [1, 2].map((brush) => Array.from(new Uint8Array(rt.outline(brush, size, q)!.polygon.buffer))));
      return fnv(new Uint8Array(polys.flat()));
    });
    expect(got).toEqual(want);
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
    expect(Array.from(s.alpha)).toEqual([]);
    expect(Array.from(s.stops)).toEqual([]);
    expect(s.tail).toBe(s.points.length / 2 - 1);
  });

  it('a thin end gets a tail whose stops fade to 0.35', () => {
    const { points, times } = fixtures().fast!;
    const s = rt.inkShape(points, rt.penInk(points, times, true)!)!;
    expect(s.tail).toBeLessThan(s.points.length / 2 - 1);
    expect(Array.from(s.stops.subarray(0, 2))).toEqual([0, 1]);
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
