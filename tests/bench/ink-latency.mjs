// Ink latency: from a pointer sample's time stamp to the first frame whose
// canvas holds ink under it (in the Linux window: from the moment its move
// was handed to xdotool, see `windowPages`), on the student board
// screen of the kit lab (on Canvas 2D) and on a minimal
// reference page served beside it (a canvas of the same size that strokes a
// segment in its pointermove handler). Real input, a mouse on whole pixels
// at 125 Hz; strokes are taken in turn on the two pages, the order swapped
// every round.
//
// Every sample counts, coalesced ones included: the page notes its time
// stamp and how many frames had begun when its pointer move arrived. Once
// the frame callbacks of a frame have run (the board paints in one), the
// page reads the pixels under every sample not inked yet; a sample's frame
// is the first one begun after its move arrived whose canvas holds the ink,
// its latency that moment minus the sample's time stamp. "Late" counts
// samples inked in a later frame than that first one.
//
//   node tests/bench/ink-latency.mjs [rounds] [moves per stroke]
//       in headless Chromium (Debian's, through playwright-core)
//   MORAVINE_TEST_BACKEND=webkitgtk bash scripts/with-xvfb.sh node tests/bench/ink-latency.mjs --window [rounds] [moves]
//       in the Linux window: the framework's test shell (GTK and WebKit;
//       without the variable, its Chromium window) under Xvfb, the pointer
//       moved by xdotool (build/native first)
import { spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { buildLab, serveLab } from '../browser/lib/lab-server.mjs';

const args = process.argv.slice(2);
const WINDOW = args[0] === '--window';
if (WINDOW) args.shift();
const ROUNDS = Number(args[0] ?? 8);
const MOVES = Number(args[1] ?? 60);
const STEP_PX = 6;
const MOVE_GAP_MS = 8;
const TARGET = 1.15;
const CLOCK_TRIPS = 16;

// Installed in both pages before their own scripts ask for frames: frame
// callbacks run from one callback of the web view, in the order they were
// asked for, then the hooks of `window.afterFrameCallbacks`. What a canvas
// holds then is what the frame shows.
function frameHook() {
  const native = window.requestAnimationFrame.bind(window);
  let list = new Map();
  let next = 1;
  let handle = 0;
  const after = [];
  const run = (t) => {
    handle = 0;
    const now = list;
    list = new Map();
    for (const fn of now.values()) {
      try {
        fn(t);
      } catch (e) {
        reportError(e);
      }
    }
    for (const fn of after) fn(t);
  };
  window.requestAnimationFrame = (fn) => {
    const id = next++;
    list.set(id, fn);
    if (!handle) handle = native(run);
    return id;
  };
  window.cancelAnimationFrame = (id) => {
    list.delete(id);
  };
  window.afterFrameCallbacks = after;
}

// The latency recorder over one canvas; answers the canvas's box. Each
// inked sample comes back with its position, its time stamp and the moment
// its frame was ready, on the page's clock.
function probe(canvasSelector) {
  const canvas = document.querySelector(canvasSelector);
  const ctx = canvas.getContext('2d');
  const r = canvas.getBoundingClientRect();
  const k = canvas.width / r.width;
  let frame = 0;
  let on = false;
  const pending = [];
  const done = [];
  // One read of the canvas per frame: the box around every sample waiting
  // (reading back a canvas can cost a web view a good part of a frame).
  const px = (x, y) => [Math.round((x - r.left) * k), Math.round((y - r.top) * k)];
  window.afterFrameCallbacks.push(() => {
    if (!on) return;
    const m = ++frame;
    const ready = performance.now();
    const waiting = pending.filter((e) => e.seen < m);
    if (waiting.length === 0) return void requestAnimationFrame(() => {});
    const at = waiting.map((e) => px(e.x, e.y));
    const x0 = Math.max(0, Math.min(...at.map((p) => p[0])) - 1);
    const y0 = Math.max(0, Math.min(...at.map((p) => p[1])) - 1);
    const w = Math.min(canvas.width, Math.max(...at.map((p) => p[0])) + 2) - x0;
    const h = Math.min(canvas.height, Math.max(...at.map((p) => p[1])) + 2) - y0;
    const d = w > 0 && h > 0 ? ctx.getImageData(x0, y0, w, h).data : new Uint8ClampedArray(0);
    const inked = ([cx, cy]) => {
      for (let y = cy - 1; y <= cy + 1; y++) {
        for (let x = cx - 1; x <= cx + 1; x++) {
          if (x >= x0 && y >= y0 && x < x0 + w && y < y0 + h && d[((y - y0) * w + (x - x0)) * 4 + 3] > 0) return true;
        }
      }
      return false;
    };
    waiting.forEach((e, i) => {
      if (!inked(at[i])) return;
      done.push({ x: e.x, y: e.y, stamp: e.stamp, ready, late: m - (e.seen + 1) });
      pending.splice(pending.indexOf(e), 1);
    });
    // Frames go on while measuring, whatever the page asks for.
    requestAnimationFrame(() => {});
  });
  // Before the page's own handlers (capture, on the window): the samples of
  // a drag after its press; one that did not move the pointer (the move a
  // press can bring) inks nothing new.
  const known = new Set();
  let last = null;
  window.addEventListener('pointerdown', (e) => (last = [e.clientX, e.clientY]), true);
  window.addEventListener(
    'pointermove',
    (e) => {
      if (!on || !e.buttons || !last) return;
      const list = e.getCoalescedEvents?.() ?? [];
      for (const c of list.length > 0 ? list : [e]) {
        if (known.has(c.timeStamp) || (last && c.clientX === last[0] && c.clientY === last[1])) continue;
        known.add(c.timeStamp);
        last = [c.clientX, c.clientY];
        pending.push({ x: c.clientX, y: c.clientY, stamp: c.timeStamp, seen: frame });
      }
    },
    true,
  );
  // The last hover position, to find the page's origin in the window.
  window.addEventListener('mousemove', (e) => (window.inkProbeHover = [e.clientX, e.clientY]), true);
  window.inkProbe = {
    start() {
      pending.length = 0;
      done.length = 0;
      known.clear();
      last = null;
      on = true;
      requestAnimationFrame(() => {});
    },
    // Two more frames for the last ink, then what was measured.
    async stop() {
      await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(ok, 0))));
      on = false;
      return { done: done.slice(), missed: pending.length };
    },
  };
  return { left: r.left, top: r.top, width: r.width, height: r.height };
}

