// A teacher's PDF material in class, in Debian's Chromium against the test
// school server: the tab's pages have the file's pages as backgrounds; the
// stage shows the page the tab is on, drawn by pdf.js from byte ranges of
// the signed file.
//   node --test tests/browser/class-pdf.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { classSuite, inClass, SESSION } from './lib/student.mjs';
import { makePdf } from './lib/pdf-files.mjs';

const TAB = 'brd-tai-lieu-1';
const COLORS = [
  [0.9, 0.3, 0.1],
  [0.1, 0.7, 0.3],
  [0.2, 0.4, 0.8],
];
let app;
let browser;
classSuite((s) => ({ app, browser } = s));

const act = (what, body) => app.control(`room/${SESSION}/${what}`, body);

describe('a PDF material in class', () => {
  it('shows the page the tab is on, drawn from byte ranges of the file', async (t) => {
    const file = makePdf({ colors: COLORS });
    const put = await fetch(`${app.url}/__test/assets/tl-bai-pdf`, { method: 'PUT', body: file, headers: { 'Content-Type': 'application/pdf' } });
    assert.equal(put.status, 200);
    await app.control(`materials/${TAB}`, { kind: 'PDF', status: 'READY', fileName: 'bai-3.pdf', assetId: 'tl-bai-pdf' });

    // Read back from the board's own 2D layers: the board is opened on Canvas 2D, whose pixels a
    // page can read (the GPU worker's canvas is handed to the worker and cannot be read here).
    const { page, errors } = await inClass(browser, app, t, { prepare: (ctx) => ctx.addInitScript(() => localStorage.setItem('moravine.boardRender', '2d')) });
    await act('view', { source: TAB });
    const source = page.locator(`[data-part="stage-source"][data-board="${TAB}"]`);
    await source.locator('.bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
    const first = COLORS[0].map((v) => Math.round(v * 255));
    await page.waitForFunction(
      (want) => {
        for (const c of document.querySelectorAll('[data-part="stage-source"] canvas:not([data-layer="gpu"])')) {
          const ctx = c.width && c.height ? c.getContext('2d', { willReadFrequently: true }) : null;
          const d = ctx?.getImageData(Math.floor(c.width / 2), Math.floor(c.height / 2), 1, 1).data;
          if (d && Math.abs(d[0] - want[0]) <= 3 && Math.abs(d[1] - want[1]) <= 3 && Math.abs(d[2] - want[2]) <= 3) return true;
        }
        return false;
      },
      first,
      { timeout: 30_000 },
    );
    const stats = await app.control('objects/tl-bai-pdf');
    assert.ok(stats.gets >= 1 && stats.ranges === stats.gets, `read in ranges only: ${JSON.stringify(stats)}`);
    assert.deepEqual(errors, []);
  });
});
