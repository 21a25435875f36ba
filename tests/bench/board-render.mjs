// The 2D board renderer's hot paths, measured in headless Chromium on the
// kit lab page on a 1920 × 1080 canvas: append of one object, compose while
// the view pans and while it zooms, the live layer with a 1,000-point live
// stroke, the settle repaint of a 5,000-stroke page (and its first paint),
// and the PNG export of a page with photos. Beside each figure, where there
// is one, the reference measured in the same run: the browser's own cost of
// the same pixels (prebuilt paths filled, one image copy).
//   node tests/bench/board-render.mjs
import { chromium } from 'playwright-core';
import { buildLab, serveLab } from '../browser/lib/lab-server.mjs';
import { CHROMIUM_PATH } from '../browser/lib/lab.mjs';

const TARGETS = { appendMs: 1, composePanMs: 3, composeZoomMs: 3, liveStroke1000Ms: 4, settle5000Ms: 50, settle5000FirstMs: null, exportMs: 3500, exportStuckMs: 3500 };

const build = await buildLab();
const server = await serveLab(build.dir);
const browser = await chromium.launch({ executablePath: CHROMIUM_PATH, headless: true, chromiumSandbox: process.getuid?.() !== 0 });
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  const gpu = await page.evaluate(() => {
    const gl = document.createElement('canvas').getContext('webgl');
    const info = gl?.getExtension('WEBGL_debug_renderer_info');
    return info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : 'none';
  });
  // Software GL (no GPU here) is slower than the CPU canvas the browser would use instead.
  const cpu = /swiftshader|llvmpipe|software|none/i.test(gpu);
  console.log(`renderer: ${gpu}${cpu ? ' → CPU canvases' : ''}`);
  await page.goto(`${server.url}lab.html?only=board-render${cpu ? '&cpu=1' : ''}`);
  await page.waitForSelector('#board-render-cases[data-ready="true"]', { timeout: 30_000 });
  const r = await page.evaluate(() => window.boardRenderLab.bench());
  let over = 0;
  const fmt = (ms) => (ms === undefined ? '' : ms.toFixed(3)).padStart(10);
  console.log(`${'case'.padEnd(18)} ${'ours ms'.padStart(10)} ${'ref ms'.padStart(10)}   target`);
  for (const [name, { ours, ref }] of Object.entries(r)) {
    const target = TARGETS[name];
    const ok = target == null || ours < target;
    if (!ok) over++;
    console.log(`${name.padEnd(18)} ${fmt(ours)} ${fmt(ref)}   ${target == null ? '' : `< ${target} ms ${ok ? 'ok' : 'OVER'}`}`);
  }
  process.exitCode = over ? 1 : 0;
} finally {
  await browser.close();
  await server.close();
  build.remove();
}
