// The GPU board renderer in Chromium on SwiftShader: each page painted by
// the 2D renderer of reference and by the GPU renderer, compared with a
// tolerance for anti-aliasing (translucent overlaps included), and a lost
// WebGL context.
//   node --test tests/browser/board-gpu.test.mjs
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { openGpuPage } from './lib/gpu-page.mjs';

// Pixels off the reference beyond anti-aliasing (a quarter of the channel
// range, the neighbours searched too), as a share of the canvas: 4×
// multisampling and the 2D canvas's coverage differ along every edge.
const MAX_OFF = 0.001;

describe('GPU board renderer in Chromium', () => {
  let page;
  let close;
  before(async () => {
    ({ page, close } = await openGpuPage());
  });
  after(() => close?.());

  it('opens WebGL 2 with multisampling and answers its ABI', async () => {
    assert.equal(await page.evaluate(() => window.gpuLab.abi()), 9);
    assert.match(await page.evaluate(() => window.gpuLab.backend()), /^webgl2 msaa4$/);
  });

  it('paints every page like the 2D renderer', async () => {
    const names = await page.evaluate(() => window.gpuLab.cases);
    assert.ok(names.length >= 9, `cases: ${names}`);
    const bad = [];
    for (const name of names) {
      const r = await page.evaluate((n) => window.gpuLab.compare(n), name);
      if (r.inked < 50) bad.push(`${name}: the reference draws only ${r.inked} px`);
      if (r.differing > MAX_OFF * r.pixels) bad.push(`${name}: ${r.differing} px off (inked ${r.inked} / ${r.gpuInked})`);
      if (r.probe > 12) bad.push(`${name}: ${r.probe} off where a translucent object overlaps itself`);
      if (!r.drawn || r.again) bad.push(`${name}: drawn ${r.drawn}, drawn again without a change ${r.again}`);
    }
    assert.deepEqual(bad, []);
    assert.deepEqual(page.problems, []);
  });

  it('draws frames with only live changes from the cached static layer; a moved view redraws it', async () => {
    const { before, live, moved } = await page.evaluate(() => window.gpuLab.liveOnly());
    assert.equal(live.frames - before.frames, 10);
    assert.equal(live.static, before.static);
    assert.equal(moved.static, live.static + 1);
  });

  it('gives each of thousands of live strokes its own opacity, past the first window of per-draw entries', async () => {
    const r = await page.evaluate(() => window.gpuLab.manyLive(3000));
    assert.ok(r.windowEntries < 3000, `window of ${r.windowEntries} entries`);
    assert.ok(r.worst <= 8, `off by ${r.worst} at some dot`);
  });

  it('reports a lost context: unhealthy, and render throws', async () => {
    const r = await page.evaluate(() => window.gpuLab.loseContext());
    assert.equal(r.extension, true);
    assert.equal(r.before.healthy, true);
    assert.equal(r.healthy, false);
    assert.equal(r.error, 'mất thiết bị GPU');
  });
});
