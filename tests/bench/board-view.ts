// The class view's VS_TICK through the kit's bridge in the cases that do
// work (target: under 0.1 ms each): a follower easing towards the
// teacher's view, a controller in a gesture whose tick sends live frames,
// and the view shell's whole pump (command, tick, snapshot) for a pinch.
// Run: npx tsx tests/bench/board-view.ts (builds the module first if needed)

import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { BoardCore, CoreRuntime } from '@moravine/classroom-kit/board/core/bridge';
import { BoardView, type ViewHost } from '@moravine/classroom-kit/board/view';
import { harness, printTable, time } from './measure';

const pkg = new URL('../../packages/board-core/', import.meta.url).pathname;
execFileSync('bash', [`${pkg}build-wasm.sh`], { stdio: 'inherit' });
const module = new WebAssembly.Module(readFileSync(`${pkg}dist/board_core.wasm`));
const rt = CoreRuntime.fromModule(module)!;

let now = 0;
let sentAt = 1;

// A follower that never arrives: every tick eases, and a new teacher view comes every 20 ticks.
const follower = new BoardCore(rt);
follower.viewRole('follower');
let fTicks = 0;
function followerTick() {
  if (fTicks++ % 20 === 0) {
    const far = fTicks % 40 === 1;
    follower.viewRemote(far ? { x: 12000, y: 6750, zoom: 4000 } : { x: 0, y: 0, zoom: 1000 }, 'u-gv', sentAt++, false);
  }
  return follower.viewTick((now += 16));
}

// A controller zooming: an input, then the tick that decides the live frame.
const controller = new BoardCore(rt);
controller.viewRole('controller');
let cIn = 0;
function controllerTick() {
  controller.viewInput({ kind: 'zoomAt', u: 0.3, v: 0.6, factor: cIn++ % 40 < 20 ? 1.02 : 1 / 1.02 }, now);
  return controller.viewTick((now += 16));
}

// The shell: a pinch step through BoardView, its pump included.
const timers = { setTimeout: () => 0, clearTimeout: () => {} };
const host: ViewHost = {
  now: () => now,
  wall: () => 1.7e12 + now,
  pageId: () => 'p1',
  sendLive: () => {},
  sendCommit: () => {},
  changed: () => {},
  lockedHint: () => {},
  timers,
};
const shell = new BoardView(host, () => rt);
shell.start();
shell.setRole('controller');
let pIn = 0;
function shellPinch() {
  now += 16;
  const s = 0.1 + (pIn++ % 30) * 0.005;
  return shell.input({ kind: 'pinch', start: { x: 0, y: 0, zoom: 1 }, a0: [0.45, 0.5], b0: [0.55, 0.5], a1: [0.5 - s, 0.5], b1: [0.5 + s, 0.5] });
}

const rows = [
  time('VS_TICK, follower easing to the class view', followerTick),
  time('VS_INPUT + VS_TICK, controller zooming (live frames)', controllerTick),
  time('BoardView pinch step (input, tick, snapshot)', shellPinch),
];

console.log(harness());
printTable('class view: the view machine through BoardCore and the view shell (target under 0.1 ms)', rows);
const worst = Math.max(...rows.map((r) => r.median));
if (worst >= 0.1) {
  console.error(`over the 0.1 ms target: ${worst} ms`);
  process.exitCode = 1;
}
