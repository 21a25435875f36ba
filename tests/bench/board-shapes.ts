// The shape tool's assists on a full page: 5,000 shapes (about 20,000 snap
// points), each pointer move of a drag through the assists, and what the
// drag sends: nothing until the release, then one AddObject.
// Run: npx tsx tests/bench/board-shapes.ts

import { setObject } from '@moravine/classroom-kit/board/model/boxes';
import type { BObject } from '@moravine/classroom-kit/board/model';
import { ObjectType } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { anchorPoints, assistBox, assistLine } from '@moravine/classroom-kit/board/shapeassist';
import { board, rnd } from './engine-board';
import { formatMs, harness, printTable, time, type Timing } from './measure';

function shapeAt(i: number): BObject {
  const x = rnd() * 1500;
  const y = rnd() * 820;
  const w = 10 + rnd() * 80;
  const h = 10 + rnd() * 60;
  const kind = i % 20;
  const base = { id: `s${i}`, groupId: '', zKey: `m${String(i).padStart(6, '0')}` };
  const style = { color: 'blue', size: 4 };
  // 4 in 20 rectangles, 4 ellipses, 6 lines, 6 triangles: about 4.3 snap points each.
  if (kind < 4) return { ...base, type: ObjectType.RECT, props: { ...style, points: [], box: { x, y, w, h } } };
  if (kind < 8) return { ...base, type: ObjectType.ELLIPSE, props: { ...style, points: [], box: { x, y, w, h } } };
  if (kind < 14) return { ...base, type: ObjectType.LINE, props: { ...style, points: [x, y, x + w, y + h] } };
  return { ...base, type: ObjectType.POLYGON, props: { ...style, points: [x + w / 2, y, x + w, y + h, x, y + h] } };
}

const b = await board(0);
const page = b.engine.page('p1')!;
for (let i = 0; i < 5000; i++) setObject(page, shapeAt(i));
const anchors = anchorPoints(page);
b.engine.setUnitsPerCssPx(1);

// Pointer positions of a drag across the page.
const path: number[] = [];
for (let i = 0; i < 1000; i++) path.push(100 + i * 1.3, 100 + i * 0.7);
let k = 0;
const next = (): [number, number] => {
  const j = (k++ % 1000) * 2;
  return [path[j]!, path[j + 1]!];
};

const rows: Timing[] = [
  time('assistBox, 1 move', () => {
    const [x, y] = next();
    return assistBox(100, 100, x, y, { anchors, tol: 10 });
  }),
  time('assistLine, 1 move', () => {
    const [x, y] = next();
    return assistLine(100, 100, x, y, { anchors, tol: 10 });
  }),
  time('anchorPoints of the page (once per press)', () => anchorPoints(page), { samples: 50 }),
];

// The engine's drag: every move through the assists and the live layer's notice.
b.engine.setShape('rect');
const framesBefore = b.socket.frames('strokeProgress').length + b.socket.ops().length;
b.engine.beginStroke(100, 100);
rows.push(
  time('engine shape move (assists + guide)', () => {
    const [x, y] = next();
    b.engine.moveStroke(x, y);
  }),
);
const whileDragging = b.socket.frames('strokeProgress').length + b.socket.ops().length - framesBefore;
b.engine.endStroke();
await new Promise((r) => setTimeout(r, 0));
const atRelease = b.socket.ops().length;

console.log(harness());
printTable(`Shape assists, page of 5,000 shapes (${anchors.length / 2} snap points)`, rows);
const move = rows[3]!;
const ok = rows[0]!.median <= 0.5 && rows[1]!.median <= 0.5 && move.median <= 0.5 && whileDragging === 0 && atRelease === 1;
console.log(`\nFrames and ops sent while dragging: ${whileDragging}; ops after the release: ${atRelease}`);
console.log(`Targets: assist per move ≤ 0.5 ms (median box ${formatMs(rows[0]!.median)}, line ${formatMs(rows[1]!.median)}, engine move ${formatMs(move.median)}), nothing sent while dragging, one op at the release: ${ok ? 'met' : 'NOT MET'}`);
b.engine.dispose();
b.sync.stop();
