// Hostile numbers through the real module, as a peer's op or frame or a bug
// may hand them over: no call traps, every answer is finite and bounded,
// and it is the answer the value clamped to the model's limits gets.
// Non-finite coordinates are refused, as the core's contract says.

import { beforeAll, describe, expect, it } from 'vitest';
import { BoardCore, CoreRuntime, InkConditioner, type CoreFrame } from './bridge';
import { coreModule } from './test-module';

let rt: CoreRuntime;
beforeAll(() => {
  rt = CoreRuntime.fromModule(coreModule())!;
}, 120_000);

const HOSTILE = [NaN, Infinity, -Infinity, 1e30, -1e30, 2 ** 31, -(2 ** 31), 1e300, -1e300, 4e9, -4, 0];

/** The model's limits: coordinates within ±(2^30 − 1) tenths, sizes and wire fields their integer ranges. */
const COORD = (2 ** 30 - 1) / 10;
const within = (v: number, lo: number, hi: number): number => Math.min(hi, Math.max(lo, v));
const int = (v: number, lo: number, hi: number): number => (Number.isNaN(v) ? 0 : within(Math.trunc(v), lo, hi));

interface Limits {
  coord(v: number): number;
  size(v: number): number;
  pressure(v: number): number;
  quantum(v: number): number;
  i32(v: number): number;
  u32(v: number): number;
}
const same = (v: number): number => v;
const AS_GIVEN: Limits = { coord: same, size: same, pressure: same, quantum: same, i32: same, u32: same };
const finite = (f: (v: number) => number) => (v: number) => (Number.isFinite(v) ? f(v) : v);
const MODEL: Limits = {
  coord: finite((v) => within(v, -COORD, COORD)),
  size: finite((v) => within(v, 0, 2 ** 32 - 1)),
  pressure: finite((v) => within(v, 0, 1)),
  quantum: finite((v) => Math.min(v, COORD)),
  i32: (v) => int(v, -(2 ** 31), 2 ** 31 - 1),
  u32: (v) => int(v, 0, 2 ** 32 - 1),
};

const WALL = 1e6;
const STYLE = { kind: 1, color: 'black', size: 4, brush: 2 };
const frame = (over: Partial<CoreFrame>): CoreFrame => ({
  strokeId: 'g1',
  pageId: 'p1',
  uid: 'u1',
  style: STYLE,
  frame: 0,
  points: [10, 10, 5, 5],
  tMs: [0, 0],
  sentMs: 0,
  prevTail: [],
  pressure: [],
  end: false,
  ...over,
});

/** A fresh core for one run, disposed after it. */
function withCore<T>(f: (b: BoardCore) => T): T {
  const b = new BoardCore(rt);
  try {
    return f(b);
  } finally {
    b.dispose();
  }
}

interface Probe {
  name: string;
  /** A non-finite value makes the first call fail (undefined). */
  refusesNonFinite: boolean;
  run(v: number, m: Limits): unknown;
}

const LINE = [0, 0, 10, 0, 20, 5];