// The reference page and its script, written into the lab's folder so that
// it is served like the lab (same server, same page policy).
function writeReference(dir, w, h, dpr) {
  writeFileSync(
    `${dir}/ink-reference.html`,
    `<!doctype html><html><head><link rel="stylesheet" href="ink-reference.css"></head><body>
<canvas id="ref" width="${Math.round(w * dpr)}" height="${Math.round(h * dpr)}"></canvas>
<script src="ink-reference.js"></script></body></html>`,
  );
  // A stylesheet of its own: the page policy refuses style attributes.
  writeFileSync(`${dir}/ink-reference.css`, `body { margin: 0; } #ref { position: absolute; left: 40px; top: 40px; width: ${w}px; height: ${h}px; }`);
  writeFileSync(
    `${dir}/ink-reference.js`,
    `const c = document.getElementById('ref');
const g = c.getContext('2d');
const k = c.width / ${w};
g.lineWidth = 2.25 * k; g.lineCap = 'round'; g.strokeStyle = '#1C1939';
let last = null;
c.addEventListener('pointerdown', (e) => { c.setPointerCapture(e.pointerId); last = [e.offsetX, e.offsetY]; });
c.addEventListener('pointermove', (e) => {
  if (!last) return;
  g.beginPath(); g.moveTo(last[0] * k, last[1] * k); g.lineTo(e.offsetX * k, e.offsetY * k); g.stroke();
  last = [e.offsetX, e.offsetY];
});
c.addEventListener('pointerup', () => { last = null; g.clearRect(0, 0, c.width, c.height); });
`,
  );
}

