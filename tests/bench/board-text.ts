// The engine's work per keystroke while a text box is typed on a full page:
// the overlay's runs taken in, cut, and a draft scheduled. A keystroke must
// neither repaint a canvas nor publish the engine's state, and a draft
// frame goes out at most every 100 ms.
// Run: npx tsx tests/bench/board-text.ts

import type { BRun } from '@moravine/classroom-kit/board/model';
import { board } from './engine-board';
import { formatMs, harness, printTable, type Timing } from './measure';

function quantile(sorted: number[], q: number): number {
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]!;
}

const style = { color: 'black', fontSize: 30, bold: false, italic: false };

async function keystrokes(): Promise<{ timing: Timing; draws: number; publishes: number; frames: number; spanMs: number }> {
  const b = await board(3000);
  b.engine.setTool('text');
  b.engine.tapText(200, 200);
  let publishes = 0;
  const unsub = b.engine.subscribe(() => publishes++);
  b.draws.clear();
  const word = 'Hôm nay chúng em học bài phương trình bậc hai ';
  let text = '';
  const times: number[] = [];
  const framesBefore = b.socket.frames('textDraft').length;
  const t0 = Date.now();
  for (let i = 0; i < 1500; i++) {
    text += word[i % word.length];
    // A box with three styles, as the overlay reports it.
    const runs: BRun[] = [
      { text: text.slice(0, 5), ...style, bold: true },
      { text: text.slice(5, 20), ...style, color: 'red' },
      { text: text.slice(20), ...style },
    ].filter((r) => r.text !== '');
    const s = performance.now();
    b.engine.updateText(runs);
    times.push(performance.now() - s);
  }
  const spanMs = Date.now() - t0;
  unsub();
  times.sort((x, y) => x - y);
  const draws = [...b.draws.values()].reduce((n, v) => n + v, 0);
  const frames = b.socket.frames('textDraft').length - framesBefore;
  b.engine.dispose();
  b.sync.stop();
  return {
    timing: { name: 'updateText, box up to 1,500 characters in 3 runs', median: quantile(times, 0.5), p90: quantile(times, 0.9), samples: times.length, callsPerSample: 1 },
    draws,
    publishes,
    frames,
    spanMs,
  };
}

console.log(harness());
const r = await keystrokes();
printTable('Text box typing', [r.timing]);
const ok = r.timing.p90 <= 1 && r.draws === 0 && r.publishes === 0 && r.frames <= Math.ceil(r.spanMs / 100) + 1;
console.log(`\nDraw events ${r.draws}, state publishes ${r.publishes}, draft frames ${r.frames} in ${r.spanMs} ms of typing`);
console.log(`Targets: keystroke ≤ 1 ms (p90 ${formatMs(r.timing.p90)}), no repaint, no publish, ≤ 10 drafts a second: ${ok ? 'met' : 'NOT MET'}`);
