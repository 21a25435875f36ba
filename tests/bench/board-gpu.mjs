// The GPU board renderer in headless Chromium on SwiftShader against the 2D
// renderer on the same pages (500 and 5,000 strokes, 1600 × 900): a static
// rebuild, and a frame where only a live stroke changes. SwiftShader is a
// CPU rasteriser, so the figures are ratios to the 2D renderer measured in
// the same run, not absolute GPU costs. Checked: a live-only frame costs
// about the same whatever the page size, the static pass of 5,000 strokes
// issues draw calls in the tens, and the module stays within 128 MiB.
//   node tests/bench/board-gpu.mjs
import { openGpuPage } from '../browser/lib/gpu-page.mjs';

const MAX_DRAWS = 99;
const MAX_MODULE_MB = 128;
// A live frame on the big page may cost at most this much more than on the small one.
const LIVE_SPREAD = 2;

const { page, close } = await openGpuPage();
let failed = 0;
try {
  const runs = [];
  for (const n of [500, 5000]) runs.push(await page.evaluate((k) => window.gpuLab.bench(k), n));
  const f = (v) => v.toFixed(2).padStart(8);
  console.log(`${'strokes'.padStart(8)} ${'draws'.padStart(6)} ${'gpu ms'.padStart(8)} ${'2d ms'.padStart(8)} ${'ratio'.padStart(8)}   (static rebuild | live frame)   module MiB`);
  for (const r of runs) {
    console.log(
      `${String(r.strokes).padStart(8)} ${String(r.draws).padStart(6)} ${f(r.gpuStatic)} ${f(r.c2dStatic)} ${f(r.gpuStatic / r.c2dStatic)}   |` +
        ` ${f(r.gpuLive)} ${f(r.c2dLive)} ${f(r.gpuLive / r.c2dLive)}   ${r.memoryMb.toFixed(1)} (heap peak ${r.heapPeakMb.toFixed(1)}), first build ${r.gpuFirst.toFixed(0)} ms`,
    );
  }
  const [small, big] = runs;
  const check = (ok, what) => {
    console.log(`${ok ? 'ok  ' : 'OVER'} ${what}`);
    if (!ok) failed++;
  };
  check(big.draws <= MAX_DRAWS, `static pass of 5,000 strokes: ${big.draws} draw calls (at most ${MAX_DRAWS})`);
  check(big.memoryMb <= MAX_MODULE_MB, `module memory ${big.memoryMb.toFixed(1)} MiB (at most ${MAX_MODULE_MB})`);
  check(big.gpuLive <= LIVE_SPREAD * Math.max(small.gpuLive, 0.5), `live frame ${big.gpuLive.toFixed(2)} ms on 5,000 strokes against ${small.gpuLive.toFixed(2)} ms on 500`);
} finally {
  await close();
}
process.exitCode = failed ? 1 : 0;
