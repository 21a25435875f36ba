// Sign-in benchmark (not a test), in Debian's Chromium against the test
// school server, over repeated runs in fresh browser contexts:
//  - sign-in to home painted: from the click on "Đăng nhập" to the first
//    frame painted with the day's lesson cards in the page;
//  - a day of 10 cards: the same sign-in into a day of ten lessons; from the
//    moment the page holds the day's answer (its JSON read) to the ten cards
//    in the document, which is the rendering work of that frame, and the
//    number of frames that began in between (0 means the cards came with the
//    answer's own frame).
// The page times itself on its own clock; no polling from here competes with
// its thread.
// Run: node tests/bench/sign-in.mjs [runs]
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { CHROMIUM_PATH } from '../browser/lib/lab.mjs';
import { REPO } from '../browser/lib/lab-server.mjs';
import { startAppServer } from '../browser/lib/app-server.mjs';

const runs = Number(process.argv[2] ?? 10);
if (!existsSync(CHROMIUM_PATH)) throw new Error(`no Chromium at ${CHROMIUM_PATH}`);

// 09:00 in school time: every lesson of the demo day still lies ahead or runs.
const MORNING = Date.parse('2026-03-10T02:00:00Z');

/** The demo school with `more` lessons added to An's day. */
function dayWith(more) {
  const seed = JSON.parse(readFileSync(join(REPO, 'test-server/fixtures/demo-school.json'), 'utf8'));
  const subjects = seed.subjects.filter((s) => s.studentIds?.includes('u-an'));
  for (let i = 0; i < more; i++) {
    const subject = subjects[i % subjects.length];
    seed.lessons.push({ id: `les-bench-${i}`, subjectId: subject.id, title: `Bài ${i + 1}`, startsInMin: 30 + i * 45, durationMin: 35, sameSchoolDay: true });
  }
  return seed;
}

// Installed before the page's own scripts: notes when a day's answer has been read.
const WATCH_ANSWERS = `
  // The GraphQL client reads bodies as text.
  for (const how of ['json', 'text']) {
    const read = Response.prototype[how];
    Response.prototype[how] = async function () {
      const body = await read.call(this);
      const text = typeof body === 'string' ? body : JSON.stringify(body);
      if (text.includes('"myDay"')) window.__dayReadAt = performance.now();
      return body;
    };
  }
  window.__frames = [];
  const tick = (t) => { window.__frames.push(performance.now()); requestAnimationFrame(tick); };
  requestAnimationFrame(tick);`;

// Clicks sign-in inside the page and answers once the cards are painted.
const SIGN_IN_AND_TIME = (cards) => `
  new Promise((done) => {
    const t = { cards: ${cards} };
    const seen = () => document.querySelectorAll('[data-component="ClassCard"]').length >= t.cards;
    new MutationObserver((_, obs) => {
      if (!seen()) return;
      obs.disconnect();
      t.inDom = performance.now();
      requestAnimationFrame(() => {
        t.painted = performance.now();
        done({ ...t, shown: document.querySelectorAll('[data-component="ClassCard"]').length, dayRead: window.__dayReadAt, framesBetween: window.__frames.filter((f) => f > window.__dayReadAt && f < t.inDom).length });
      });
    }).observe(document.body, { childList: true, subtree: true });
    t.click = performance.now();
    document.querySelector('form button[type="submit"]').click();
  })`;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (xs) => `median ${median(xs).toFixed(1)} ms, min ${Math.min(...xs).toFixed(1)}, max ${Math.max(...xs).toFixed(1)}`;

const app = await startAppServer();
const browser = await chromium.launch({ executablePath: CHROMIUM_PATH, headless: true, chromiumSandbox: process.getuid?.() !== 0 });
try {
  async function once(seed, cards) {
    await app.control('reset', { seed, now: MORNING });
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    try {
      const page = await context.newPage();
      await page.addInitScript(WATCH_ANSWERS);
      await page.goto(`${app.url}/`);
      await page.waitForURL('**/dang-nhap');
      await page.getByLabel('Mã trường').fill('hoasen');
      await page.getByText('Đúng trường của bạn? Bấm Tiếp.').waitFor();
      await page.getByRole('button', { name: 'Tiếp' }).click();
      await page.getByLabel('Tên đăng nhập').fill('an.nguyen');
      await page.getByLabel('Mật khẩu', { exact: true }).fill('an123456');
      // Let the step's transition and the fonts settle before the clock starts.
      await page.waitForTimeout(300);
      return await page.evaluate(SIGN_IN_AND_TIME(cards));
    } finally {
      await context.close();
    }
  }

  const demo = JSON.parse(readFileSync(join(REPO, 'test-server/fixtures/demo-school.json'), 'utf8'));
  const signIn = [];
  const demoRender = [];
  for (let i = 0; i < runs; i++) {
    const t = await once(demo, 1);
    signIn.push(t.painted - t.click);
    demoRender.push(t.inDom - t.dayRead);
  }
  const shown = (await once(demo, 1)).shown;
  if (shown > 10) throw new Error(`the demo day already shows ${shown} cards`);
  const ten = dayWith(10 - shown);
  const render = [];
  const between = [];
  for (let i = 0; i < runs; i++) {
    const t = await once(ten, 10);
    if (t.shown !== 10) throw new Error(`the day showed ${t.shown} cards, not 10`);
    render.push(t.inDom - t.dayRead);
    between.push(t.framesBetween);
  }
  console.log(`sign-in to home painted (${runs} runs): ${fmt(signIn)} (target < 500 ms)`);
  console.log(`the demo day, answer read to its first card in the document: ${fmt(demoRender)}`);
  console.log(`a day of 10 cards, answer read to cards in the document: ${fmt(render)} (one frame: < 16.7 ms)`);
  console.log(`frames begun between the answer and the cards: median ${median(between)}, max ${Math.max(...between)}`);
} finally {
  await browser.close();
  await app.close();
}
