// The board canvas on the GPU render worker against the same canvas on
// Canvas 2D, at 1920 × 1080 device pixels in headless Chromium on
// SwiftShader: the kit lab's board, a page with every object kind, and the
// teacher moving one object per animation frame. On the worker's board every
// batch sent is recorded: at most one per animation frame, each carrying only
// the objects changed since the one before. Beside that, the worker's render
// time per frame (its own stats) and the 2D painter's paint time per frame
// for the same changes, each over its last 600 frames, in rounds taking
// turns; printed as ratios, median and min–max over the rounds. The worker's
// render ends by reading the context's error state, which waits for the GPU
// process to have run the frame's commands on SwiftShader (a CPU
// rasteriser); the 2D paint only records its commands, rasterised later. On
// SwiftShader the page gets a few frames a second, so a round takes minutes.
//   node tests/bench/board-gpu-worker.mjs [rounds [copies]]
import { loadavg } from 'node:os';
import { chromium } from 'playwright-core';
import { SWIFTSHADER_ARGS } from '../browser/lib/gpu-page.mjs';
import { CHROMIUM_PATH } from '../browser/lib/lab.mjs';
import { buildLab, serveLab } from '../browser/lib/lab-server.mjs';
import { newContext } from '../browser/lib/context.mjs';

const ROUNDS = Number(process.argv[2] ?? 3);
// Copies of every kind on the page (nine objects each).
const COPIES = Number(process.argv[3] ?? 16);
// Frames a round times: the window both sides keep.
const FRAMES = Number(process.env.BENCH_FRAMES ?? 600);
const WARM_UP = 60;
const SECTION = '[data-lab-section="board-canvas"]';
const WIDTH = 1920;
// The frame's border would take two pixels off the 16:9 inside.
const borderless = (s) => document.querySelector(`${s} .board`).style.setProperty('--border-width', '0px');

const load0 = loadavg()[0];
const build = await buildLab();
const server = await serveLab(build.dir);
const browser = await chromium.launch({ executablePath: CHROMIUM_PATH, headless: true, chromiumSandbox: process.getuid?.() !== 0, args: SWIFTSHADER_ARGS });

const note = (what) => process.env.BENCH_TRACE && console.error(`${(performance.now() / 1000).toFixed(1)} s ${what}`);