// The pointer path of one stroke in a box: along a row in steps of 6 px,
// back and forth, 8 px lower each pass, so that no pixel is inked twice.
function path(box, row) {
  const y0 = box.top + box.height * (0.2 + 0.15 * (row % 5));
  const x0 = box.left + 20;
  const span = Math.floor((box.width - 40) / STEP_PX);
  return Array.from({ length: MOVES + 1 }, (_, i) => {
    const pass = Math.floor(i / span);
    const j = i % span;
    const x = pass % 2 === 0 ? x0 + j * STEP_PX : x0 + (span - j) * STEP_PX;
    return { x: Math.round(x), y: Math.round(y0 + pass * 8) };
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const pct = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[Math.min(s.length - 1, Math.floor(p * s.length))] : NaN;
};

// Chromium: the DevTools protocol's mouse, one move every 8 ms.
async function chromiumPages(server) {
  const { chromium } = await import('playwright-core');
  const { CHROMIUM_PATH } = await import('../browser/lib/lab.mjs');
  const { newContext } = await import('../browser/lib/context.mjs');
  const browser = await chromium.launch({ executablePath: CHROMIUM_PATH, headless: true, chromiumSandbox: process.getuid?.() !== 0 });
  const open = async (url, ready, canvas, prepare = '') => {
    const context = await newContext(browser, { viewport: { width: 1280, height: 800 } });
    await context.addInitScript(frameHook);
    const page = await context.newPage();
    await page.goto(url);
    if (ready) await page.waitForSelector(ready, { timeout: 30_000 });
    if (prepare) await page.evaluate(prepare);
    const box = await page.evaluate(probe, canvas);
    const cdp = await context.newCDPSession(page);
    const mouse = (type, p, buttons) => cdp.send('Input.dispatchMouseEvent', { type, button: buttons || type !== 'mouseMoved' ? 'left' : 'none', buttons, clickCount: 1, ...p });
    return {
      box,
      dpr: await page.evaluate(() => devicePixelRatio),
      async stroke(row) {
        const pts = path(box, row);
        await page.evaluate(() => window.inkProbe.start());
        await mouse('mouseMoved', pts[0], 0);
        await mouse('mousePressed', pts[0], 1);
        const sent = [];
        const start = performance.now();
        for (let i = 1; i < pts.length; i++) {
          const due = start + i * MOVE_GAP_MS;
          while (performance.now() < due - 1) await sleep(Math.max(0, due - performance.now() - 1));
          sent.push(mouse('mouseMoved', pts[i], 1));
        }
        await Promise.all(sent);
        await sleep(50);
        await mouse('mouseReleased', pts.at(-1), 0);
        return page.evaluate(() => window.inkProbe.stop());
      },
    };
  };
  return { open, close: () => browser.close() };
}

/** This process's wall clock, in ms with its fraction. */
const wallNow = () => performance.timeOrigin + performance.now();

// The page's clock against this process's, both counted on the system's
// wall clock: the page's answer from the round trip that came back soonest,
// taken at the trip's middle; `within` is half that trip. `origin` is the
// page's time origin, to put wall times on its performance.now().
async function pageClock(shell) {
  let best = null;
  for (let i = 0; i < CLOCK_TRIPS; i++) {
    const t0 = wallNow();
    const page = await shell.evaluate('return [performance.timeOrigin, performance.now()]');
    const t1 = wallNow();
    if (!best || t1 - t0 < 2 * best.within) best = { offset: page[0] + page[1] - (t0 + t1) / 2, within: (t1 - t0) / 2, origin: page[0] };
  }
  return best;
}

// The Linux window: the test shell on the X display, the real pointer moved
// by xdotool. WebKitGTK's event stamps are on a clock of their own (the X
// server's time, moved by an offset of each document's), so a sample's time
// is when its move was handed to xdotool, on the wall clock, which the
// page's time origin is counted on too.
async function windowPages(server) {
  const { startShell, windowId, waitFor, xdotool } = await import('../e2e/lib/shell.mjs');
  const shells = [];
  const open = async (url, ready, canvas, prepare = '') => {
    const shell = await startShell(null, { url, foreignOrigins: [server.url.replace(/\/$/, '')] });
    shells.push(shell);
    const xid = await windowId(shell);
    await waitFor(() => shell.evaluate(`return document.readyState === 'complete' && ${ready ? `!!document.querySelector(${JSON.stringify(ready)})` : 'true'}`), {
      what: `${url} ready`,
      timeout: 30_000,
    });
    if (prepare) await shell.evaluate(`${prepare}; return true`);
    const box = await shell.evaluate(`(${frameHook})(); return (${probe})(${JSON.stringify(canvas)});`);
    // Where the page's origin lies in the window: a hover at a known spot.
    await xdotool('windowactivate', '--sync', xid);
    await xdotool('mousemove', '--window', xid, '300', '300');
    const seen = await waitFor(() => shell.evaluate('return window.inkProbeHover ?? null'), { what: 'a hover on the page' });
    const dx = 300 - seen[0];
    const dy = 300 - seen[1];
    const at = (p) => `${Math.round(p.x + dx)} ${Math.round(p.y + dy)}`;
    const clock = await pageClock(shell);
    return {
      box,
      clock,
      dpr: await shell.evaluate('return devicePixelRatio'),
      async stroke(row) {
        const pts = path(box, row);
        await xdotool('windowactivate', '--sync', xid);
        await shell.evaluate('window.inkProbe.start(); return true');
        // One xdotool reading its commands from a pipe: each move leaves
        // when it is written, and that moment is its time.
        const mover = spawn('xdotool', ['-'], { stdio: ['pipe', 'ignore', 'inherit'] });
        const exited = new Promise((ok) => mover.on('exit', ok));
        mover.stdin.write(`mousemove --window ${xid} ${at(pts[0])}\nmousedown 1\n`);
        const sent = new Map();
        const start = performance.now();
        for (let i = 1; i < pts.length; i++) {
          const due = start + i * MOVE_GAP_MS;
          while (performance.now() < due - 1) await sleep(Math.max(0, due - performance.now() - 1));
          while (performance.now() < due);
          mover.stdin.write(`mousemove --window ${xid} ${at(pts[i])}\n`);
          sent.set(`${pts[i].x},${pts[i].y}`, wallNow());
        }
        await sleep(50);
        mover.stdin.end('mouseup 1\n');
        await exited;
        const got = await shell.evaluate('return await window.inkProbe.stop()');
        // A sample's time is its move's, on the page's clock.
        const done = [];
        for (const d of got.done) {
          const t = sent.get(`${d.x},${d.y}`);
          if (t !== undefined) done.push({ ...d, stamp: t + clock.offset - clock.origin });
        }
        return { done, missed: got.missed + got.done.length - done.length };
      },
    };
  };
  return { open, close: async () => Promise.all(shells.map((s) => s.stop())) };
}

const build = await buildLab();
const server = await serveLab(build.dir);
const runner = WINDOW ? await windowPages(server) : await chromiumPages(server);
try {
  // On Canvas 2D: the page cannot read back a canvas drawn by the GPU worker.
  // The lab's second board (after class) is put away: a student's screen
  // holds one board, and every canvas shown costs the compositor its
  // share of each frame, drawn on or not.
  const board = await runner.open(
    `${server.url}lab.html?only=board-student&boardRender=2d`,
    '[data-lab-section="board-student"][data-ready="true"]',
    '#board-student-live .board__layer--live',
    `document.getElementById('board-student-after').style.display = 'none'`,
  );
  writeReference(build.dir, board.box.width, board.box.height, board.dpr);
  const ref = await runner.open(`${server.url}ink-reference.html`, '#ref', '#ref');
  // A warm-up stroke on each.
  await board.stroke(0);
  await ref.stroke(0);

  const rows = [];
  const all = { ref: [], board: [] };
  let late = 0;
  let missed = 0;
  for (let round = 0; round < ROUNDS; round++) {
    const got = {};
    for (const which of round % 2 === 0 ? ['ref', 'board'] : ['board', 'ref']) got[which] = await (which === 'ref' ? ref : board).stroke(round + 1);
    const r = got.ref.done.map((d) => d.ready - d.stamp);
    const b = got.board.done.map((d) => d.ready - d.stamp);
    all.ref.push(...r);
    all.board.push(...b);
    const roundLate = got.board.done.filter((d) => d.late > 0).length;
    late += roundLate;
    missed += got.board.missed;
    rows.push({ ref: [pct(r, 0.5), pct(r, 0.9)], board: [pct(b, 0.5), pct(b, 0.9)], n: [r.length, b.length], late: roundLate });
  }
  const f = (x) => x.toFixed(1).padStart(6);
  console.log(`${WINDOW ? `Linux window (${process.env.MORAVINE_TEST_BACKEND || 'chromium'})` : 'headless Chromium'}, ${ROUNDS} rounds of ${MOVES} moves, one every ${MOVE_GAP_MS} ms`);
  console.log(`round   ref p50   p90   board p50   p90   ratio p50   p90   samples ref/board  late`);
  rows.forEach((r, i) =>
    console.log(`${String(i).padStart(5)}  ${f(r.ref[0])} ${f(r.ref[1])}   ${f(r.board[0])} ${f(r.board[1])}   ${(r.board[0] / r.ref[0]).toFixed(2).padStart(9)} ${(r.board[1] / r.ref[1]).toFixed(2).padStart(5)}   ${String(r.n[0]).padStart(7)}/${r.n[1]}  ${String(r.late).padStart(5)}`),
  );
  const mm = (xs) => `${Math.min(...xs).toFixed(2)}–${Math.max(...xs).toFixed(2)}`;
  const p50 = pct(all.board, 0.5) / pct(all.ref, 0.5);
  const p90 = pct(all.board, 0.9) / pct(all.ref, 0.9);
  console.log(`all: reference p50 ${pct(all.ref, 0.5).toFixed(1)} ms, p90 ${pct(all.ref, 0.9).toFixed(1)} ms; board p50 ${pct(all.board, 0.5).toFixed(1)} ms, p90 ${pct(all.board, 0.9).toFixed(1)} ms`);
  console.log(`ratio p50 ${p50.toFixed(2)} (rounds ${mm(rows.map((r) => r.board[0] / r.ref[0]))}), p90 ${p90.toFixed(2)} (rounds ${mm(rows.map((r) => r.board[1] / r.ref[1]))}), target ≤ ${TARGET}`);
  console.log(`board samples inked a frame late: ${late} of ${all.board.length}; never inked: ${missed}`);
  if (WINDOW) {
    const f1 = (c) => `${c.offset.toFixed(1)} ± ${c.within.toFixed(1)} ms`;
    console.log(`page clock minus this process's (wall clock, the closest of ${CLOCK_TRIPS} round trips): reference ${f1(ref.clock)}, board ${f1(board.clock)}`);
  }
  process.exitCode = p50 <= TARGET && p90 <= TARGET ? 0 : 1;
} finally {
  await runner.close();
  await server.close();
  build.remove();
}
