// The 2D board renderer in Debian's Chromium against stored reference
// images: every object kind, the backgrounds, live markers, brush 2 and the
// kit's pen outline beside the core's. A missing reference is written from
// the run (look at it before committing); BOARD_RENDER_UPDATE=1 rewrites all.
//   node --test tests/browser/board-render.test.mjs
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import pixelmatch from 'pixelmatch';
import { PNG } from 'pngjs';
import { closeLab, openLab } from './lib/lab.mjs';
import { decodeDataUrl, pixelsOffReference } from './lib/shots.mjs';

const FIXTURES = join(dirname(fileURLToPath(import.meta.url)), 'fixtures/render');
// Anti-aliasing differs a little between GPU and software rasterisers.
const THRESHOLD = 0.1;
const MAX_DIFF_FRACTION = 0.002;

const decode = decodeDataUrl;

async function openRender(t) {
  const page = await openLab(t, 'board-render');
  await page.waitForSelector('#board-render-cases[data-ready="true"]', { timeout: 20_000 });
  return page;
}

const compare = (name, png) => pixelsOffReference(FIXTURES, name, png, { update: process.env.BOARD_RENDER_UPDATE === '1', threshold: THRESHOLD });

describe('board renderer in Chromium', () => {
  after(closeLab);

  it('paints every case like its reference image', async (t) => {
    const page = await openRender(t);
    const names = await page.evaluate(() => window.boardRenderLab.cases);
    assert.ok(names.length >= 16, `cases: ${names}`);
    const bad = [];
    for (const name of names) {
      const png = decode(await page.evaluate((n) => window.boardRenderLab.png(n), name));
      const diff = compare(name, png);
      if (diff > MAX_DIFF_FRACTION * png.width * png.height) bad.push(`${name}: ${diff} px`);
    }
    assert.deepEqual(bad, []);
    assert.deepEqual(page.problems, []);
  });

  it('paints text only in Nunito faces that have loaded: each weight the cases paint and each the renderer declares', async (t) => {
    const page = await openRender(t);
    const { painted, declared, loaded } = await page.evaluate(() => window.boardRenderLab.faces());
    assert.ok(painted.includes('700'), `the name tags among the painted: ${painted}`);
    assert.deepEqual(painted.filter((f) => !declared.includes(f)), [], `painted but not declared: ${declared}`);
    assert.deepEqual(declared.filter((f) => !loaded.includes(f)), [], `declared but not loaded: ${loaded}`);
  });

  it('exports pages: white under a transparent page, the chalk surface kept, the crop of the background image, placeholders after the wait', async (t) => {
    const page = await openRender(t);
    const { waitedMs, ...pngs } = await page.evaluate(() => window.boardRenderLab.exports());
    // The export waited its 200 ms for the image that never came.
    assert.ok(Number(waitedMs) >= 190 && Number(waitedMs) < 1500, `waited ${waitedMs} ms`);
    const bad = [];
    for (const [name, url] of Object.entries(pngs)) {
      const png = decode(url);
      const diff = compare(name, png);
      if (diff > MAX_DIFF_FRACTION * png.width * png.height) bad.push(`${name}: ${diff} px`);
    }
    assert.deepEqual(bad, []);
    const px = (png, x, y) => [...png.data.subarray((y * png.width + x) * 4, (y * png.width + x) * 4 + 4)];
    // Nothing transparent comes out: white on a plain page, the chalk green on a chalkboard.
    assert.deepEqual(px(decode(pngs['export-loading']), 5, 5), [255, 255, 255, 255]);
    assert.deepEqual(px(decode(pngs['export-chalk']), 5, 5), [0x1f, 0x4a, 0x36, 255]);
    // The crop is the 90 × 120 background fitted on the page (675 × 900 units), its long side 240 px.
    const crop = decode(pngs['export-crop']);
    assert.equal(`${crop.width}x${crop.height}`, '180x240');
  });

  it('has the board core, so brush 2 and the core outline are compared too', async (t) => {
    const page = await openRender(t);
    const { core, cases } = await page.evaluate(() => ({ core: window.boardRenderLab.core, cases: window.boardRenderLab.cases }));
    assert.equal(core, true);
    assert.ok(cases.includes('pen-kit-vs-core') && cases.includes('brush2'));
  });

  it('draws the kit pen outline like the core outline of the same stroke, gentle bends and sharp turns', async (t) => {
    const page = await openRender(t);
    for (const name of ['pen-kit-vs-core', 'pen-kit-vs-core-sharp']) {
      const png = decode(await page.evaluate((n) => window.boardRenderLab.png(n), name));
      // Left half: the kit's outline; right half: the core's, 160 units (240 px) further right.
      const half = png.width / 2;
      const left = new PNG({ width: half, height: png.height });
      const right = new PNG({ width: half, height: png.height });
      PNG.bitblt(png, left, 0, 0, half, png.height, 0, 0);
      PNG.bitblt(png, right, half, 0, half, png.height, 0, 0);
      let ink = 0;
      for (let i = 0; i < left.data.length; i += 4) if (left.data[i] < 128) ink++;
      assert.ok(ink > 1000, `${name}: ink pixels: ${ink}`);
      const diff = pixelmatch(left.data, right.data, null, half, png.height, { threshold: 0.3 });
      assert.ok(diff < ink * 0.03, `${name}: ${diff} of ${ink} ink pixels differ`);
    }
  });

  it('paints ink along the pointer path: no breaks, no holes, turns within reach (a table of mouse paths at 1x and 2x)', async (t) => {
    const page = await openRender(t);
    const bad = [];
    for (const pen of ['v1', 'brush2']) {
      const { bands } = await page.evaluate((p) => window.boardRenderLab.inkBands(p), pen);
      assert.equal(bands.length, 16);
      for (const b of bands) {
        if (b.parts !== 1 || b.holes !== 0) bad.push(`${b.case}: ${b.parts} parts, ${b.holes} px of holes`);
        // Pen version 1 bends its edges through the midpoints between samples:
        // turns sampled 50 units apart or more are cut by up to a quarter of
        // that (12 px at 50 ms). Brush 2 passes through every sample.
        const sparse = pen === 'v1' && /sparse-(20|50)ms|dense-50ms/.test(b.case);
        if (!sparse && b.miss > 3) bad.push(`${b.case}: misses an input point by ${b.miss} px`);
      }
    }
    assert.deepEqual(bad, []);
  });

  it('erases by one pass: two pieces, painted where the stroke was, cut only by a circle near the ink (the same table after one eraser pass)', async (t) => {
    const page = await openRender(t);
    const bad = [];
    for (const pen of ['v1', 'brush2']) {
      const { erased } = await page.evaluate((p) => window.boardRenderLab.inkBands(p), pen);
      assert.equal(erased.length, 16);
      for (const e of erased) {
        if (e.pieces !== 2) bad.push(`${e.case}: ${e.pieces} pieces`);
        // A piece's first curve from the cut to the next sample is shaped
        // anew; with samples 40 units apart and more (50 ms) it leaves the old one.
        if (!/-50ms/.test(e.case) && e.added > 4) bad.push(`${e.case}: pieces paint ${e.added} px where the stroke had none`);
        // The cut follows the stored points with the stroke's nominal half
        // width (0.6 px per unit) around the 12 px circle: a circle clear of
        // the ink still cuts within a few px of it. Pen version 1 bends its
        // edges through the midpoints, so a sparse turn's sample lies 12 px
        // beyond the ink and a circle 26 px off still cuts there.
        const reach = 12 + (e.size / 2) * 0.6 + 4;
        if (!(pen === 'v1' && /sparse-50ms/.test(e.case)) && e.offBy > reach) bad.push(`${e.case}: cut by a circle ${e.offBy} px from the ink`);
      }
    }
    assert.deepEqual(bad, []);
  });

  it('never paints a highlight twice: append and region give the pixels of one full paint', async (t) => {
    const page = await openRender(t);
    const r = await page.evaluate(() => window.boardRenderLab.appendRegionSame());
    assert.equal(r.differing, 0);
    // And the comparison would see a highlight painted twice.
    assert.ok(r.twice > 300, `a second highlight changed ${r.twice} px`);
  });

  it('composes the static layer from its images while the view moves, with what arrived during the move', async (t) => {
    const page = await openRender(t);
    const r = await page.evaluate(() => window.boardRenderLab.composeSame());
    assert.ok(r.ink > 2000, `ink pixels: ${r.ink}`);
    // Whole-pixel pans are copies; the stroke that came mid-move is on the images.
    assert.ok(r.pan <= r.ink * 0.002, `pan: ${r.pan} of ${r.ink} px differ`);
    assert.ok(r.arrived <= r.ink * 0.002, `after an append: ${r.arrived} of ${r.ink} px differ`);
    // A zoom scales the fit image: soft edges only, far fewer differences
    // than the same repaint 10 board units off.
    assert.ok(r.zoom * 4 < r.zoomOff, `zoom: ${r.zoom} px differ, ${r.zoomOff} when 10 units off`);
    assert.equal(r.settled, 0);
  });
});
