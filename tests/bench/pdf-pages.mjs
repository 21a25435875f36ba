// PDF pages with the real pdf.js in headless Chromium, from the test school
// server's object store: the bytes sent to open one page of a 30 MB file;
// the urgent page drawn (a 16:9 slide with text) with the file open and
// cold; a prefetched next page shown; the cache's peak pixel memory with
// its six full images and 160 thumbnails held, at density 1 and 2.
//   node tests/bench/pdf-pages.mjs
import { chromium } from 'playwright-core';
import { buildLab, serveLab, STRICT_POLICY } from '../browser/lib/lab-server.mjs';
import { CHROMIUM_PATH } from '../browser/lib/lab.mjs';
import { makePdf, startSchool } from '../browser/lib/pdf-files.mjs';

const MB = 1024 * 1024;
const TARGETS = { openBytes: 2 * MB, urgentMs: 500, prefetchedMs: 300 };
const colors = (n) => Array.from({ length: n }, (_, i) => [(i % 5) / 5, 0.5, 1 - (i % 3) / 3]);

const build = await buildLab();
const lab = await serveLab(build.dir, { policy: `${STRICT_POLICY}; connect-src 'self' http://127.0.0.1:*` });
const school = await startSchool(lab.url.replace(/\/$/, ''));
const browser = await chromium.launch({ executablePath: CHROMIUM_PATH, headless: true, chromiumSandbox: process.getuid?.() !== 0 });
const out = {};
try {
  const big = await school.put('bench-big', makePdf({ colors: colors(6), padBytes: 30 * MB }));
  const many = await school.put('bench-many', makePdf({ colors: colors(170) }));
  for (const dpr of [1, 2]) {
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 }, deviceScaleFactor: dpr });
    await page.goto(`${lab.url}lab.html?only=pdf-pages`);
    await page.waitForSelector('#pdf-lab[data-ready="true"]');
    const draw = (u, o) => page.evaluate(([x, y]) => window.pdfLab.render(x, y), [u, o]);
    const idle = () => page.waitForFunction(() => window.pdfLab.counts().jobs === 0);
    if (dpr === 1) {
      const cold = await draw(`${big}#pdf-page=1`);
      out.openBytes = (await school.stats('bench-big')).bytesServed;
      out.coldFirstMs = Math.round(cold.ms);
      await idle();
      const next = await draw(`${big}#pdf-page=2`);
      out.prefetchedMs = Math.round(next.ms * 10) / 10;
      const urgent = await draw(`${big}#pdf-page=4`);
      out.urgentMs = Math.round(urgent.ms);
    }
    // Fill the cache: 170 thumbnails, then six full pages.
    for (let n = 1; n <= 170; n++) page.evaluate((u) => window.pdfLab.render(u, { thumb: true, background: true }).catch(() => {}), `${many}#pdf-page=${n}`);
    await page.waitForFunction(() => window.pdfLab.counts().small >= 160 && window.pdfLab.counts().jobs === 0, null, { timeout: 300_000 });
    for (let n = 1; n <= 7; n++) await draw(`${many}#pdf-page=${n}`);
    await idle();
    const c = await page.evaluate(() => window.pdfLab.counts());
    out[`peakPixelMB@${dpr}x`] = Math.round((c.pixelBytes / MB) * 10) / 10;
    out[`held@${dpr}x`] = `${c.full} full, ${c.small} thumbnails, ${c.docs} documents`;
    await page.close();
  }
} finally {
  await browser.close();
  await school.close();
  await lab.close();
  build.remove();
}
for (const [k, v] of Object.entries(out)) {
  const target = TARGETS[k];
  console.log(`${k}: ${v}${target !== undefined ? ` (target ≤ ${target})${v > target ? ' OVER' : ''}` : ''}`);
}
