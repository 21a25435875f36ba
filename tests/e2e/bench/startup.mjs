// Start-up benchmark (not a test): process start to the window mapped and the
// entry page loaded through the local asset server, over repeated runs.
// Run: bash scripts/with-xvfb.sh node tests/e2e/bench/startup.mjs [runs]
import { performance } from 'node:perf_hooks';
import { startClient, waitFor } from '../lib/shell.mjs';

const runs = Number(process.argv[2] ?? 10);
const times = [];
for (let i = 0; i < runs; i++) {
  const start = performance.now();
  const client = await startClient(null);
  await waitFor(
    async () => {
      const w = await client.window();
      if (!w.mapped) return false;
      return client.evaluate('return document.readyState === "complete" && !!document.querySelector("h1")');
    },
    { interval: 5, what: 'the window mapped with the entry page' },
  );
  times.push(performance.now() - start);
  await client.stop();
}
times.sort((a, b) => a - b);
const at = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))];
console.log(`start-up to window mapped and entry page loaded, ${runs} runs: median ${at(0.5).toFixed(0)} ms, p90 ${at(0.9).toFixed(0)} ms, min ${times[0].toFixed(0)} ms`);
