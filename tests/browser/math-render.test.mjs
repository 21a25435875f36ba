// The golden formula layouts (tests/golden/math-layouts.json) painted in
// Debian's Chromium through paintMath, against stored reference images: the
// layout the table holds is the one whose pixels were looked at. A missing
// reference is written from the run (look at it before committing);
// MATH_RENDER_UPDATE=1 rewrites all.
//   node --test tests/browser/math-render.test.mjs
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { closeLab, openLab } from './lib/lab.mjs';
import { decodeDataUrl, pixelsOffReference } from './lib/shots.mjs';

const HERE = dirname(fileURLToPath(import.meta.url));
const FIXTURES = join(HERE, 'fixtures/math');
const GOLDEN = JSON.parse(readFileSync(join(HERE, '../golden/math-layouts.json'), 'utf8'));
// Anti-aliasing of glyph edges differs a little between rasterisers.
const THRESHOLD = 0.1;
const MAX_DIFF_FRACTION = 0.004;

const decode = decodeDataUrl;

const compare = (name, png) => pixelsOffReference(FIXTURES, name, png, { update: process.env.MATH_RENDER_UPDATE === '1', threshold: THRESHOLD });

describe('formulas painted in Chromium', () => {
  after(closeLab);

  it('paints every golden layout like its reference image', async (t) => {
    const page = await openLab(t, 'math-render');
    await page.waitForSelector('#math-render-cases[data-ready="true"]', { timeout: 60_000 });
    const { cases, hashes } = await page.evaluate(() => ({ cases: window.mathRenderLab.cases, hashes: window.mathRenderLab.hashes }));
    assert.deepEqual(cases, GOLDEN.cases.map((c) => c.name));
    // The browser's engine lays out exactly what the table holds.
    assert.deepEqual(hashes, Object.fromEntries(GOLDEN.cases.map((c) => [c.name, c.hash])));
    const bad = [];
    for (const name of cases) {
      const png = decode(await page.evaluate((n) => window.mathRenderLab.png(n), name));
      const diff = compare(name, png);
      if (diff > MAX_DIFF_FRACTION * png.width * png.height) bad.push(`${name}: ${diff} px`);
    }
    assert.deepEqual(bad, []);
    assert.deepEqual(page.problems, []);
  });

  it('paints a text box with a formula run through the board renderer', async (t) => {
    const page = await openLab(t, 'math-render');
    await page.waitForSelector('#math-render-cases[data-ready="true"]', { timeout: 60_000 });
    const png = decode(await page.evaluate(() => window.mathRenderLab.boardPng));
    const diff = compare('board_text_box', png);
    assert.ok(diff <= MAX_DIFF_FRACTION * png.width * png.height, `${diff} px`);
    assert.deepEqual(page.problems, []);
  });
});
