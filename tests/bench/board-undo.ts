// Undo of a 300-piece eraser drag (computing its ops against a page of
// 2,000 objects: the target is under 5 ms), the same undo through the
// engine (ops applied and handed to board sync), and one page thumbnail
// drawn by the default painter (target under 8 ms of script). Node has no
// canvas: the painter draws into a 2D context that only records the calls,
// so the figure is the script's share; the raster work is the browser's.
// Run: npx tsx tests/bench/board-undo.ts

import { newPage, type BObject } from '@moravine/classroom-kit/board/model';
import { newUndo, push, undo, type UndoEntry } from '@moravine/classroom-kit/board/undo';
import { canvasThumbPainter } from '@moravine/classroom-kit/board/engine/thumb-painter';
import { thumbSize } from '@moravine/classroom-kit/board/engine/thumbs';
import { board, strokeAt } from './engine-board';
import { formatMs, harness, printTable, time, timeAsync } from './measure';

const PIECES = 300;

/** A drag that cut one stroke into 300 pieces, half of them erased again later in the drag. */
function dragEntry(): { entry: UndoEntry; pieces: BObject[] } {
  const orig = strokeAt('orig', 'm000000');
  const items: UndoEntry[] = [{ kind: 'del', pageId: 'p1', obj: orig }];
  const pieces: BObject[] = [];
  for (let i = 0; i < PIECES; i++) {
    const piece = { ...strokeAt(`piece${i}`, `n${String(i).padStart(6, '0')}`), groupId: 'orig' };
    items.push({ kind: 'add', pageId: 'p1', obj: piece });
    if (i % 2 === 1) items.push({ kind: 'del', pageId: 'p1', obj: piece });
    else pieces.push(piece);
  }
  return { entry: { kind: 'batch', pageId: 'p1', items }, pieces };
}

function computeOnly() {
  const { entry, pieces } = dragEntry();
  const objects = new Map<string, BObject>();
  for (let i = 0; i < 2000; i++) objects.set(`o${i}`, strokeAt(`o${i}`, `m${String(i).padStart(6, '0')}`));
  for (const p of pieces) objects.set(p.id, p);
  let n = 0;
  // A fresh stack each call: the rename map stays as small as a real stack keeps it.
  return time(`undo of a ${PIECES}-piece drag: ops computed (page of 2,150)`, () => undo(push(newUndo(), entry), () => objects, () => `x${++n}`));
}

async function throughEngine() {
  const b = await board(2000);
  const t = await timeAsync(`undo of a ${PIECES}-piece drag through the engine (applied, sent)`, async () => {
    const { entry, pieces } = dragEntry();
    const page = b.engine.page('p1')!;
    for (const p of pieces) page.objects.set(p.id, p);
    page.objects.delete('orig');
    b.engine.seams.undoPush(entry);
    b.engine.undoOnce();
    // Settle what went out so the next sample starts from the same queue.
    for (const op of b.socket.ops()) b.socket.ack(op.opId, 0);
    b.socket.sent.length = 0;
  }, { warmups: 3, samples: 30 });
  b.engine.dispose();
  b.sync.stop();
  return t;
}

function thumbnail() {
  const page = newPage();
  for (let i = 0; i < 1000; i++) page.objects.set(`o${i}`, strokeAt(`o${i}`, `m${String(i).padStart(6, '0')}`));
  let calls = 0;
  const ctx = new Proxy({}, { get: (_, k) => (k === 'canvas' ? null : () => void calls++), set: () => true });
  (globalThis as { document?: unknown }).document = {
    createElement: () => ({ width: 0, height: 0, getContext: () => ctx, toDataURL: () => `data:${calls}` }),
  };
  const painter = canvasThumbPainter();
  const job = { page, bgKey: null, ...thumbSize(undefined) };
  return time('thumbnail of a page of 1,000 strokes (script share)', () => painter.draw(job));
}

console.log(harness());
const compute = computeOnly();
const engine = await throughEngine();
const thumb = thumbnail();
printTable('Board undo and thumbnails', [compute, engine, thumb]);
const ok = compute.p90 < 5 && thumb.p90 < 8;
console.log(`Targets: undo ops < 5 ms (p90 ${formatMs(compute.p90)}), thumbnail < 8 ms of script (p90 ${formatMs(thumb.p90)}): ${ok ? 'met' : 'NOT MET'}`);
