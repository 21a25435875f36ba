// The GPU renderer's plain page: the harness (tests/browser/gpu/) bundled
// with esbuild beside the module, served under the page policy, and a
// Chromium whose WebGL runs on SwiftShader (no GPU on the test machines).
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { CHROMIUM_PATH } from './lab.mjs';
import { REPO, serveLab } from './lab-server.mjs';

export const SWIFTSHADER_ARGS = ['--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'];

export async function openGpuPage() {
  execFileSync('bash', [join(REPO, 'packages/board-render/build-wasm.sh')], { stdio: 'inherit' });
  const dir = mkdtempSync(join(tmpdir(), 'gpu-page-'));
  const { build } = await import('esbuild');
  await build({
    entryPoints: [join(REPO, 'tests/browser/gpu/harness.ts')],
    bundle: true,
    format: 'esm',
    outfile: join(dir, 'harness.js'),
    logLevel: 'error',
    loader: { '.css': 'empty', '.woff2': 'empty', '.woff': 'empty' },
    // The board core is served beside the page (the 2D renderer draws the
    // pressure-style brush with it); the kit's other asset URLs are not used here.
    plugins: [
      {
        name: 'asset-urls',
        setup(b) {
          b.onResolve({ filter: /\?url$/ }, (a) => ({ path: a.path, namespace: 'asset-url' }));
          b.onLoad({ filter: /.*/, namespace: 'asset-url' }, (a) => ({
            contents: `export default ${JSON.stringify(a.path.includes('board_core.wasm') ? './board_core.wasm' : '')};`,
            loader: 'js',
          }));
        },
      },
    ],
  });
  execFileSync('bash', [join(REPO, 'packages/board-core/build-wasm.sh')], { stdio: 'inherit' });
  copyFileSync(join(REPO, 'packages/board-render/dist/board_render.wasm'), join(dir, 'board_render.wasm'));
  copyFileSync(join(REPO, 'packages/board-core/dist/board_core.wasm'), join(dir, 'board_core.wasm'));
  writeFileSync(join(dir, 'gpu.html'), '<!doctype html><meta charset="utf-8"><title>GPU board</title><link rel="icon" href="data:,"><body><script type="module" src="harness.js"></script></body>\n');
  const server = await serveLab(dir);
  const browser = await chromium.launch({ executablePath: CHROMIUM_PATH, headless: true, chromiumSandbox: process.getuid?.() !== 0, args: SWIFTSHADER_ARGS });
  const page = await browser.newPage({ viewport: { width: 800, height: 600 } });
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(`console: ${m.text()}`);
  });
  page.problems = problems;
  page.setDefaultTimeout(120_000);
  await page.goto(`${server.url}gpu.html`);
  await page.waitForFunction(() => document.body.dataset.ready);
  const ready = await page.evaluate(() => document.body.dataset.ready);
  const close = async () => {
    await browser.close();
    await server.close();
    rmSync(dir, { recursive: true, force: true });
  };
  if (ready !== 'true') {
    await close();
    throw new Error(`the GPU page did not start: ${ready}`);
  }
  return { page, close };
}
