// PDF pages drawn by the real pdf.js in Debian's Chromium, through the kit's
// page cache and the application's opener, from the test school server's
// object store on another origin (signed reads, byte ranges, CORS): one page
// of a 30 MB file reads a small part of it; the library and its worker come
// from the page's own origin under its page policy, nothing from elsewhere; the
// review's list draws only the pages near the scrolled area.
//   node --test tests/browser/pdf-pages.test.mjs
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';
import { CHROMIUM_PATH } from './lib/lab.mjs';
import { buildLab, serveLab, STRICT_POLICY } from './lib/lab-server.mjs';
import { newContext } from './lib/context.mjs';
import { makePdf, startSchool } from './lib/pdf-files.mjs';
import { until } from './lib/student.mjs';

const MB = 1024 * 1024;
const WAIT_MS = 120_000;
// The page policy of the lab, with the object store's origin (any local port: the server picks one).
const POLICY = `${STRICT_POLICY}; connect-src 'self' http://127.0.0.1:*`;

const BLUE = [0.2, 0.4, 0.8];
const GREEN = [0.1, 0.7, 0.3];
const rgb = (c) => c.map((v) => Math.round(v * 255));
// Colour management may move a channel by a step or two.
const near = (got, want) => assert.ok(Array.isArray(got) && got.every((v, i) => Math.abs(v - want[i]) <= 3), `${got} is not ${want}`);

let build;
let lab;
let school;
let browser;

before(async () => {
  build = await buildLab();
  lab = await serveLab(build.dir, { policy: POLICY });
  school = await startSchool(lab.url.replace(/\/$/, ''));
  browser = await chromium.launch({ executablePath: CHROMIUM_PATH, headless: true, chromiumSandbox: process.getuid?.() !== 0 });
});

after(async () => {
  await browser?.close();
  await school?.close();
  await lab?.close();
  build?.remove();
});

async function open(t, query = {}) {
  const context = await newContext(browser, { viewport: { width: 1280, height: 800 } });
  t.after(() => context.close());
  context.setDefaultTimeout(WAIT_MS);
  const asked = [];
  context.on('request', (r) => asked.push(r.url()));
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('console', (m) => m.type() === 'error' && problems.push(`console: ${m.text()}`));
  await page.goto(`${lab.url}lab.html?${new URLSearchParams({ only: 'pdf-pages', ...query })}`);
  await page.waitForSelector('#pdf-lab[data-ready="true"]');
  return { page, problems, asked, blocked: () => page.evaluate(() => window.labCsp) };
}

