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
// BENCH_BACKENDS=webkitgtk,chromium,bare measures the window backends side
// by side, their runs alternating: each backend of the client, and `bare`,
// Debian's Chromium started by hand in app mode on the same page (served by
// the client's own server, --serve-for-browser), timed by the same script.
// Run: bash scripts/with-xvfb.sh node tests/e2e/bench/startup-backends.mjs [runs]
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { CLIENT_PATH, startClient, waitFor } from '../lib/shell.mjs';
import { unlockedKeyring } from '../lib/keyring.mjs';
import { startSchool } from '../lib/school.mjs';

const runs = Number(process.argv[2] ?? 10);
await unlockedKeyring();
const school = await startSchool(null);

const ON_PAGE = `return location.protocol === 'http:' || location.protocol === 'weft:'`;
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

const backends = (process.env.BENCH_BACKENDS ?? 'webkitgtk').split(',');
const byBackend = Object.fromEntries(backends.map((b) => [b, { loaded: [], mapped: [], painted: [], leaving: [], gone: [] }]));

// Debian's Chromium on the DevTools pipe, as the Chromium backend starts it.
function bareChromium(url) {
  const profile = mkdtempSync(join(tmpdir(), 'bench-chromium-'));
  const flags = ['--remote-debugging-pipe', `--user-data-dir=${profile}`, `--app=${url}`, '--no-first-run',
    '--no-default-browser-check', '--password-store=basic'];
  if (process.getuid?.() === 0) flags.push('--no-sandbox', '--test-type');
  const child = spawn('/usr/bin/chromium', flags, { stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'] });
  let buf = '';
  let next = 1;
  const waiting = new Map();
  let session = null;
  let found;
  const page = new Promise((r) => { found = r; });
  child.stdio[4].on('data', (d) => {
    buf += d.toString();
    for (let end = buf.indexOf('\0'); end >= 0; end = buf.indexOf('\0')) {
      const m = JSON.parse(buf.slice(0, end));
      buf = buf.slice(end + 1);
      if (m.id && waiting.has(m.id)) { waiting.get(m.id)(m); waiting.delete(m.id); }
      if (m.method === 'Target.targetCreated' && m.params.targetInfo.type === 'page') found(m.params.targetInfo.targetId);
    }
  });
  const call = (method, params = {}, sessionId) => new Promise((r) => {
    const id = next++;
    waiting.set(id, r);
    child.stdio[3].write(JSON.stringify({ id, method, params, ...(sessionId ? { sessionId } : {}) }) + '\0');
  });
  return {
    async evaluate(body) {
      if (!session) {
        await call('Target.setDiscoverTargets', { discover: true });
        const target = await page;
        session = (await call('Target.attachToTarget', { targetId: target, flatten: true })).result.sessionId;
      }
      const r = await call('Runtime.evaluate', { expression: `(async () => {${body}\n})()`, awaitPromise: true, returnByValue: true }, session);
      return r.result?.result?.value;
    },
    async stop() {
      child.kill('SIGKILL');
      await new Promise((r) => child.once('exit', r));
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// The client's own server on its fixed port, for a bare run only: while it
// holds the port, a client would fall back to the application protocol.
async function startServer() {
  const server = spawn(CLIENT_PATH, ['--serve-for-browser'], { stdio: ['ignore', 'pipe', 'inherit'] });
  await new Promise((r) => server.stdout.on('data', (d) => { if (String(d).includes('http://localhost:')) r(); }));
  return { async stop() { server.kill(); await new Promise((r) => server.once('exit', r)); } };
}

// One unmeasured run of each first: the first window on a fresh X server
// (fonts, caches) is an outlier of seconds, long enough for the page to
// give up waiting on its first screen.
for (let i = -backends.length; i < runs * backends.length; i++) {
  const backend = backends[(i + backends.length) % backends.length];
  const steps = i < 0 ? { loaded: [], mapped: [], painted: [], leaving: [], gone: [] } : byBackend[backend];
  const server = backend === 'bare' ? await startServer() : null;
  const start = Date.now();
  const client = backend === 'bare'
    ? bareChromium('http://localhost:47872/')
    : await startClient(null, { env: { MORAVINE_WINDOW_BACKEND: backend, ...(process.env.BENCH_TRACE ? { WEFT_CDP_TRACE: '1' } : {}) } });
  await waitFor(() => client.evaluate(ON_PAGE), { interval: 20, what: 'the entry page' });
  const times = await client.evaluate(TIMES, { timeout: 30_000 });
  if (times.path !== '/dang-nhap') {
    await client.stop();
    await server?.stop();
    if (i < 0) continue;
    throw new Error(`run ${i + 1}: the first screen was not sign-in but ${times.path}: ${times.screen}`);
  }
  if (backend !== 'bare') {
    const w = await waitFor(async () => ((await client.window()).mapped ? Date.now() : null), { interval: 20, what: 'the window mapped' });
    steps.mapped.push(w - start);
  }
  for (const k of ['loaded', 'painted', 'leaving', 'gone']) steps[k].push(times[k] - start);
  await client.stop();
  await server?.stop();
}
await school.close();

function report(what, times) {
  times.sort((a, b) => a - b);
  const at = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))];
  console.log(`${what}, ${runs} runs: median ${at(0.5).toFixed(0)} ms, p90 ${at(0.9).toFixed(0)} ms, min ${times[0].toFixed(0)} ms`);
}
const median = (times) => [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)];
for (const [backend, steps] of Object.entries(byBackend)) {
  console.log(`-- ${backend}`);
  report('start-up to entry page loaded (cover up)', steps.loaded);
  report('start-up to first route painted behind a released cover', steps.painted);
  report('start-up to the cover leaving', steps.leaving);
  report('start-up to the cover gone', steps.gone);
}
for (const [a, b] of [['chromium', 'webkitgtk'], ['chromium', 'bare']]) {
  if (byBackend[a] && byBackend[b])
    console.log(`first route painted, ${a} / ${b}: ${(median(byBackend[a].painted) / median(byBackend[b].painted)).toFixed(2)}x`);
}
