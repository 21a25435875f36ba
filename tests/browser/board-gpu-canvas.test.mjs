// The board canvas on the GPU renderer in Chromium (`?boardRender=gl`): a
// stroke drawn with the mouse shows on the GPU layer with the static 2D
// layer hidden; pages of every object kind and ruled and chalkboard
// backgrounds look as on Canvas 2D; a lost WebGL context or a worker that
// stops answering after the first draw hands the board back to Canvas 2D
// with the static layer shown again.
//   node --test tests/browser/board-gpu-canvas.test.mjs
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import pixelmatch from 'pixelmatch';
import { PNG } from 'pngjs';
import { closeLab, openLab, rectOf } from './lib/lab.mjs';

const SECTION = '[data-lab-section="board-canvas"]';
const TOUCH = `${SECTION} .board__touch`;
const FIGURE = `${SECTION} .board__figure`;

async function openGpuBoard(t) {
  const page = await openLab(t, 'board-canvas', { query: { boardRender: 'gl' } });
  await page.waitForSelector(`${SECTION}[data-ready="true"]`, { timeout: 15_000 });
  // The GPU has drawn its first frame once the static layer is hidden.
  await page.waitForFunction(
    (f) => {
      const fig = document.querySelector(f);
      return fig?.dataset.render === 'gpu' && fig.querySelector('.board__layer--static')?.style.visibility === 'hidden' && !!fig.querySelector('canvas[data-layer="gpu"]');
    },
    FIGURE,
    { timeout: 20_000 },
  );
  return { page, box: await rectOf(page, TOUCH) };
}

async function drag(b, x0, y0, x1, y1, steps = 12) {
  const m = b.page.mouse;
  await m.move(b.box.left + x0, b.box.top + y0);
  await m.down();
  for (let i = 1; i <= steps; i++) await m.move(b.box.left + x0 + ((x1 - x0) * i) / steps, b.box.top + y0 + ((y1 - y0) * i) / steps);
  await m.up();
}

/** Dark pixels of the page inside a CSS box relative to the board. */
async function darkPixels(b, x, y, w, h) {
  const png = PNG.sync.read(await b.page.screenshot({ clip: { x: b.box.left + x, y: b.box.top + y, width: w, height: h } }));
  let n = 0;
  for (let i = 0; i < png.data.length; i += 4) if (png.data[i] + png.data[i + 1] + png.data[i + 2] < 3 * 160) n++;
  return n;
}

/** The board's pixels as the page shows them. */
const shot = async (b) => PNG.sync.read(await b.page.screenshot({ clip: { x: b.box.left, y: b.box.top, width: b.box.width, height: b.box.height } }));

const frames = (page, n = 3) => page.evaluate((k) => new Promise((done) => { const step = (i) => (i ? requestAnimationFrame(() => step(i - 1)) : done()); step(k); }), n);

