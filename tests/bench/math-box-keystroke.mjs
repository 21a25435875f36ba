// Keystroke to painted preview in the formula box, in Debian's Chromium on
// the kit lab page: each key is timed from its keydown to the moment the
// preview canvas holds the new formula (the frame that shows it follows at
// the display's next refresh). Budget: 16 ms at the median.
//   node tests/bench/math-box-keystroke.mjs
import { closeLab, lab } from '../browser/lib/lab.mjs';
import { newContext } from '../browser/lib/context.mjs';

const KEYS = [...'x+2y-3z+4a-5b+6c-7d+8e-9f+1g-2h+3i-4j+5k'];
const BUDGET_MS = 16;

const { browser, server } = await lab();
let failed = false;
try {
  const context = await newContext(browser, { viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await page.goto(`${server.url}lab.html?only=math-box`);
  await page.waitForSelector('[data-testid="math-box-source"]');
  await page.evaluate(() => {
    const times = (window.boxBench = []);
    let down = 0;
    document.addEventListener('keydown', () => (down = performance.now()), true);
    new MutationObserver(() => times.push(performance.now() - down)).observe(document.querySelector('[data-testid="math-box"]'), { attributes: true, subtree: true, attributeFilter: ['data-painted'] });
  });
  const field = page.getByTestId('math-box-source');
  for (const [i, k] of KEYS.entries()) {
    await field.press(k);
    await page.waitForFunction((n) => window.boxBench.length > n, i);
  }
  const times = (await page.evaluate(() => window.boxBench)).sort((a, b) => a - b);
  const at = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))];
  console.log(`keystroke → preview painted: median ${at(0.5).toFixed(1)} ms, p95 ${at(0.95).toFixed(1)} ms over ${times.length} keys (budget ${BUDGET_MS} ms)`);
  failed = at(0.5) > BUDGET_MS;
  await context.close();
} finally {
  await closeLab();
}
process.exit(failed ? 1 : 0);