const PROBES: Probe[] = [
  {
    name: 'own stroke coordinates',
    refusesNonFinite: true,
    run: (v, m) =>
      withCore((b) => {
        const begun = b.ownBegin('s', 'p1', STYLE, m.coord(v), 3, 0, WALL);
        if (!begun) return undefined;
        return [begun, b.ownPoint(m.coord(v), m.coord(-v), 16), b.ownPush([m.coord(-v), m.coord(v), 32]), b.ownEnd(48, WALL)];
      }),
  },
  {
    name: 'own stroke pressure and size',
    refusesNonFinite: true,
    run: (v, m) =>
      withCore((b) => {
        const begun = b.ownBegin('s', 'p1', { ...STYLE, size: m.u32(v) }, 5, 5, 0, WALL, m.pressure(v));
        if (!begun) return undefined;
        return [b.ownPoint(9, 9, 16, m.pressure(v)), b.ownEnd(48, WALL)];
      }),
  },
  {
    name: "a peer's frame deltas and size",
    refusesNonFinite: false,
    run: (v, m) =>
      withCore((b) => {
        b.setViewPage('p1');
        b.recv(frame({ points: [m.i32(v), m.i32(-v), 10, 10, m.i32(-v), m.i32(v)], tMs: [0, 0, 0], style: { ...STYLE, size: m.u32(v) } }), 0, WALL);
        return b.tick(1);
      }),
  },
  {
    name: "a peer's class view",
    refusesNonFinite: false,
    run: (v, m) =>
      withCore((b) => {
        b.viewRole('follower');
        b.viewRemote({ x: m.i32(v), y: m.i32(-v), zoom: m.u32(v) }, 't1', 1000, true);
        b.viewPage({ x: m.i32(-v), y: m.i32(v), zoom: m.u32(v) });
        return b.viewTick(0);
      }),
  },
  {
    name: 'a view set and pinched',
    refusesNonFinite: true,
    run: (v, m) =>
      withCore((b) => {
        const set = b.viewInput({ kind: 'set', x: m.coord(v), y: m.coord(-v), zoom: m.coord(v) }, 0);
        if (!set) return undefined;
        const start = { x: m.coord(v), y: 0, zoom: 2 };
        return [set, b.viewInput({ kind: 'pinch', start, a0: [0.4, 0.5], b0: [m.coord(v), 0.5], a1: [0.3, m.coord(-v)], b1: [0.7, 0.5] }, 1)];
      }),
  },
  {
    name: 'transform handles over a far frame',
    refusesNonFinite: true,
    run: (v, m) =>
      withCore((b) => {
        const frame = { cx: m.coord(v), cy: 450, w: m.coord(v), h: m.coord(-v), rot: 0.3 };
        if (!b.xfBegin({ handle: 'se', frame, x: m.coord(v), y: 470, freeCorners: true, snapXs: [m.coord(v)], snapYs: [m.coord(-v)], snapTol: m.coord(v), minSize: 4 })) {
          return undefined;
        }
        const hit = b.xfHit({ frame, x: m.coord(v), y: 450, tol: 6, rotGap: 20, corners: true, edges: true, rotate: true });
        return [hit, b.xfUpdate(m.coord(-v), m.coord(v), false, false)];
      }),
  },
  {
    name: 'integer transform of far points',
    refusesNonFinite: false,
    run: (v, m) =>
      withCore((b) => {
        const ident = { a: 1e6, b: 0, c: 0, d: 1e6, e: 0, f: 0, rot: 0, scale: 1e6 };
        return [b.xfApplyPoints(ident, [m.i32(v), m.i32(-v)]), b.xfApplyRect(ident, { x: m.i32(v), y: 0, w: m.i32(v), h: m.i32(-v) }), b.xfApplyFont(ident, m.u32(v))];
      }),
  },
  {
    name: 'ink conditioner quantum and samples',
    refusesNonFinite: false,
    run: (v, m) => {
      const c = new InkConditioner(rt);
      try {
        if (!c.begin(m.quantum(v), 1, 5, 5, 0, 3)) return undefined;
        const pushed = c.push([m.coord(v), 4, 10, 8, m.coord(-v), 20, 30, 30, 30], 40);
        return [pushed, c.end(200, 0.18)];
      } finally {
        c.dispose();
      }
    },
  },
  {
    name: 'width bytes of a far stroke',
    refusesNonFinite: true,
    run: (v, m) => rt.penInk([0, 0, 5, 5, m.coord(v), 10, 20, m.coord(-v)], null, true),
  },
  {
    name: 'drawing shape of a far stroke',
    refusesNonFinite: true,
    run: (v, m) => rt.inkShape([0, 0, 5, 5, m.coord(v), 10], new Uint8Array(0)),
  },
  {
    name: 'width bytes of a far piece',
    refusesNonFinite: true,
    run: (v, m) => rt.inkForPiece(LINE, new Uint8Array([100, 120, 140]), [0, 0, m.coord(v), m.coord(-v)]),
  },
  {
    name: 'outline of far points',
    refusesNonFinite: false,
    run: (v, m) => rt.outline(1, 4, [...LINE, m.coord(v), m.coord(-v)]),
  },
  {
    name: 'outline of a huge, zero or negative size',
    refusesNonFinite: false,
    run: (v, m) => rt.outline(1, m.size(v), LINE),
  },
];

/** Every number in a reply, typed arrays included. */
function numbers(v: unknown, out: number[] = []): number[] {
  if (typeof v === 'number') out.push(v);
  else if (ArrayBuffer.isView(v)) out.push(...Array.from(v as unknown as ArrayLike<number>));
  else if (Array.isArray(v)) for (const x of v) numbers(x, out);
  else if (v && typeof v === 'object') for (const x of Object.values(v)) numbers(x, out);
  return out;
}

describe('hostile numbers through the module', () => {
  const cases = PROBES.flatMap((p) => HOSTILE.map((v) => [p.name, v, p] as const));

  it.each(cases)('%s: %d', (_name, v, probe) => {
    const lost = rt.lost;
    const got = probe.run(v, AS_GIVEN);
    expect(rt.lost).toBe(lost);
    if (probe.refusesNonFinite && !Number.isFinite(v)) {
      expect(got).toBeUndefined();
      return;
    }
    expect(got).toEqual(probe.run(v, MODEL));
    // Wire tenths, sizes and outline vertices all lie within the uint32 range.
    for (const n of numbers(got)) {
      expect(Number.isFinite(n)).toBe(true);
      expect(Math.abs(n)).toBeLessThanOrEqual(2 ** 32);
    }
  });

  it('a far stroke is refused a shape at once, and a page-sized one is not', () => {
    expect(rt.inkShape([0, 0, 1e30, 0, 0, 5], new Uint8Array(0))).toBeUndefined();
    expect(rt.inkShape([0, 0, 1600, 900, 0, 900], new Uint8Array(0))?.points.length).toBeGreaterThan(1000);
  });

  it('a ghost that a peer streams without end stops growing at 16,384 points', () => {
    withCore((b) => {
      b.setViewPage('p1');
      let shown = 0;
      for (let k = 0; k < 40; k++) {
        b.recv(frame({ frame: k, points: Array<number>(2000).fill(1), tMs: Array<number>(1000).fill(0) }), 0, WALL);
        for (const g of b.tick(1)!.ghosts) shown += g.points.length / 2;
      }
      expect(shown).toBe(16_384);
      expect(rt.lost).toBe(0);
    });
  });
});