describe('board canvas on the GPU in Chromium', { concurrency: 2 }, () => {
  after(closeLab);

  it('draws a mouse stroke on the GPU layer, the static layer hidden', async (t) => {
    const b = await openGpuBoard(t);
    // The view controls lie over the board's lower part.
    const below = await darkPixels(b, 0, 320, 800, 100);
    assert.equal(await darkPixels(b, 190, 190, 320, 80), 0, 'an empty page to start');
    await drag(b, 200, 200, 500, 260);
    await b.page.waitForFunction(() => window.boardCanvasLab.committed().length === 1, null, { timeout: 5000 });
    await b.page.waitForFunction(() => window.moravineBoardGpu?.mode === 'gpu', null, { timeout: 5000 });
    // The committed stroke reaches the worker within a few frames; the static layer stays empty.
    let ink = 0;
    for (let i = 0; i < 60 && ink <= 50; i++) {
      await frames(b.page);
      ink = await darkPixels(b, 190, 190, 320, 80);
    }
    assert.ok(ink > 50, `ink where the mouse went: ${ink}`);
    assert.equal(await darkPixels(b, 0, 320, 800, 100), below, 'none elsewhere');
    assert.equal(await b.page.evaluate(() => window.boardCanvasLab.inked(0, 0, 800, 450)), 0, 'the static layer did not paint it');
    const stats = await b.page.evaluate(() => window.moravineBoardGpu.stats());
    assert.match(stats.backend, /^webgl2/);
    assert.ok(stats.frames > 0);
  });

  const shot = async (b, clip = { x: 0, y: 0, width: b.box.width, height: b.box.height }) => PNG.sync.read(await b.page.screenshot({ clip: { ...clip, x: b.box.left + clip.x, y: b.box.top + clip.y } }));

  it('draws a page with every object kind like Canvas 2D', async (t) => {
    const flat = await openLab(t, 'board-canvas');
    await flat.waitForSelector(`${SECTION}[data-ready="true"]`, { timeout: 15_000 });
    const b2 = { page: flat, box: await rectOf(flat, TOUCH) };
    const n = await flat.evaluate(() => window.boardCanvasLab.everyKind());
    await flat.waitForFunction(() => window.boardCanvasLab.inked(0, 0, 800, 450) > 1000, null, { timeout: 5000 });
    await frames(flat);
    const gpu = await openGpuBoard(t);
    await gpu.page.evaluate(() => window.boardCanvasLab.everyKind());
    await gpu.page.waitForFunction(async (k) => ((await window.moravineBoardGpu.stats())?.objects ?? 0) >= k, n, { timeout: 10_000, polling: 100 });
    await frames(gpu.page, 6);
    const a = await shot(b2);
    const g = await shot(gpu);
    assert.equal(a.width, g.width);
    const diff = pixelmatch(a.data, g.data, null, a.width, a.height, { threshold: 0.2 });
    t.diagnostic(`${diff} of ${a.width * a.height} pixels differ`);
    if (process.env.BOARD_GPU_SHOTS) for (const [k, png] of [['2d', a], ['gpu', g]]) writeFileSync(`${process.env.BOARD_GPU_SHOTS}/every-kind-${k}.png`, PNG.sync.write(png));
    assert.ok(diff < 0.02 * a.width * a.height, `${diff} of ${a.width * a.height} pixels differ`);
    assert.equal(await gpu.page.evaluate(() => window.moravineBoardGpu.mode), 'gpu');
  });

  // A chalkboard's colour and rules, and a ruled paper, reach the GPU layer
  // through the worker once the page has painted their picture.
  for (const background of ['chalk_green_lines', 'chalk_black', 'oli']) {
    it(`draws the ${background} background like Canvas 2D`, async (t) => {
      const flat = await openLab(t, 'board-canvas');
      await flat.waitForSelector(`${SECTION}[data-ready="true"]`, { timeout: 15_000 });
      const b2 = { page: flat, box: await rectOf(flat, TOUCH) };
      await flat.evaluate((bg) => window.boardCanvasLab.background(bg), background);
      await flat.waitForFunction(() => window.boardCanvasLab.inked(0, 0, 800, 300) > 5000, null, { timeout: 5000 });
      await frames(flat);
      const a = await shot(b2);
      const gpu = await openGpuBoard(t);
      await gpu.page.evaluate((bg) => window.boardCanvasLab.background(bg), background);
      const limit = 0.005 * a.width * a.height;
      let diff = Infinity;
      let g = null;
      for (let i = 0; i < 60 && diff >= limit; i++) {
        await frames(gpu.page);
        g = await shot(gpu);
        diff = pixelmatch(a.data, g.data, null, a.width, a.height, { threshold: 0.2 });
      }
      t.diagnostic(`${diff} of ${a.width * a.height} pixels differ`);
      if (process.env.BOARD_GPU_SHOTS) for (const [k, png] of [['2d', a], ['gpu', g]]) writeFileSync(`${process.env.BOARD_GPU_SHOTS}/${background}-${k}.png`, PNG.sync.write(png));
      assert.ok(diff < limit, `${diff} of ${a.width * a.height} pixels differ`);
      assert.equal(await gpu.page.evaluate(() => window.moravineBoardGpu.mode), 'gpu');
    });
  }
  it('draws text boxes in italic, bold and both in the faces Canvas 2D uses', async (t) => {
    // Where the boxes lie, clear of the view controls; the same tolerance as the whole page above.
    const clip = { x: 30, y: 40, width: 470, height: 270 };
    const flat = await openLab(t, 'board-canvas');
    await flat.waitForSelector(`${SECTION}[data-ready="true"]`, { timeout: 15_000 });
    const b2 = { page: flat, box: await rectOf(flat, TOUCH) };
    await flat.evaluate(() => window.boardCanvasLab.styledText());
    await flat.waitForFunction(() => window.boardCanvasLab.inked(30, 40, 470, 270) > 1000, null, { timeout: 5000 });
    // The 2D board paints again once its faces have loaded.
    await flat.evaluate(() => document.fonts.ready);
    await frames(flat, 6);
    const gpu = await openGpuBoard(t);
    const n = await gpu.page.evaluate(() => window.boardCanvasLab.styledText());
    await gpu.page.waitForFunction(async (k) => ((await window.moravineBoardGpu.stats())?.objects ?? 0) >= k, n, { timeout: 10_000, polling: 100 });
    await frames(gpu.page, 6);
    const a = await shot(b2, clip);
    const g = await shot(gpu, clip);
    const diff = pixelmatch(a.data, g.data, null, a.width, a.height, { threshold: 0.2 });
    t.diagnostic(`${diff} of ${a.width * a.height} pixels differ`);
    if (process.env.BOARD_GPU_SHOTS) for (const [k, png] of [['2d', a], ['gpu', g]]) writeFileSync(`${process.env.BOARD_GPU_SHOTS}/styled-text-${k}.png`, PNG.sync.write(png));
    assert.ok(diff < 0.02 * a.width * a.height, `${diff} of ${a.width * a.height} pixels differ`);
    assert.equal(await gpu.page.evaluate(() => window.moravineBoardGpu.mode), 'gpu');
  });

  const silence = () => {
    // The worker gets no more batches, so it answers none.
    const post = Worker.prototype.postMessage;
    Worker.prototype.postMessage = function (m, tr) {
      if (m?.t === 'frame') return;
      return post.call(this, m, tr);
    };
  };
  const loseContext = () => window.moravineBoardGpu.loseContext();

  for (const [name, act, reason] of [
    ['the WebGL context is lost', loseContext, /mất context WebGL/],
    ['the worker stops answering after its first draw', silence, /chưa vẽ xong sau 3000 ms \(webgl2/],
  ]) it(`falls back to Canvas 2D when ${name}, the static layer shown again`, async (t) => {
    const b = await openGpuBoard(t);
    await b.page.evaluate(act);
    await drag(b, 200, 200, 500, 260);
    await b.page.waitForFunction(() => window.boardCanvasLab.committed().length === 1, null, { timeout: 5000 });
    await b.page.waitForFunction(
      (f) => {
        const fig = document.querySelector(f);
        return fig?.dataset.render === '2d' && fig.querySelector('.board__layer--static')?.style.visibility === '' && !fig.querySelector('canvas[data-layer="gpu"]');
      },
      FIGURE,
      { timeout: 10_000 },
    );
    await b.page.waitForFunction(() => window.boardCanvasLab.inked(190, 190, 320, 80) > 50, null, { timeout: 5000 });
    assert.match(await b.page.evaluate(() => window.moravineBoardGpu.failure), reason);
  });
});
