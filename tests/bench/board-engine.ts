// The board engine's two hot paths: an op received on a full page (frame
// decoded by board sync, applied, and drawn without repainting the page),
// and a page's snapshot turned into a ready page.
// Run: npx tsx tests/bench/board-engine.ts

import type { DrawLayer } from '@moravine/classroom-kit/board/engine';
import { ops } from '@moravine/classroom-kit/board/model';
import { board, rnd, strokeAt } from './engine-board';
import { formatMs, harness, printTable, timeAsync, type Timing } from './measure';

function quantile(sorted: number[], q: number): number {
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]!;
}

async function receivedOps(): Promise<{ timing: Timing; draws: Map<DrawLayer, number>; size: number }> {
  const b = await board(5000);
  let seq = 0;
  const receive = () => {
    const i = ++seq;
    // Half from machines whose keys fall below the top of the page.
    const zKey = i % 2 === 0 ? `zz${String(i).padStart(6, '0')}` : `m${String(Math.floor(rnd() * 5000)).padStart(6, '0')}x`;
    b.socket.broadcast(i, ops.addObject('p1', strokeAt(`r${i}`, zKey)), `u${i % 30}`);
  };
  for (let i = 0; i < 300; i++) receive();
  b.draws.clear();
  const times: number[] = [];
  for (let i = 0; i < 1000; i++) {
    const t0 = performance.now();
    receive();
    times.push(performance.now() - t0);
  }
  times.sort((x, y) => x - y);
  const timing: Timing = { name: 'received AddObject, page of 5,300–6,300 objects', median: quantile(times, 0.5), p90: quantile(times, 0.9), samples: times.length, callsPerSample: 1 };
  const size = b.engine.objectCount('p1');
  b.engine.dispose();
  b.sync.stop();
  return { timing, draws: b.draws, size };
}

async function pageReady(): Promise<Timing> {
  const b = await board(2000);
  const t = await timeAsync('2,000-object snapshot bytes → page ready', () => b.engine.reloadPage('p1'), { warmups: 3, samples: 20 });
  b.engine.dispose();
  b.sync.stop();
  return t;
}

console.log(harness());
const r = await receivedOps();
const ready = await pageReady();
printTable('Board engine', [r.timing, ready]);
const layers = [...r.draws.entries()].map(([k, v]) => `${k} ${v}`).join(', ');
console.log(`\nDraw events for the 1,000 received ops: ${layers} (page at ${r.size} objects)`);
const ok = r.timing.p90 <= 1 && ready.p90 <= 300 && !r.draws.has('static');
console.log(
  `Targets: received op ≤ 1 ms (p90 ${formatMs(r.timing.p90)}), no full repaint (${r.draws.get('static') ?? 0} static), page ready ≤ 300 ms (p90 ${formatMs(ready.p90)}): ${ok ? 'met' : 'NOT MET'}`,
);
