// The select tool on a full page of 5,000 strokes through the board core:
// the hit test of a press, a marquee, each move of a 700-object drag (the
// core's update and the live layer's frame and chrome), the release that
// sends the move in three ops, and a hover that must not read every object.
// Run: npx tsx tests/bench/board-select.ts

import { readFileSync } from 'node:fs';
import { CoreRuntime } from '@moravine/classroom-kit/board/core/bridge';
import { selectItems } from '@moravine/classroom-kit/board/canvas/select-chrome';
import { board } from './engine-board';
import { formatMs, harness, printTable, time, type Timing } from './measure';

const pkg = new URL('../../packages/board-core/', import.meta.url).pathname;
const rt = CoreRuntime.fromModule(new WebAssembly.Module(readFileSync(`${pkg}dist/board_core.wasm`)))!;

const b = await board(5000, { core: rt });
const e = b.engine;
e.setUnitsPerCssPx(1);
e.setTool('select');
const page = e.page('p1')!;
const opts = { tol: 10, rotGap: 28 };
const toPx = (x: number, y: number): [number, number] => [x, y];

// Presses on the objects' first points and on empty places, each cancelled.
const objs = [...page.objects.values()];
let k = 0;
const rows: Timing[] = [
  time('press (hit test, select, start a move)', () => {
    const o = objs[k++ % objs.length]!;
    const r = e.pressSelect(o.props.points[0]!, o.props.points[1]!, opts);
    e.cancelGestures();
    return r;
  }),
  time('marquee of a quarter of the page (press, drag, release)', () => {
    e.clearSelection();
    e.pressSelect(-40, -40, opts);
    e.dragSelect(800, 450, {});
    e.releaseSelect();
    return e.getState().selection.length;
  }),
];

// A selection of 700: the marquee over the band that holds them, its edge
// found coarsely, then finely.
const band = (h: number): number => {
  e.clearSelection();
  e.pressSelect(-40, -40, opts);
  e.dragSelect(1640, h, {});
  e.releaseSelect();
  return e.getState().selection.length;
};
let h = 100;
while (band(h) < 700 && h < 900) h += 2;
h -= 2;
while (band(h) < 700 && h < 900) h += 0.01;
const selected = e.getState().selection.length;
const inside = objs.find((o) => e.getState().selection.includes(o.id))!;
const [sx, sy] = [inside.props.points[0]!, inside.props.points[1]!];
if (e.pressSelect(sx, sy, opts) !== 'drag') throw new Error('no drag started');
let m = 0;
rows.push(
  time('700-object drag, one move (core update + live items)', () => {
    m++;
    e.dragSelect(sx + (m % 200), sy + ((m * 7) % 100), {});
    return selectItems(e, page, toPx);
  }),
);
e.cancelGestures();

// The release: three TransformObjects applied here and sent. Each sample
// moves the selection once more, back and forth.
let back = false;
rows.push(
  time(
    'release of the 700-object drag (apply, send, undo entry)',
    () => {
      e.pressSelect(sx, sy, opts);
      e.dragSelect(sx + (back ? -3 : 3), sy, {});
      back = !back;
      e.releaseSelect();
    },
    { samples: 30, sampleMs: 20 },
  ),
);
const sentLast = b.sync.pendingOf('p1').slice(-3).map((op) => (op.kind.value as { ids?: string[] }).ids?.length ?? 0);
const chunks = [300, 300, selected - 600].join();

// Hover: counts every read of the page's objects as a whole.
let scans = 0;
const objects = page.objects as Map<string, unknown>;
for (const name of ['values', 'keys', 'entries', 'forEach', Symbol.iterator] as const) {
  const f = (objects as unknown as Record<PropertyKey, (...a: unknown[]) => unknown>)[name]!;
  Object.defineProperty(objects, name, { value: (...a: unknown[]) => (scans++, f.apply(objects, a)), configurable: true });
}
rows.push(time('hoverCursor over a 700-object selection', () => e.hoverCursor(sx + 3, sy + 3, opts)));
const hoverScans = scans;

console.log(harness());
printTable(`The select tool, page of 5,000 strokes, ${selected} selected for the drag`, rows);
const [press, marquee, move, release] = rows as [Timing, Timing, Timing, Timing, Timing];
const ok = press.median <= 2 && marquee.median <= 10 && move.median <= 16 && release.median <= 20 && hoverScans === 0 && sentLast.join() === chunks;
console.log(`\nIds per op of the release: ${sentLast.join(', ')}; whole-page reads by hoverCursor: ${hoverScans}`);
console.log(
  `Targets: press ≤ 2 ms (${formatMs(press.median)}), marquee ≤ 10 ms (${formatMs(marquee.median)}), drag move ≤ 16 ms (${formatMs(move.median)}), release ≤ 20 ms (${formatMs(release.median)}), hover reads no page: ${ok ? 'met' : 'NOT MET'}`,
);
e.dispose();
b.sync.stop();
