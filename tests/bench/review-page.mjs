// The review's page drawn on this machine, in headless Chromium against the
// test school server on loopback: a 1600×900 board page holding a few
// hundred objects (strokes, rectangles, text with a formula) drawn from
// its snapshot and ops, and the large view drawn before the strip's
// thumbnails waiting behind it.
//   node tests/bench/review-page.mjs
import { launchStudentBrowser, signIn } from '../browser/lib/student.mjs';
import { startAppServer } from '../browser/lib/app-server.mjs';
import { newContext } from '../browser/lib/context.mjs';

const TARGET_MS = 1000;
const OBJECTS = 300;
const BOARD = 'brd-lop-toan-12';

const app = await startAppServer();
const browser = await launchStudentBrowser();
let failed = false;
try {
  await app.control('reset', {});
  await app.control('room/ses-toan-12/end', {});
  for (let i = 0; i < OBJECTS; i++) {
    const kind = i % 10;
    const object =
      kind === 9
        ? { id: `b-${i}`, type: 'OBJECT_TYPE_TEXT', zKey: `k${String(i).padStart(4, '0')}`, props: { color: 'black', fontSize: 32, points: [500 + (i % 20) * 700, 500 + Math.floor(i / 20) * 550], text: `x${i} = a/b`, runs: { items: [{ text: `x${i} = ` }, { text: 'a/b', math: '\\frac{a}{b}' }] } } }
        : kind === 8
          ? { id: `b-${i}`, type: 'OBJECT_TYPE_RECT', zKey: `k${String(i).padStart(4, '0')}`, props: { color: 'red', size: 20, points: [300 + (i % 20) * 750, 300 + Math.floor(i / 20) * 550, 500, 400] } }
          : { id: `b-${i}`, type: 'OBJECT_TYPE_STROKE', zKey: `k${String(i).padStart(4, '0')}`, props: { color: 'blue', size: 30, points: Array.from({ length: 24 }, (_, k) => (k % 2 === 0 ? 200 + (i % 20) * 780 + k * 20 : 300 + Math.floor(i / 20) * 560 + ((k * 37) % 300))) } };
    await app.control(`boards/${BOARD}/op`, { op: { opId: `bench-${i}`, pageId: 'pg-1', addObject: { object } }, system: true });
  }
  const ctx = await newContext(browser, { viewport: { width: 1280, height: 800 } });
  const page = await ctx.newPage();
  await page.goto(`${app.url}/`);
  await page.waitForURL('**/dang-nhap');
  await signIn(page, 'an.nguyen', 'an123456');
  await page.waitForURL((u) => u.pathname === '/');
  // Marks when the large view first asks and when each picture arrives.
  await page.evaluate(() => {
    const marks = (window.__reviewMarks = []);
    new MutationObserver(() => {
      const large = document.querySelector('[data-part="review-large"] [data-part="review-preparing"]');
      if (large && !marks.some((m) => m.what === 'asked')) marks.push({ what: 'asked', at: performance.now() });
      const img = document.querySelector('[data-part="review-large"] [data-part="review-image"][data-local]');
      if (img && !marks.some((m) => m.what === 'large')) marks.push({ what: 'large', at: performance.now() });
      document.querySelectorAll('[data-part="review-thumb"][data-state="ready"]').forEach((el, i) => {
        if (!marks.some((m) => m.what === `thumb${i}`)) marks.push({ what: `thumb${i}`, at: performance.now() });
      });
    }).observe(document, { subtree: true, childList: true, attributes: true });
    history.pushState({}, '', '/class/sub-toan-3a/session/ses-toan-12/review');
    dispatchEvent(new PopStateEvent('popstate'));
  });
  await page.waitForFunction(() => window.__reviewMarks.filter((m) => m.what.startsWith('thumb')).length >= 2 && window.__reviewMarks.some((m) => m.what === 'large'), null, { timeout: 60_000 });
  const marks = await page.evaluate(() => window.__reviewMarks);
  const at = (w) => marks.find((m) => m.what === w)?.at ?? NaN;
  const drawMs = Math.round(at('large') - at('asked'));
  const largeFirst = at('large') <= Math.min(...marks.filter((m) => m.what.startsWith('thumb') && m.what !== 'thumb0').map((m) => m.at));
  console.log(JSON.stringify({ objects: OBJECTS, drawMs, targetMs: TARGET_MS, largeBeforeQueuedThumbnails: largeFirst }, null, 2));
  failed = !(drawMs <= TARGET_MS) || !largeFirst;
  await ctx.close();
} finally {
  await browser.close();
  await app.close();
}
process.exit(failed ? 1 : 0);