describe('PDF pages with pdf.js in Chromium', () => {
  it('the build carries the library’s decoders, standard fonts and character maps with their licences, and not its script engine', async () => {
    const status = async (path) => (await fetch(`${lab.url}assets/pdfjs/6.4.299/${path}`)).status;
    const got = {};
    for (const path of ['wasm/openjpeg.wasm', 'wasm/jbig2.wasm', 'wasm/qcms_bg.wasm', 'standard_fonts/LiberationSans-Regular.ttf', 'cmaps/UniJIS-UCS2-H.bcmap', 'wasm/LICENSE_OPENJPEG', 'wasm/quickjs-eval.wasm']) got[path] = await status(path);
    assert.deepEqual(got, { 'wasm/openjpeg.wasm': 200, 'wasm/jbig2.wasm': 200, 'wasm/qcms_bg.wasm': 200, 'standard_fonts/LiberationSans-Regular.ttf': 200, 'cmaps/UniJIS-UCS2-H.bcmap': 200, 'wasm/LICENSE_OPENJPEG': 200, 'wasm/quickjs-eval.wasm': 404 });
  });

  it('one page of a 30 MB file is drawn from a few ranges of it, pdf.js and its worker from the page’s own origin', async (t) => {
    // The 30 MB lie in an image of the last page.
    const file = makePdf({ colors: [BLUE, GREEN, GREEN, BLUE], padBytes: 30 * MB });
    const url = await school.put('pdf-big', file);
    const { page, problems, asked, blocked } = await open(t);
    const sent = async () => (await school.stats('pdf-big')).bytesServed;

    const first = await page.evaluate((u) => window.pdfLab.render(`${u}#pdf-page=1`), url);
    assert.deepEqual([first.width, first.height, first.state], [1920, 1080, 'hot']);
    near(first.middle, rgb(BLUE));
    const stats = await school.stats('pdf-big');
    assert.ok(stats.ranges >= 1 && stats.ranges === stats.gets, `read in ranges only: ${JSON.stringify(stats)}`);
    assert.ok(stats.bytesServed <= 2 * MB, `${stats.bytesServed} bytes of ${file.length} were sent`);

    // The urgent page's next one follows when idle, and then answers from the cache.
    await page.waitForFunction(() => window.pdfLab.counts().full === 2 && window.pdfLab.counts().jobs === 0);
    const next = await page.evaluate((u) => window.pdfLab.render(`${u}#pdf-page=2`), url);
    near(next.middle, rgb(GREEN));
    assert.equal(next.state, 'hot');

    const thumb = await page.evaluate((u) => window.pdfLab.render(`${u}#pdf-page=3`, { thumb: true }), url);
    assert.deepEqual([thumb.width, thumb.height, thumb.state], [320, 180, 'small']);
    assert.ok((await sent()) <= 2 * MB, `three pages of the file: ${await sent()} bytes`);
    assert.deepEqual(await page.evaluate((u) => window.pdfLab.info(u), url), { pages: 4, ratio: 16 / 9 });
    const own = (part) => asked.some((u) => u.startsWith(lab.url) && u.includes(part));
    assert.ok(own('/pdf.worker.min-'), `the worker from the page's origin: ${asked.filter((u) => u.includes('pdf'))}`);
    assert.deepEqual(asked.filter((u) => !u.startsWith(lab.url) && !u.startsWith(school.url)), [], 'nothing from elsewhere');
    assert.deepEqual(await page.evaluate((u) => window.pdfLab.blob(`${u}#pdf-page=2`, 160), url), { type: 'image/png', width: 160, height: 90 });
    assert.deepEqual(await blocked(), []);
    assert.deepEqual(problems, []);
  });

  it('a page past the end fails alone, and an address the store refuses fails without being kept', async (t) => {
    const url = await school.put('pdf-small', makePdf({ colors: [BLUE] }));
    const { page } = await open(t);
    const failure = (u) => page.evaluate((x) => window.pdfLab.render(x).then(() => 'drawn', (e) => e.message), u);
    assert.equal(await failure(`${url}#pdf-page=2`), 'pdf-page');
    const forged = url.replace(/sig=[^&]+/, 'sig=0000');
    assert.notEqual(await failure(`${forged.replace('pdf-small', 'pdf-none')}#pdf-page=1`), 'drawn');
    assert.equal(await failure(`${url}#pdf-page=1`), 'drawn');
  });

  it('an address that expired while the file was open is replaced once by the newer one; a file that could read no more opens again', async (t) => {
    const url = await school.put('pdf-resign', makePdf({ colors: [BLUE, GREEN, BLUE, GREEN, BLUE, GREEN], pagePad: 300 * 1024 }));
    const { page } = await open(t);
    const draw = (u) => page.evaluate((x) => window.pdfLab.render(x).then((r) => r.middle, (e) => e.message), u);
    const expireOnce = () => fetch(`${school.url}/__test/fault`, { method: 'POST', body: JSON.stringify({ kind: 'object-expired', path: 'pdf-resign', count: 1 }) });
    // A drawn page draws the next one ahead: the fault is armed only once that
    // is done, so that it meets a page that must be read.
    const ahead = (full) => until(() => page.evaluate(() => window.pdfLab.counts()), (c) => c.full === full && c.jobs === 0);
    near(await draw(`${url}#pdf-page=1`), rgb(BLUE));
    await ahead(2);

    await expireOnce();
    const resigned = `${url}&renewed=1`;
    near(await draw(`${resigned}#pdf-page=4`), rgb(GREEN));
    assert.equal((await school.stats('pdf-resign')).refused, 1);
    await ahead(4);

    await expireOnce();
    assert.equal(await draw(`${resigned}#pdf-page=3`), 'pdf: 403');
    near(await draw(`${resigned}#pdf-page=3`), rgb(BLUE));
  });

  it('the review list of a 40-page file draws only the pages near the scrolled area', async (t) => {
    const colors = Array.from({ length: 40 }, (_, i) => (i % 2 ? GREEN : BLUE));
    const url = await school.put('pdf-forty', makePdf({ colors, size: [595, 842] }));
    const { page, problems, blocked } = await open(t, { pdf: url });
    const drawn = () => page.evaluate(() => [...document.querySelectorAll('.pdf-view-page[data-state="drawn"]')].map((p) => Number(p.dataset.page)));
    await page.waitForSelector('[data-part="pdf-view"][data-pages="40"] .pdf-view-page[data-page="1"][data-state="drawn"]');
    const top = await drawn();
    assert.ok(top.length >= 1 && top.length <= 3 && top[0] === 1, `near the top: ${top}`);

    await page.evaluate(() => {
      const list = document.querySelector('[data-part="pdf-view"]');
      list.scrollTop = document.querySelector('.pdf-view-page[data-page="20"]').offsetTop - list.offsetTop;
    });
    await page.waitForSelector('.pdf-view-page[data-page="20"][data-state="drawn"]');
    await page.waitForSelector('.pdf-view-page[data-page="1"][data-state="idle"]');
    const middle = await drawn();
    assert.ok(middle.every((n) => n >= 18 && n <= 22), `near page 20: ${middle}`);
    const released = await page.evaluate(() => document.querySelector('.pdf-view-page[data-page="1"] canvas').width);
    assert.equal(released, 0);
    assert.deepEqual(await blocked(), []);
    assert.deepEqual(problems, []);
  });
});
