// The board core's small ops through the kit's bridge, copies in and out
// included (targets: under 20 µs each), its instantiation (under 20 ms) and
// its size (under 150 KB); the live lanes: IC_PUSH of one mouse sample
// (under 0.2 ms) and TICK with 30 ghosts playing (under 0.3 ms); the brush: PEN_SHAPE of 1,000 points (under 2 ms)
// and 3,000 points (under 6 ms), bc_outline of 1,000 points (under 0.5 ms);
// and bc_outline (copies in and out included) as a ratio to the kit's own
// TypeScript outline of the same points (radii and path commands into a
// stand-in path), on pen handwriting, pen and mouse zigzags and recorded
// mouse traces (target: at most 1.0, the core the faster one).
// Run: npx tsx tests/bench/board-core.ts (builds the module first if needed)

import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { BoardCore, CoreRuntime, InkConditioner, type CoreFrame } from '@moravine/classroom-kit/board/core/bridge';
import { mouseTraces, mouseZigzag, writing } from '@moravine/classroom-kit/board/core/brush-fixtures';
import { penOutline, strokeRadii } from '@moravine/classroom-kit/board/render/pen';
import { harness, printRatios, printTable, ratioRounds, time, type Timing } from './measure';
import { benchSink } from './path-sink';

const pkg = new URL('../../packages/board-core/', import.meta.url).pathname;
// BOARD_CORE_WASM names another build of the module to measure (an older one, for before and after).
const other = process.env.BOARD_CORE_WASM;
if (!other) execFileSync('bash', [`${pkg}build-wasm.sh`], { stdio: 'inherit' });
const bytes = readFileSync(other ?? `${pkg}dist/board_core.wasm`);
const module = new WebAssembly.Module(bytes);
const rt = CoreRuntime.fromModule(module)!;

const lane = new BoardCore(rt);
const view = new BoardCore(rt);
const xf = new BoardCore(rt);
const style = { kind: 1, color: 'ink', size: 4, brush: 2 };

let now = 0;
let x = 0;
lane.ownBegin('s1', 'p1', style, 0, 0, 0, 1.7e12);
view.viewRole('controller');
xf.xfBegin({ handle: 'move', frame: { cx: 400, cy: 300, w: 120, h: 80, rot: 0 }, x: 400, y: 300, freeCorners: false, snapXs: [100, 800], snapYs: [450], snapTol: 6, minSize: 4 });

const w1k = writing(1000);
const w3k = writing(3000);
const ink1k = rt.penInk(w1k, null, true)!;
const ink3k = rt.penInk(w3k, null, true)!;

// The conditioner on a mouse stroke at dpr 1 (1.25 units per pixel).
const ic = new InkConditioner(rt);
let icT = 0;
let icN = 0;
function icSample() {
  if (icN % 400 === 0) ic.begin(1.25, 1.25, 0, 0, icT, 3);
  icN++;
  icT += 8;
  const a = icN * 0.05;
  return ic.push([Math.round(200 + 80 * Math.sin(a)) * 1.25, Math.round(300 + 60 * Math.cos(a * 1.3)) * 1.25, icT], icT);
}

// 30 ghosts of 30 authors, each with 20 s of points ahead, ticked every 16 ms.
let ghosts: BoardCore | null = null;
let gNow = 0;
let gTicks = 0;
function ghostTick() {
  if (!ghosts || gTicks % 1000 === 0) {
    ghosts?.dispose();
    ghosts = new BoardCore(rt);
    ghosts.setViewPage('p1');
    gNow += 100_000;
    for (let g = 0; g < 30; g++) {
      const points: number[] = [];
      const tMs: number[] = [];
      for (let i = 0; i < 2000; i++) {
        points.push(i === 0 ? 1000 + g * 10 : 3, i === 0 ? 1000 : (i % 5) - 2);
        tMs.push(i * 10);
      }
      const f: CoreFrame = { strokeId: `g${g}`, pageId: 'p1', uid: `u${g}`, style, frame: 0, points, tMs, sentMs: 1.7e12 + gNow, prevTail: [], pressure: [], end: false };
      ghosts.recv(f, gNow, 1.7e12 + gNow + 30);
    }
  }
  gTicks++;
  return ghosts.tick((gNow += 16));
}

const rows: Timing[] = [
  time('PEN_SHAPE (1,000 points)', () => rt.inkShape(w1k, ink1k), { sampleMs: 50, samples: 30 }),
  time('PEN_SHAPE (3,000 points)', () => rt.inkShape(w3k, ink3k), { sampleMs: 50, samples: 30 }),
  time('bc_outline (1,000 points, brush 1)', () => rt.outline(1, 4, w1k), { sampleMs: 20, samples: 30 }),
  time('PEN_INK (1,000 points)', () => rt.penInk(w1k, null, true), { sampleMs: 20, samples: 30 }),
  time('OWN_POINT (one pen sample)', () => {
    now += 8;
    x += 1;
    // Restart now and then so that the stroke stays short, as real ones are.
    if (x % 2000 === 0) lane.ownBegin('s1', 'p1', style, 0, 0, now, 1.7e12);
    return lane.ownPoint(x % 1600, (x * 7) % 900, now);
  }),
  time('IC_PUSH (one mouse sample on a pixel grid)', icSample),
  time('TICK (30 ghosts playing)', ghostTick),
  time('VS_TICK (one animation frame)', () => view.viewTick((now += 16))),
  time('XF_UPDATE (one pointer move of a drag)', () => xf.xfUpdate(400 + (now++ % 50), 300, false, false)),
  time('CoreRuntime.fromModule (instantiate, VERSION)', () => CoreRuntime.fromModule(module), { warmupMs: 200, sampleMs: 20, samples: 20 }),
  time('WebAssembly.Module (compile from bytes)', () => new WebAssembly.Module(bytes), { warmupMs: 200, sampleMs: 50, samples: 10 }),
];

console.log(harness());
printTable(`board core: small ops through BoardCore, module ${(bytes.length / 1024).toFixed(1)} KB (${bytes.length} bytes)`, rows);

// bc_outline against the kit's outline of the same points, interleaved.
const penZigzag: number[] = [];
for (let i = 0; i < 300; i++) penZigzag.push(100 + 3 * i, i % 2 ? 200 : 240);
const outlineCases: [string, number[]][] = [
  ['pen handwriting (1,000 points)', writing(1000)],
  ['pen zigzag (300 points, every point a sharp turn)', penZigzag],
  ['mouse zigzag, 20 px arms (600 samples)', mouseZigzag(600, 20, 15, 2)],
  ['mouse zigzag, 60 px arms (600 samples)', mouseZigzag(600, 60, 40, 2)],
  ...Object.entries(mouseTraces()).map(([name, t]): [string, number[]] => [`mouse ${name} (${t.points.length / 2} samples)`, t.points]),
];
const path = benchSink();
const outlines = outlineCases.map(([name, pts]) =>
  ratioRounds(
    name,
    () => rt.outline(1, 4, pts),
    () => {
      path.beginPath();
      penOutline(path, pts, strokeRadii(pts, 4), 1);
      return path.stored;
    },
    { sampleMs: 5, samples: 12, rounds: 5 },
  ),
);
printRatios('pen v1 outline: bc_outline over the kit\'s TypeScript outline (target ≤ 1.0)', 'TS outline', outlines, 1);
