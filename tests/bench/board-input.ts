// Board input's own cost per pointer move, outside the engine: the handler
// that turns one move event with its coalesced samples into one engine
// batch (a no-op engine here), the hover path, and a finger pinch move.
// Target: under 0.5 ms per move.
// Run: npx tsx tests/bench/board-input.ts

import { attachBoardInput } from '@moravine/classroom-kit/board/input';
import { fakeEngine, fakeEnv, FakeLayer, pointer } from '@moravine/classroom-kit/board/input/fakes';
import type { InputEngine } from '@moravine/classroom-kit/board/input';
import { formatMs, harness, printTable, time } from './measure';

const TARGET_MS = 0.5;

function rig(tool: 'pen' | 'select') {
  const layer = new FakeLayer();
  const fe = fakeEngine({ state: { tool }, hoverCursor: 'move' });
  // Nothing recorded: only input's share is timed.
  const noop = () => undefined;
  const engine: InputEngine = {
    ...fe.engine,
    beginStroke: () => true,
    moveStrokeBatch: noop,
    pinch: noop,
    pointerHover: noop,
    hoverCursor: () => 'move',
  };
  const { env, clock } = fakeEnv();
  attachBoardInput(layer, engine, { toBoard: (x, y) => ({ x: x * 2, y: y * 2 }), toFrac: (x, y) => ({ u: x / 1000, v: y / 500 }) }, env);
  return { layer, clock };
}

// A stroke move with 8 coalesced samples (a 240 Hz pen between two frames at 30 Hz).
const stroke = rig('pen');
stroke.layer.fire('pointerdown', pointer({ clientX: 10, clientY: 10 }, stroke.clock.t));
let x = 10;
const samples = Array.from({ length: 8 }, () => pointer({ clientX: 0, clientY: 0 }, stroke.clock.t));
const move = pointer({ clientX: 0, clientY: 0, coalesced: null }, stroke.clock.t);
move.getCoalescedEvents = () => samples;
const strokeMove = time('stroke move, 8 coalesced samples', () => {
  for (const s of samples) {
    x = (x + 1.25) % 900;
    s.clientX = x;
    s.clientY = 200 + (x % 50);
  }
  stroke.layer.fire('pointermove', move);
});

const hover = rig('select');
const hoverEvent = pointer({ clientX: 10, clientY: 10, buttons: 0 }, hover.clock.t);
const hoverMove = time('hover move with the cursor query', () => {
  hoverEvent.clientX = (hoverEvent.clientX + 1) % 900;
  hover.layer.fire('pointermove', hoverEvent);
});

const pinch = rig('pen');
const f = (id: number, cx: number) => pointer({ pointerId: id, pointerType: 'touch', isPrimary: id === 1, clientX: cx, clientY: 200, width: 20 }, pinch.clock.t);
pinch.layer.fire('pointerdown', f(1, 100));
pinch.layer.fire('pointerdown', f(2, 300));
const pinchEvent = f(2, 300);
const pinchMove = time('pinch move of one finger', () => {
  pinchEvent.clientX = 300 + ((pinchEvent.clientX + 1) % 200);
  pinch.layer.fire('pointermove', pinchEvent);
});

console.log(harness());
const rows = [strokeMove, hoverMove, pinchMove];
printTable('Board input per pointer move (engine calls are no-ops)', rows);
const worst = Math.max(...rows.map((r) => r.p90));
console.log(`Target: every move under ${TARGET_MS} ms (worst p90 ${formatMs(worst)}): ${worst < TARGET_MS ? 'met' : 'NOT MET'}`);