// The device pixel ratio that makes the lab's board 1920 px wide.
async function boardRatio() {
  const context = await newContext(browser, { viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await page.goto(`${server.url}lab.html?only=board-canvas&boardRender=2d`);
  await page.waitForSelector(`${SECTION}[data-ready="true"]`);
  await page.evaluate(borderless, SECTION);
  const css = await page.evaluate((s) => document.querySelector(`${s} .board__figure`).getBoundingClientRect().width, SECTION);
  await context.close();
  return WIDTH / css;
}
const DPR = await boardRatio();

async function openBoard(render) {
  const context = await newContext(browser, { viewport: { width: 1280, height: 800 }, deviceScaleFactor: DPR });
  context.setDefaultTimeout(120_000);
  const page = await context.newPage();
  page.on('pageerror', (e) => console.error(`${render}: ${e.message}`));
  page.on('crash', () => console.error(`${render}: the page crashed`));
  page.on('console', (m) => m.type() === 'error' && console.error(`${render}: ${m.text()}`));
  await page.goto(`${server.url}lab.html?only=board-canvas&boardRender=${render}`);
  await page.waitForSelector(`${SECTION}[data-ready="true"]`);
  await page.evaluate(borderless, SECTION);
  note(`${render} board ready`);
  if (render === 'gl') {
    // Drawing on the worker once the static 2D layer is hidden.
    await page.waitForFunction((s) => document.querySelector(`${s} .board__layer--static`)?.style.visibility === 'hidden' && window.moravineBoardGpu?.mode === 'gpu', SECTION);
  }
  // A copy at a time, as a teacher adds them: the whole page in one batch
  // can take the worker longer than a frame may (and the board leaves it).
  let objects = 0;
  for (let c = 0; c < COPIES; c++) {
    objects = await page.evaluate(([n, k]) => window.boardCanvasLab.benchPage(n, k), [COPIES, c]);
    const have = ((c + 1) * objects) / COPIES;
    if (render === 'gl') await page.waitForFunction(async (n) => ((await window.moravineBoardGpu?.stats())?.objects ?? 0) >= n, have, { polling: 100 });
  }
  note(`${render} page of ${objects}`);
  // The batches are recorded from the page drawn in full on.
  if (render === 'gl') await page.evaluate(recordBatches);
  // The layers follow the borderless frame on the next resize.
  await page.waitForFunction((s) => {
    const f = document.querySelector(`${s} .board__figure`).getBoundingClientRect();
    const c = document.querySelector(`${s} canvas[data-layer="gpu"]`) ?? document.querySelector(`${s} .board__layer--static`);
    return Math.abs(c.width - f.width * devicePixelRatio) < 1.5 && Math.abs(c.height - f.height * devicePixelRatio) < 1.5;
  }, SECTION);
  const size = await page.evaluate((s) => {
    const c = document.querySelector(`${s} canvas[data-layer="gpu"]`) ?? document.querySelector(`${s} .board__layer--static`);
    return [c.width, c.height];
  }, SECTION);
  return { page, objects, size, render };
}

// In the page: every `frame` batch to the worker. The page side sees the
// teacher's changes in order, so a batch of k objects must hold the next k
// changed ones, nothing else, and no deletions.
function recordBatches() {
  const rec = (window.gpuBatches = { sent: [], queue: [], wrong: [] });
  const post = Worker.prototype.postMessage;
  Worker.prototype.postMessage = function (m, tr) {
    if (m?.t === 'frame') {
      const ups = (m.page?.ups ?? []).map((o) => o.type).sort();
      const want = rec.queue.splice(0, ups.length).sort();
      const dels = m.page?.dels?.length ?? 0;
      if (ups.join() !== want.join() || dels > 0 || m.page?.reset) rec.wrong.push({ at: rec.sent.length, seq: m.seq, ups, want, dels });
      rec.sent.push({ frame: document.timeline.currentTime, ups: ups.length });
    }
    return post.call(this, m, tr);
  };
}

// In the page: one object moved per animation frame until the renderer has
// timed `frames` more frames; answers the renderer's figures and the batches.
function driveRound({ frames, from, gpu }) {
  const lab = window.boardCanvasLab;
  // Published again when the board changes renderer.
  const diag = () => window.moravineBoardGpu;
  const rec = window.gpuBatches;
  const sent0 = rec?.sent.length ?? 0;
  // Changes of the round before that were never sent.
  const stale = rec?.queue.length ?? 0;
  const paints0 = lab.paintTimes().frames;
  let i = from;
  let driven = 0;
  const t0 = performance.now();
  return new Promise((done) => {
    const step = async () => {
      const timed = gpu ? rec.sent.length - sent0 : lab.paintTimes().frames - paints0;
      // A board that left the worker sends no more batches.
      if (gpu && diag()?.mode !== 'gpu') return done({ failure: diag()?.failure ?? 'left the GPU' });
      if (timed >= frames) {
        const batches = rec?.sent.slice(sent0) ?? [];
        const wrong = rec?.wrong.filter((w) => w.at >= sent0) ?? [];
        const perFrame = new Map();
        for (const b of batches) perFrame.set(b.frame, (perFrame.get(b.frame) ?? 0) + 1);
        const times = gpu ? await diag().stats() : lab.paintTimes();
        done({ next: i, driven, times, wrong, stale, seconds: (performance.now() - t0) / 1000, batches: batches.length, frames: perFrame.size, mostPerFrame: Math.max(0, ...perFrame.values()), upsPerBatch: batches.reduce((a, b) => a + b.ups, 0) / Math.max(1, batches.length) });
        return;
      }
      const type = lab.nudge(i);
      rec?.queue.push(type);
      i++;
      driven++;
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  });
}

let failed = 0;
try {
  const gpu = await openBoard('gl');
  const flat = await openBoard('2d');
  console.log(`${gpu.objects} objects (${COPIES} of every kind), worker canvas ${gpu.size.join(' × ')}, 2D canvas ${flat.size.join(' × ')}, ${FRAMES} timed frames a round, ${ROUNDS} rounds after one unmeasured`);
  const rows = [];
  let from = 0;
  for (let r = 0; r <= ROUNDS; r++) {
    // The unmeasured round only starts both sides; a measured one fills the whole window.
    const frames = r === 0 ? WARM_UP : FRAMES;
    const g = await gpu.page.evaluate(driveRound, { frames, from, gpu: true });
    const f = await flat.page.evaluate(driveRound, { frames, from, gpu: false });
    from = Math.max(g.next, f.next);
    if (g.failure) throw new Error(`round ${r}: the board fell back to Canvas 2D: ${g.failure}`);
    note(`round ${r} done`);
    if (r === 0) continue;
    rows.push({ g, f });
    const ms = (v) => v.toFixed(2).padStart(6);
    console.log(
      `round ${r}: worker p50 ${ms(g.times.p50)} p99 ${ms(g.times.p99)} ms | 2D p50 ${ms(f.times.p50)} p99 ${ms(f.times.p99)} ms | ratio p50 ${(g.times.p50 / f.times.p50).toFixed(2)} p99 ${(g.times.p99 / f.times.p99).toFixed(2)}` +
        ` | ${g.batches} batches in ${g.frames} frames (at most ${g.mostPerFrame} a frame, ${g.upsPerBatch.toFixed(2)} objects each) for ${g.driven} changes in ${g.seconds.toFixed(0)} s (2D: ${f.driven} in ${f.seconds.toFixed(0)} s)`,
    );
  }
  const wrong = rows.flatMap(({ g }) => g.wrong);
  const stale = rows.reduce((a, { g }) => a + g.stale, 0);
  const spread = (vs) => {
    const s = [...vs].sort((a, b) => a - b);
    return `${s[Math.floor(s.length / 2)].toFixed(2)}× (${s[0].toFixed(2)}–${s.at(-1).toFixed(2)}×)`;
  };
  console.log(`worker ÷ 2D render time per frame: p50 ${spread(rows.map(({ g, f }) => g.times.p50 / f.times.p50))}, p99 ${spread(rows.map(({ g, f }) => g.times.p99 / f.times.p99))}`);
  console.log(`load ${load0.toFixed(1)} → ${loadavg()[0].toFixed(1)}`);
  const check = (ok, what) => {
    console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
    if (!ok) failed++;
  };
  check(rows.every(({ g }) => g.mostPerFrame <= 1), `at most one batch per animation frame (most seen: ${Math.max(...rows.map(({ g }) => g.mostPerFrame))})`);
  check(wrong.length === 0 && stale === 0, `every batch carries only the objects changed since the one before${wrong.length ? `: ${JSON.stringify(wrong.slice(0, 3))}` : ''}${stale ? `; ${stale} changes never sent` : ''}`);
  // Device pixels are whole: a pixel either way.
  const near = ([w, h]) => Math.abs(w - 1920) <= 1 && Math.abs(h - 1080) <= 1;
  check(near(gpu.size) && near(flat.size), `both canvases at 1920 × 1080 (${gpu.size.join(' × ')}, ${flat.size.join(' × ')})`);
} finally {
  await browser.close();
  await server.close();
  build.remove();
}
process.exitCode = failed ? 1 : 0;
