// The golden formula layouts (tests/golden/math-layouts.json) painted in
// Debian's Chromium through paintMath, against stored reference images: the
// layout the table holds is the one whose pixels were looked at. A missing
// reference is written from the run (look at it before committing);
// MATH_RENDER_UPDATE=1 rewrites all.
//   node --test tests/browser/math-render.test.mjs
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import pixelmatch from 'pixelmatch';
import { PNG } from 'pngjs';
import { closeLab, openLab } from './lib/lab.mjs';

const HERE = dirname(fileURLToPath(import.meta.url));
const FIXTURES = join(HERE, 'fixtures/math');
const GOLDEN = JSON.parse(readFileSync(join(HERE, '../golden/math-layouts.json'), 'utf8'));
// Anti-aliasing of glyph edges differs a little between rasterisers.
const THRESHOLD = 0.1;
const MAX_DIFF_FRACTION = 0.004;

const decode = (dataUrl) => PNG.sync.read(Buffer.from(dataUrl.slice(dataUrl.indexOf(',') + 1), 'base64'));

function compare(name, png) {
  const file = join(FIXTURES, `${name}.png`);
  if (process.env.MATH_RENDER_UPDATE === '1' || !existsSync(file)) {
    mkdirSync(FIXTURES, { recursive: true });
    writeFileSync(file, PNG.sync.write(png));
    return 0;
  }
  const want = PNG.sync.read(readFileSync(file));
  assert.equal(`${png.width}x${png.height}`, `${want.width}x${want.height}`, `${name}: size`);
  return pixelmatch(png.data, want.data, null, png.width, png.height, { threshold: THRESHOLD });
}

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
