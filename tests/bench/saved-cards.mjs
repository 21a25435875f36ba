// The saved-work list in Debian's Chromium against the test school server:
// fifty saved works, each first page with ink. Measured: from opening the
// list (the list already read once, so its answer is in the cache) to the
// frame that shows all fifty cards, held to 300 ms; the same with the list
// read from the server, for the record; and the page scrolled from top to
// bottom while the pictures are rebuilt near the screen: the frames' p95
// and the longest main-thread task, held to two frames and 50 ms.
//
//   node tests/bench/saved-cards.mjs [runs]
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { REPO } from '../browser/lib/lab-server.mjs';
import { startAppServer } from '../browser/lib/app-server.mjs';
import { goTo, launchStudentBrowser, signedIn } from '../browser/lib/student.mjs';

const RUNS = Number(process.argv[2] ?? 8);
const WORKS = 50;
const STROKES = 12;
const FIRST_PAINT_MS = 300;
const FRAME_MS = 1000 / 60;
const SCROLL_FRAME_MS = 2 * FRAME_MS + 0.5;
const LONG_TASK_MS = 50;

// An's fifty earlier lessons of Toán 3A, a day apart, each with a work of two pages.
const seed = JSON.parse(readFileSync(join(REPO, 'test-server/fixtures/demo-school.json'), 'utf8'));
for (let i = 0; i < WORKS; i++) {
  const n = String(i + 1).padStart(2, '0');
  seed.lessons.push({ id: `les-bench-${n}`, subjectId: i % 3 === 0 ? 'sub-tv-3a' : 'sub-toan-3a', title: `Bài luyện tập ${n}`, startsInMin: -1440 * (i + 3), durationMin: 40 });
  seed.sessions.push({ id: `ses-bench-${n}`, lessonId: `les-bench-${n}`, status: 'ENDED', classBoardId: `brd-lop-bench-${n}`, endedInMin: -1440 * (i + 3) + 40, endedReason: 'TEACHER' });
  seed.boards.push({ id: `brd-lop-bench-${n}`, kind: 'CLASS', sessionId: `ses-bench-${n}`, pages: [`pg-bench-${n}`] });
  seed.boards.push({ id: `brd-bai-bench-${n}`, kind: 'WORKSPACE', sessionId: `ses-bench-${n}`, ownerUid: 'u-an', pages: [`pw-bench-${n}-1`, `pw-bench-${n}-2`] });
}

const p95 = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.ceil(s.length * 0.95) - 1)];
};

const cleanups = [];
const t = { after: (fn) => cleanups.push(fn) };
const app = await startAppServer();
const browser = await launchStudentBrowser();
try {
  await app.control('reset', { seed });
  for (let i = 0; i < WORKS; i++) {
    const n = String(i + 1).padStart(2, '0');
    for (let k = 0; k < STROKES; k++) {
      const id = `ink-${n}-${k}`;
      const points = [1000 + k * 1000, 1500 + ((k * 700) % 5000), 4000, 2000, 3000, -1500, 2000, 2500];
      await app.control(`boards/brd-bai-bench-${n}/op`, { as: 'u-an', op: { opId: `op-${id}`, pageId: `pw-bench-${n}-1`, addObject: { object: { id, type: 'OBJECT_TYPE_STROKE', zKey: `a${k}`, props: { color: 'blue', size: 8, points } } } } });
    }
  }
  const { page } = await signedIn(browser, app, t);
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.evaluate(() => {
    const frames = (window.__frames = []);
    const tick = (now) => {
      frames.push(now);
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    window.__long = [];
    new PerformanceObserver((list) => window.__long.push(...list.getEntries().map((e) => [e.startTime, e.duration]))).observe({ type: 'longtask', buffered: false });
  });

  /** Opens the list and answers the ms until the first frame after all its cards are there. */
  const open = async () => {
    await goTo(page, '/');
    await page.locator('main[data-screen="S18"], [data-screen="S18"]').first().waitFor();
    const started = await page.evaluate(
      (works) =>
        new Promise((ok) => {
          const at = performance.now();
          const look = () => {
            if (document.querySelectorAll('[data-part="saved-card"]').length >= works) requestAnimationFrame((f) => ok(f - at));
            else requestAnimationFrame(look);
          };
          history.pushState({}, '', '/bai-da-luu');
          dispatchEvent(new PopStateEvent('popstate'));
          look();
        }),
      WORKS + 3,
    );
    return started;
  };

  // The first opening reads the list from the server.
  const cold = await open();
  const warm = [];
  for (let i = 0; i < RUNS; i++) warm.push(await open());

  // Scrolled to the bottom, a wheel step a frame, while the pictures below are rebuilt.
  await open();
  const longBefore = await page.evaluate(() => window.__long.length);
  const from = await page.evaluate(() => performance.now());
  await page.mouse.move(640, 500);
  for (let i = 0; i < 60; i++) {
    await page.mouse.wheel(0, 220);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
  }
  const to = await page.evaluate(() => performance.now());
  const scroll = await page.evaluate(
    ({ from, to, longBefore }) => {
      const f = window.__frames.filter((x) => x >= from && x <= to);
      const gaps = f.slice(1).map((x, i) => x - f[i]);
      return { gaps, longest: Math.max(0, ...window.__long.slice(longBefore).map(([, d]) => d)) };
    },
    { from, to, longBefore },
  );
  await page.locator('[data-part="saved-card"]').last().locator('[data-part="saved-picture"][data-state="ready"]').waitFor({ timeout: 30_000 });
  const pictured = await page.locator('[data-part="saved-picture"][data-state="ready"]').count();

  const warmP95 = p95(warm);
  const frameP95 = p95(scroll.gaps);
  console.log(`${WORKS + 3} cards (${WORKS} with ${STROKES} strokes on their first page), ${RUNS} openings`);
  console.log(`first paint, list from the server: ${cold.toFixed(1)} ms`);
  console.log(`first paint, list in the cache: p95 ${warmP95.toFixed(1)} ms (max ${Math.max(...warm).toFixed(1)}) — budget ${FIRST_PAINT_MS} ms: ${warmP95 <= FIRST_PAINT_MS ? 'within' : 'OVER'}`);
  console.log(`scrolling while pictures load: frame p95 ${frameP95.toFixed(1)} ms (budget ${SCROLL_FRAME_MS.toFixed(1)}), longest task ${scroll.longest.toFixed(1)} ms (budget ${LONG_TASK_MS}): ${frameP95 <= SCROLL_FRAME_MS && scroll.longest <= LONG_TASK_MS ? 'within' : 'OVER'}`);
  console.log(`pictures drawn by the end: ${pictured}`);
  if (warmP95 > FIRST_PAINT_MS || frameP95 > SCROLL_FRAME_MS || scroll.longest > LONG_TASK_MS) process.exitCode = 1;
} finally {
  for (const fn of cleanups.reverse()) await fn();
  await browser.close();
  await app.close();
}
