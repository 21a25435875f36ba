// Ink on the board engine (kit path): one pointer-move batch of a pen
// stroke, the pen-up of a 1,500-point stroke (its cut into pieces and their
// ops, and the ink bytes when a brush is given), and one eraser move over a
// page of 2,000 strokes. Then the first paint of brush-2 strokes (every new
// stroke once the core is loaded) through the renderer, shapes from the
// real module included, as a ratio to perfect-freehand building and filling
// the same strokes the way its documentation does (outline, path data, a
// Path2D of it): target at most 1.2. Both sides fill Path2D objects of the
// same stand-in, so each pays for putting its path together.
// With BOARD_CORE_BEFORE=<file> the page's first paint is also timed with
// that build of the module in turns with this one, as a ratio (before and
// after in one process, so that a busy machine slows both alike).
// Run: npx tsx tests/bench/board-ink.ts

import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { register } from 'node:module';
import { CoreRuntime } from '@moravine/classroom-kit/board/core/bridge';
import type { PenFront } from '@moravine/classroom-kit/board/engine';
import type { BObject } from '@moravine/classroom-kit/board/model';
import { setPenRuntime } from '@moravine/classroom-kit/board/pen/front';
import { INK_FALLBACK } from '@moravine/classroom-kit/board/render/colors';
import type { DrawContext } from '@moravine/classroom-kit/board/render/context';
import { brushObjects, freehandInput, freehandPaint, freshCopies, pageStrokes, type PageStroke } from './brush-page';
import { board } from './engine-board';
import { type Contest, formatMs, harness, printRatios, printTable, ratioContests, time, type Timing, watchCollections } from './measure';
import { BenchPath2D, benchCanvas } from './path-stand-in';

// A stand-in brush as costly as one pass over the points: the engine's share is measured, not the brush's.
const pen: PenFront = { penInk: (p) => new Uint8Array(p.length / 2).fill(128), inkForPiece: () => null };

const b = await board(2000, { pen });
b.engine.setTool('pen');

let x = 0;
let batches = 0;
const batch = () => {
  // A fresh stroke now and then, so that no stroke grows past what a hand draws.
  if (++batches % 200 === 0) {
    b.engine.abortStroke();
    b.engine.beginStroke(x % 1500, 400);
  }
  const samples: number[] = [];
  for (let k = 0; k < 8; k++) {
    x += 1.5;
    samples.push(x % 1500, 400 + Math.sin(x / 40) * 100, x);
  }
  b.engine.moveStrokeBatch(samples);
};
b.engine.beginStroke(0, 400);
const move = time('pointer-move batch of 8 samples, pen stroke', batch);
b.engine.abortStroke();

const ups: number[] = [];
for (let r = 0; r < 40; r++) {
  b.engine.beginStroke(10, 10 + r);
  for (let i = 1; i < 1500; i++) b.engine.moveStroke(10 + i, 10 + r + (i % 7));
  const t0 = performance.now();
  b.engine.endStroke();
  ups.push(performance.now() - t0);
}
ups.sort((p, q) => p - q);
const penUp: Timing = { name: 'pen-up of a 1,500-point stroke: pieces, ink, ops', median: ups[20]!, p90: ups[36]!, samples: ups.length, callsPerSample: 1 };

let ex = 0;
const erase = time('eraseAt on a page of 2,000 strokes', () => {
  ex = (ex + 37) % 1500;
  b.engine.eraseAt(ex, 400);
});
b.engine.endErase();

console.log(harness());
printTable('Board ink', [move, penUp, erase]);
const ok = move.p90 <= 2 && penUp.p90 <= 5 && erase.p90 <= 4;
console.log(`Targets: move batch ≤ 2 ms (p90 ${formatMs(move.p90)}), pen-up ≤ 5 ms (p90 ${formatMs(penUp.p90)}), eraseAt ≤ 4 ms (p90 ${formatMs(erase.p90)}): ${ok ? 'met' : 'NOT MET'}`);
b.engine.dispose();
b.sync.stop();

// The first paint of brush-2 strokes against perfect-freehand, in turns.
// The renderer imports fonts through the bundler: stubbed here.
register('./asset-stub.mjs', import.meta.url);
const { drawObjects } = await import('@moravine/classroom-kit/board/render/objects');
const pkg = new URL('../../packages/board-core/', import.meta.url).pathname;
// BOARD_CORE_WASM names another build of the module to measure (an older one, for before and after).
const other = process.env.BOARD_CORE_WASM;
if (!other) execFileSync('bash', [`${pkg}build-wasm.sh`], { stdio: 'inherit' });
const rt = CoreRuntime.fromModule(new WebAssembly.Module(readFileSync(other ?? `${pkg}dist/board_core.wasm`)))!;
setPenRuntime(() => rt);
// The renderer keeps the outlines of committed strokes as Path2D objects,
// built with the flattening tolerance of kept outlines: a first paint builds
// them, as in a browser.
(globalThis as { Path2D?: unknown }).Path2D = BenchPath2D;
const canvas = benchCanvas();
const dc: DrawContext = { ctx: canvas as unknown as CanvasRenderingContext2D, scale: 1.2, palette: INK_FALLBACK, images: () => null };
const page = pageStrokes(160);
/** Fresh copies of the objects for every call, so each draw makes its shapes again. */
function freshPool(objects: BObject[]) {
  let pool: BObject[][] = [];
  let next = 0;
  return {
    take: () => pool[next++]!,
    prepare: (calls: number) => {
      pool = Array.from({ length: calls }, () => freshCopies(objects));
      next = 0;
    },
  };
}
// Many short rounds, every group in each of them: one round's ratio is a
// median of its samples, the figure the median of the rounds with their range.
const ROUNDS = { sampleMs: 20, samples: 12, rounds: 15 };
function firstPaint(name: string, strokes: readonly PageStroke[]): Contest {
  const pool = freshPool(brushObjects(rt, strokes));
  const input = freehandInput(strokes);
  return {
    name: `${name} (${strokes.length} strokes, ${strokes.reduce((n, s) => n + s.points.length / 2, 0)} points)`,
    ours: () => drawObjects(dc, pool.take()),
    ref: () => freehandPaint(input, (path) => canvas.fill(new BenchPath2D(path))),
    prepare: pool.prepare,
  };
}
const collections = watchCollections();
const paints = ratioContests(
  [firstPaint('a page of strokes', page), ...(['letter', 'word', 'mouse', 'drawing'] as const).map((kind) => firstPaint(`${kind}s only`, page.filter((s) => s.kind === kind)))],
  ROUNDS,
);
await collections(paints);
printRatios('first paint of brush-2 strokes (shapes from the core, kept outlines, fills) over perfect-freehand (getStroke, path data, Path2D, fill): target ≤ 1.2', 'freehand', paints, 1.2);

const before = process.env.BOARD_CORE_BEFORE;
if (before) {
  const old = CoreRuntime.fromModule(new WebAssembly.Module(readFileSync(before)))!;
  const pool = freshPool(brushObjects(rt, page));
  // Each side draws fresh copies with its own module: every shape is made again.
  const paintWith = (core: CoreRuntime) => () => {
    setPenRuntime(() => core);
    drawObjects(dc, pool.take());
  };
  const [row] = ratioContests([{ name: `a page of strokes, this module over ${before}`, ours: paintWith(rt), ref: paintWith(old), prepare: pool.prepare }], ROUNDS);
  printRatios('first paint of brush-2 strokes: this module over the one before', 'before', [row!]);
  setPenRuntime(() => rt);
}
