// The core's XF_APPLY against the kit's integer transform: the transform
// cases shared with the server, then seeded random inputs.

import { readFileSync } from 'node:fs';
import { beforeAll, describe, expect, it } from 'vitest';
import { xfFont, xfInverse, xfPoint, xfRect, xfRotation, xfValid, type IntXf } from '../transform';
import { BoardCore, CoreRuntime } from './bridge';
import { coreBytes, coreModule } from './test-module';
import { seededRandom } from '../../logic/seeded-random';

interface WireProps {
  points?: number[];
  box?: { x?: number; y?: number; w?: number; h?: number };
  rotation?: number;
  fontSize?: number;
  runs?: { items?: { fontSize?: number }[] };
}
interface GoldenCase {
  name: string;
  before: { object: { props?: WireProps } }[];
  op: { transformObjects?: Partial<Record<'a' | 'b' | 'c' | 'd' | 'e' | 'f' | 'rotation' | 'scale', number>> };
}

const golden: { cases: GoldenCase[] } = JSON.parse(readFileSync(new URL('../../../../../tests/golden/page-fold.json', import.meta.url), 'utf8'));
const xfCases = golden.cases.filter((c) => c.op.transformObjects);

let core: BoardCore;
beforeAll(() => {
  coreBytes();
  core = new BoardCore(CoreRuntime.fromModule(coreModule())!);
}, 120_000);

const I32_MIN = -(2 ** 31);
const I32_MAX = 2 ** 31 - 1;
const fitsI32 = (v: number) => v >= I32_MIN && v <= I32_MAX;

/** What the kit gives for each form, or undefined where the core must fail. */
function expectSame(t: IntXf, p: WireProps): void {
  if (!xfValid(t)) {
    expect(core.xfApplyPoints(t, p.points ?? [0, 0])).toBeUndefined();
    expect(core.xfApplyRotation(t, p.rotation ?? 0)).toBeUndefined();
    return;
  }
  if (p.points) {
    const want: number[] = [];
    for (let i = 0; i + 1 < p.points.length; i += 2) want.push(...xfPoint(p.points[i]!, p.points[i + 1]!, t));
    expect(core.xfApplyPoints(t, p.points)).toEqual(want.every(fitsI32) ? want : undefined);
  }
  if (p.box) {
    const box = { x: p.box.x ?? 0, y: p.box.y ?? 0, w: p.box.w ?? 0, h: p.box.h ?? 0 };
    const want = xfRect(box, t);
    expect(core.xfApplyRect(t, box)).toEqual(Object.values(want).every(fitsI32) ? want : undefined);
  }
  expect(core.xfApplyRotation(t, p.rotation ?? 0)).toBe(xfRotation(p.rotation ?? 0, t.rot));
  for (const f of [p.fontSize, ...(p.runs?.items ?? []).map((r) => r.fontSize)]) {
    if (f === undefined) continue;
    const want = xfFont(f, t.scale);
    expect(core.xfApplyFont(t, f)).toBe(want <= 0xffffffff ? want : undefined);
  }
  expect(core.xfInverse(t)).toEqual(xfInverse(t));
}

describe('shared transform cases', () => {
  it('has cases to run', () => {
    expect(xfCases.length).toBeGreaterThan(5);
  });

  it.each(xfCases.map((c) => [c.name, c] as const))('%s', (_name, c) => {
    const k = c.op.transformObjects!;
    const t: IntXf = { a: k.a ?? 0, b: k.b ?? 0, c: k.c ?? 0, d: k.d ?? 0, e: k.e ?? 0, f: k.f ?? 0, rot: k.rotation ?? 0, scale: k.scale ?? 0 };
    for (const o of c.before) expectSame(t, o.object.props ?? {});
  });
});

describe('random inputs', () => {
  const rand = seededRandom(0x5eed);
  const int = (lo: number, hi: number) => lo + Math.floor(rand() * (hi - lo + 1));
  // Small coefficients, near-identity ones and the limits all turn up.
  const coef = () => [int(-50_000_000, 50_000_000), int(-2_000_000, 2_000_000), 1_000_000, 0, 50_000_000, -50_000_000][int(0, 5)]!;
  const coord = () => [int(-(2 ** 30), 2 ** 30), int(-20_000, 20_000), int(-(2 ** 31), 2 ** 31 - 1)][int(0, 2)]!;

  it('agree on 2,000 transforms of points, boxes, rotations, font sizes and inverses', () => {
    for (let i = 0; i < 2000; i++) {
      const t: IntXf = {
        a: coef(),
        b: coef(),
        c: coef(),
        d: coef(),
        e: int(-1_000_000, 1_000_000),
        f: int(-1_000_000, 1_000_000),
        rot: int(-100_000, 100_000),
        scale: i % 50 === 0 ? int(0, 49_999) : int(50_000, 50_000_000),
      };
      expectSame(t, {
        points: [coord(), coord(), coord(), coord()],
        box: { x: coord(), y: coord(), w: int(0, 2 ** 31 - 1), h: int(0, 200_000) },
        rotation: int(I32_MIN, I32_MAX),
        fontSize: int(0, 2 ** 32 - 1),
      });
    }
  });
});

describe('extreme values', () => {
  const LIM = 50_000_000;
  const transforms: [string, IntXf][] = [
    ['largest coefficients', { a: LIM, b: -LIM, c: LIM, d: -LIM, e: 1_000_000, f: -1_000_000, rot: 18_000, scale: LIM }],
    ['smallest scale', { a: 50_000, b: 0, c: 0, d: 50_000, e: -1_000_000, f: 1_000_000, rot: -17_999, scale: 50_000 }],
    ['half a ppm everywhere', { a: 500_000, b: -500_000, c: 500_001, d: -499_999, e: 1, f: -1, rot: 1, scale: 707_107 }],
    ['coefficient one past the limit', { a: LIM + 1, b: 0, c: 0, d: 1_000_000, e: 0, f: 0, rot: 0, scale: 1_000_000 }],
    ['shift one past the limit', { a: 1_000_000, b: 0, c: 0, d: 1_000_000, e: 1_000_001, f: 0, rot: 0, scale: 1_000_000 }],
    ['scale one below the minimum', { a: 1_000_000, b: 0, c: 0, d: 1_000_000, e: 0, f: 0, rot: 0, scale: 49_999 }],
    ['scale one past the maximum', { a: 1_000_000, b: 0, c: 0, d: 1_000_000, e: 0, f: 0, rot: 0, scale: LIM + 1 }],
  ];
  const inputs: [string, WireProps][] = [
    ['the int32 corners', { points: [I32_MIN, I32_MAX, I32_MAX, I32_MIN, -1, 1], box: { x: I32_MIN, y: I32_MAX, w: I32_MAX, h: 0 }, rotation: I32_MAX, fontSize: 2 ** 32 - 1 }],
    ['halves of the divisor', { points: [1, 1, -1, -1, 3, -3], box: { x: -1, y: 1, w: 1, h: 3 }, rotation: I32_MIN, fontSize: 1 }],
    ['zeros', { points: [0, 0], box: { x: 0, y: 0, w: 0, h: 0 }, rotation: 0, fontSize: 0 }],
  ];
  it.each(transforms.flatMap(([tn, t]) => inputs.map(([pn, p]) => [`${tn}, ${pn}`, t, p] as const)))('%s', (_name, t, p) => {
    expectSame(t, p);
  });
});
