// Start-up benchmark (not a test), over repeated runs: process start to
//  - the window mapped with the entry page loaded (the boot cover up),
//  - the first route painted behind a released cover: the route's screen
//    (sign-in, since no one is signed in) in the page; the root route
//    releases the cover as it renders,
//  - the cover leaving (its exit phase started: it waits for the logo's
//    one-second entry phase, whatever the route does), and
//  - the cover gone (exit phase over, cover removed).
// The page times itself on its own clock, frame by frame, so that no polling
// from here competes with it for its thread; its clock and ours are both the
// system's wall clock.
// It brings its own unlocked keyring and, unless one answers already, the
// test school server the client is built against.
// Run: bash scripts/with-xvfb.sh node tests/e2e/bench/startup.mjs [runs]
import { startClient, waitFor } from '../lib/shell.mjs';
import { unlockedKeyring } from '../lib/keyring.mjs';
import { startSchool } from '../lib/school.mjs';

const runs = Number(process.argv[2] ?? 10);
await unlockedKeyring();
const school = await startSchool(null);

const ON_PAGE = `return location.protocol !== 'about:'`;
// Answers once the cover has gone, with the wall-clock times of each step.
const TIMES = `
  const t = {};
  await new Promise((done) => {
    const frame = () => {
      const cover = document.getElementById('boot-cover');
      const route = !!document.querySelector('#app > *') && location.pathname === '/dang-nhap';
      if (route) t.painted ??= performance.now();
      if (route && (!cover || cover.hasAttribute('data-leaving'))) t.leaving ??= performance.now();
      if (!cover) {
        t.gone = performance.now();
        return done();
      }
      // A window not shown yet runs no frames.
      if (document.hidden) setTimeout(frame, 4);
      else requestAnimationFrame(frame);
    };
    frame();
  });
  const nav = performance.getEntriesByType('navigation')[0];
  const at = (ms) => performance.timeOrigin + ms;
  const screen = document.getElementById('app').innerText.slice(0, 200);
  return { path: location.pathname, screen, loaded: at(nav.loadEventEnd), painted: at(t.painted), leaving: at(t.leaving), gone: at(t.gone) };`;

const steps = { loaded: [], mapped: [], painted: [], leaving: [], gone: [] };
for (let i = 0; i < runs; i++) {
  const start = Date.now();
  const client = await startClient(null);
  await waitFor(() => client.evaluate(ON_PAGE), { interval: 20, what: 'the entry page' });
  const times = await client.evaluate(TIMES, { timeout: 30_000 });
  if (times.path !== '/dang-nhap') {
    await client.stop();
    throw new Error(`run ${i + 1}: the first screen was not sign-in but ${times.path}: ${times.screen}`);
  }
  const w = await waitFor(async () => ((await client.window()).mapped ? Date.now() : null), { interval: 20, what: 'the window mapped' });
  steps.mapped.push(w - start);
  for (const k of ['loaded', 'painted', 'leaving', 'gone']) steps[k].push(times[k] - start);
  await client.stop();
}
await school.close();

function report(what, times) {
  times.sort((a, b) => a - b);
  const at = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))];
  console.log(`${what}, ${runs} runs: median ${at(0.5).toFixed(0)} ms, p90 ${at(0.9).toFixed(0)} ms, min ${times[0].toFixed(0)} ms`);
}
report('start-up to entry page loaded (cover up)', steps.loaded);
report('start-up to first route painted behind a released cover', steps.painted);
report('start-up to the cover leaving', steps.leaving);
report('start-up to the cover gone', steps.gone);
