// The kit's outlines as command streams (every moveTo, lineTo, curve and arc
// with its numbers), hashed: the pen v1 outline on the brush fixtures at two
// scales, with and without flattening, and brush-2 strokes filled from the
// real module's shapes (body and tail). Recorded from this renderer; a change
// here changes what every board draws, so it must be deliberate.

import { beforeAll, describe, expect, it } from 'vitest';
import { baseFixtures, moreFixtures } from '../core/brush-fixtures';
import { CoreRuntime } from '../core/runtime';
import { coreModule } from '../core/test-module';
import { fillBrush2, type GradientSink } from './brush';
import { FLAT_PX, penOutline, strokeRadii } from './pen';

let rt: CoreRuntime;
beforeAll(() => {
  rt = CoreRuntime.fromModule(coreModule())!;
}, 120_000);

/** A path sink that hashes what it is told (64-bit FNV-1a over op codes and f64 arguments). */
function hashingSink(): GradientSink & { hash(): string } {
  let h = 0xcbf29ce484222325n;
  const f64 = new Float64Array(1);
  const bytes = new Uint8Array(f64.buffer);
  const put = (op: number, ...args: number[]): void => {
    h = BigInt.asUintN(64, (h ^ BigInt(op)) * 0x100000001b3n);
    for (const a of args) {
      f64[0] = a;
      for (const b of bytes) h = BigInt.asUintN(64, (h ^ BigInt(b)) * 0x100000001b3n);
    }
  };
  return {
    fillStyle: '',
    moveTo: (x, y) => put(1, x, y),
    lineTo: (x, y) => put(2, x, y),
    quadraticCurveTo: (cx, cy, x, y) => put(3, cx, cy, x, y),
    arc: (x, y, r, a0, a1, ccw) => put(4, x, y, r, a0, a1, ccw ? 1 : 0),
    closePath: () => put(5),
    beginPath: () => put(6),
    fill: () => put(7),
    createLinearGradient: (x0, y0, x1, y1) => {
      put(8, x0, y0, x1, y1);
      return { addColorStop: (at: number, color: string) => put(9, at, ...Array.from(color, (c) => c.charCodeAt(0))) };
    },
    hash: () => h.toString(16).padStart(16, '0'),
  };
}

const fixtures = { ...baseFixtures(), ...moreFixtures() };
const NAMES = ['spiral', 'zigzag', 'vee', 'writing', 'fast', 'dot', 'pen zigzag', 'mouse zigzag 20 px', 'trace loops @1', 'trace slow line @2', 'two points', 'repeats', 'scribble'] as const;

const GOLDEN: Record<(typeof NAMES)[number], { v1: string; v1Flat: string; brush2: string }> = {
  spiral: { v1: '69a47b42741a3749', v1Flat: 'e6a6b94df9c773e0', brush2: '1232b0bb7502cba8' },
  zigzag: { v1: '80c2d9f78105579f', v1Flat: '25f1e46521a697cc', brush2: '698a9b8c9ff828ab' },
  vee: { v1: 'd344dce9c2c25d3c', v1Flat: '669049274b0c1763', brush2: '67103f217c33e428' },
  writing: { v1: '72a6db0542349d1d', v1Flat: '894579b165e86e47', brush2: '0f8347561612a924' },
  fast: { v1: 'bc5fa74ce46f87ee', v1Flat: 'b4c6f88ba1ea4355', brush2: '9fc1967e1217e059' },
  dot: { v1: 'a025744867e2c4ca', v1Flat: 'd80ddf99b4865f39', brush2: '09f9da9c42ec3744' },
  'pen zigzag': { v1: 'b8ffe2c432bf37af', v1Flat: 'ece9207879ba7db2', brush2: 'f50b706d78bf889b' },
  'mouse zigzag 20 px': { v1: '362d7a00690d55f5', v1Flat: '83a62229068810f0', brush2: 'c73f8e23693eba54' },
  'trace loops @1': { v1: '5f522605b9ee7191', v1Flat: '7d2550812cca13a1', brush2: '232ec6409c155d86' },
  'trace slow line @2': { v1: '26d5f0baa93af4e9', v1Flat: '5d50d50535bc2818', brush2: '69d656b27c594ef2' },
  'two points': { v1: 'b7bef0ebbc11c016', v1Flat: '578693fc738105cd', brush2: '7f47467a6e179f3e' },
  repeats: { v1: '8acdc862531c5bb6', v1Flat: 'ad1d47057324dc2c', brush2: 'ef1ffec3635fddde' },
  scribble: { v1: 'f466b399264a1a2d', v1Flat: 'c3580d7c4003cc68', brush2: '8556aaca09c87cbc' },
};

describe('outline command streams', () => {
  it.each(NAMES)('%s', (name) => {
    const { points, times } = fixtures[name]!;
    const v1 = hashingSink();
    penOutline(v1, points, strokeRadii(points, 4), 1);
    const v1Flat = hashingSink();
    penOutline(v1Flat, points, strokeRadii(points, 6), 2.5, 0, points.length / 2, FLAT_PX);
    const brush2 = hashingSink();
    const shape = rt.inkShape(points, rt.penInk(points, times, true)!)!;
    fillBrush2(brush2, shape, 4, 1.5, '#2447C9');
    expect({ v1: v1.hash(), v1Flat: v1Flat.hash(), brush2: brush2.hash() }).toEqual(GOLDEN[name]);
  });
});
