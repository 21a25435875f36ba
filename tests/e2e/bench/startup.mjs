// Start-up benchmark (not a test): the student client against a bare GTK +
// WebKitWebView window that loads a trivial page (build/native/framework/
// weft_bare_window), in rounds that take turns, bare then ours, on the same
// display. Each figure is a ratio ours / bare within a round; the summary
// gives the median of the rounds and their min–max.
//
//   start-up     process start to the window mapped with its page loaded
//                (the later of the first map event and the load's end, both
//                seen in the UI process)
//   first frame  process start to the first contentful paint (ours: the
//                application's first text under the boot cover, whose
//                own frames before it do not register as one)
//   sign-in      process start to the second animation frame after the
//                sign-in route came into the document (bare: after its
//                content), i.e. the first frame holding it has been painted
//   memory       once settled on sign-in (bare: on its page): Pss and
//                Private_Dirty of /proc/<pid>/smaps_rollup, summed over the
//                process and every process below it (the web, network and
//                sandbox processes of WebKit)
// Ours also reports, without a reference, the boot cover leaving and gone,
// and on the page's clock the entry script's arrival, the end of its run and
// the document's load.
//
// Both programs get a home of their own that lasts the whole run (a
// student's second and later starts: caches and compiled content rules
// kept), or a fresh home for every start with --fresh. One pair first warms
// the display and the disk cache and is not counted.
//
// Run (the client binds the fixed port 47872, so window tests must not run
// beside it):
//   bash scripts/with-xvfb.sh node tests/e2e/bench/startup.mjs [rounds] [--fresh]
// MORAVINE_CLIENT=<path> measures another build of the client.
import { spawn } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, rmSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { startClient, waitFor, homeAt, freshHome } from '../lib/shell.mjs';
import { unlockedKeyring } from '../lib/keyring.mjs';
import { startSchool } from '../lib/school.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
const BARE = process.env.WEFT_BARE_WINDOW || join(repo, 'build/native/framework/weft_bare_window');
const args = process.argv.slice(2);
const FRESH = args.includes('--fresh');
const ROUNDS = Number(args.find((a) => /^[0-9]+$/.test(a)) ?? 10);
const PORT_ORIGIN = 'http://localhost:47872';
// A ceiling for a stuck program, never a measurement.
const CEILING = 60_000;
// Now and then a start of either program waits 6–13 s for its page, most
// often the bare window's (seen there in about one start of ten on this
// machine, between the window's map and its page's load): such a round says nothing about
// what either program costs, so it is taken again, and the stalls are
// counted in the report.
const STALL_MS = 5_000;
const MAX_STALLS = 10;

if (!process.env.DISPLAY) throw new Error('DISPLAY is not set: run through scripts/with-xvfb.sh');
if (!existsSync(BARE)) throw new Error(`no reference window at ${BARE}: build it (cmake --build build/native --target weft_bare_window)`);

const wallNow = () => performance.timeOrigin + performance.now();
// Neither program talks to the accessibility bus: on the run's private
// session a start with it at times waited seconds before its window mapped,
// or never loaded its page, which is no cost of either program.
const QUIET_A11Y = { NO_AT_BRIDGE: '1' };

// --- processes and their memory ---

function statOf(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const [state, ppid] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return { state, ppid: Number(ppid) };
  } catch {
    return null;
  }
}

// The process and every live one below it.
function tree(root) {
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^[0-9]+$/.test(name)) continue;
    const s = statOf(name);
    if (!s || s.state === 'Z' || s.state === 'X') continue;
    if (!children.has(s.ppid)) children.set(s.ppid, []);
    children.get(s.ppid).push(Number(name));
  }
  const out = [];
  const walk = (pid) => {
    out.push(pid);
    for (const c of children.get(pid) ?? []) walk(c);
  };
  if (statOf(root)) walk(root);
  return out;
}

function commOf(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '?';
  }
}

// kB of Pss and Private_Dirty over the tree, and each process's share.
function memoryOf(root) {
  let pss = 0;
  let dirty = 0;
  const procs = [];
  for (const pid of tree(root)) {
    let text;
    try {
      text = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    } catch {
      continue;
    }
    const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(text)?.[1] ?? 0);
    pss += field('Pss');
    dirty += field('Private_Dirty');
    procs.push({ name: commOf(pid), pss: field('Pss'), dirty: field('Private_Dirty') });
  }
  return { pss, dirty, procs };
}

// Read until two readings in a row move the Pss by less than 1 %: the
// processes have settled (a collection or a late allocation lands in a few
// hundred milliseconds).
async function settledMemory(root) {
  let last = memoryOf(root);
  let steady = 0;
  for (let i = 0; i < 40 && steady < 2; i++) {
    await sleep(150);
    const m = memoryOf(root);
    steady = Math.abs(m.pss - last.pss) <= last.pss * 0.01 ? steady + 1 : 0;
    last = m;
  }
  return last;
}

// --- the reference window ---

function lines(stream, onLine) {
  let buf = '';
  stream.setEncoding('utf8');
  stream.on('data', (chunk) => {
    buf += chunk;
    let nl;
    while ((nl = buf.indexOf('\n')) >= 0) {
      onLine(buf.slice(0, nl));
      buf = buf.slice(nl + 1);
    }
  });
}

async function runBare(home) {
  const start = wallNow();
  const child = spawn(BARE, [], {
    cwd: home.root,
    stdio: ['ignore', 'pipe', 'pipe'],
    detached: true,
    env: { ...process.env, ...QUIET_A11Y, GIO_USE_NETWORK_MONITOR: 'base', ...home.env },
  });
  const said = {};
  let err = '';
  child.stderr.on('data', (d) => (err = (err + d).slice(-2000)));
  const exited = new Promise((ok) => child.once('exit', ok));
  const painted = new Promise((ok, fail) => {
    lines(child.stdout, (line) => {
      const m = /^weft-bare-window: (mapped|loaded|painted) ([0-9.]+)(?: fcp ([0-9.]+))?/.exec(line);
      if (!m) return;
      said[m[1]] = Number(m[2]);
      if (m[1] === 'painted') {
        said.fcp = Number(m[3]);
        ok();
      }
    });
    exited.then(() => fail(new Error(`the reference window exited before it painted: ${err}`)));
  });
  try {
    await withCeiling(painted, 'the reference window to paint');
    await waitFor(() => said.mapped && said.loaded, { timeout: CEILING, what: 'the reference window mapped and loaded' });
    const memory = await settledMemory(child.pid);
    return {
      startup: Math.max(said.mapped, said.loaded) - start,
      mapped: said.mapped - start,
      loaded: said.loaded - start,
      fcp: said.fcp ? said.fcp - start : NaN,
      painted: said.painted - start,
      memory,
    };
  } finally {
    await stopTree(child, exited);
  }
}

async function withCeiling(promise, what) {
  let timer;
  try {
    return await Promise.race([
      promise,
      new Promise((_, fail) => (timer = setTimeout(() => fail(new Error(`${what}: nothing within ${CEILING} ms`)), CEILING))),
    ]);
  } finally {
    clearTimeout(timer);
  }
}

// TERM, then KILL; then every process it left.
async function stopTree(child, exited) {
  const pids = tree(child.pid);
  if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
  const done = await Promise.race([exited.then(() => true), sleep(5_000).then(() => false)]);
  if (!done) child.kill('SIGKILL');
  const gone = () => pids.every((p) => !statOf(p) || ['Z', 'X'].includes(statOf(p).state));
  if (!(await waitFor(gone, { timeout: 5_000, what: 'the web processes to end' }).catch(() => false))) {
    for (const p of pids) {
      try {
        process.kill(p, 'SIGKILL');
      } catch {
        // gone already
      }
    }
  }
}

// --- our client ---

// Installed as soon as the entry page is the window's document, long before
// the application mounts (it waits for the cover's entry phase): watches for
// the sign-in route and the cover, on the page's own clock. Its answer says
// whether it was in time.
const WATCH = `
  if (location.protocol === 'about:' || location.protocol === 'data:') return null;
  if (!window.__startupWatch) {
    const w = { origin: location.origin };
    const routeIn = () => location.pathname === '/dang-nhap' && !!document.querySelector('#app form h1');
    const at = () => performance.timeOrigin + performance.now();
    w.late = routeIn();
    w.done = new Promise((done) => {
      const check = () => {
        if (!w.routeSeen && routeIn()) {
          w.routeSeen = at();
          requestAnimationFrame(() => requestAnimationFrame(() => {
            w.painted = at();
            check();
          }));
        }
        const cover = document.getElementById('boot-cover');
        if (cover && cover.hasAttribute('data-leaving')) w.leaving ??= at();
        if (!cover) w.gone ??= at();
        if (w.gone !== undefined && w.painted !== undefined) {
          obs.disconnect();
          done();
        }
      };
      const obs = new MutationObserver(check);
      obs.observe(document, { childList: true, subtree: true, attributes: true, attributeFilter: ['data-leaving'] });
    });
    window.__startupWatch = w;
  }
  return { late: window.__startupWatch.late, origin: window.__startupWatch.origin };`;

const RESULT = `
  const w = window.__startupWatch;
  await w.done;
  const fcp = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint');
  // On the page's clock: the entry script's arrival, the end of its run (the
  // module runs before DOMContentLoaded) and the document's load.
  const nav = performance.getEntriesByType('navigation')[0];
  const src = document.querySelector('script[type=module]')?.src;
  const entry = performance.getEntriesByType('resource').find((e) => e.name === src);
  const page = { entryIn: entry ? entry.responseEnd : null, entryRun: nav ? nav.domContentLoadedEventStart : null, loadEnd: nav ? nav.loadEventEnd : null };
  return { painted: w.painted, leaving: w.leaving ?? null, gone: w.gone, fcp: fcp ? performance.timeOrigin + fcp.startTime : null, page, path: location.pathname, screen: document.getElementById('app').innerText.slice(0, 200) };`;

async function runOurs(home) {
  const start = wallNow();
  // The WebKitGTK window, whatever the window suites' backend: the reference
  // is a WebKit window, and the map and load times are that window's.
  const client = await startClient(null, { home, keepHome: true, env: { ...QUIET_A11Y, MORAVINE_WINDOW_BACKEND: 'webkitgtk' } });
  try {
    const watch = await waitFor(() => client.evaluate(WATCH), { interval: 10, timeout: CEILING, what: 'the entry page' });
    if (watch.late) throw new Error('the sign-in route came before the watch: no figure for this start');
    // The port held a moment longer by what an earlier start left, or by
    // another program: the page then comes from the fallback scheme, and the
    // start says nothing about the asset server's. The round is taken again.
    if (watch.origin !== PORT_ORIGIN) return { portTaken: watch.origin };
    const times = await client.evaluate(RESULT, { timeout: CEILING });
    if (times.path !== '/dang-nhap') throw new Error(`the first screen was not sign-in but ${times.path}: ${times.screen}`);
    const t = await waitFor(
      async () => {
        const s = await client.startTimes();
        return s.mapped && s.loaded ? s : null;
      },
      { timeout: CEILING, what: 'the window mapped and loaded' },
    );
    const memory = await settledMemory(client.pid);
    return {
      startup: Math.max(t.mapped, t.loaded) - start,
      mapped: t.mapped - start,
      loaded: t.loaded - start,
      fcp: times.fcp ? times.fcp - start : NaN,
      painted: times.painted - start,
      leaving: times.leaving ? times.leaving - start : NaN,
      gone: times.gone - start,
      page: times.page,
      memory,
    };
  } finally {
    await client.stop();
  }
}

// --- the run ---

const median = (xs) => {
  const s = xs.filter((x) => Number.isFinite(x)).sort((a, b) => a - b);
  if (!s.length) return NaN;
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const min = (xs) => Math.min(...xs.filter(Number.isFinite));
const max = (xs) => Math.max(...xs.filter(Number.isFinite));
const f0 = (x) => (Number.isFinite(x) ? x.toFixed(0) : '–');
const f2 = (x) => (Number.isFinite(x) ? x.toFixed(2) : '–');

await unlockedKeyring();
const school = await startSchool(null);
const scratch = mkdtempSync(join(tmpdir(), 'startup-bench-'));
const keptHomes = { bare: homeAt(join(scratch, 'bare')), ours: homeAt(join(scratch, 'ours')) };
const homeFor = (who) => (FRESH ? freshHome() : keptHomes[who]);

const rows = [];
const stalls = { bare: 0, ours: 0, portTaken: 0 };
try {
  console.log(`${ROUNDS} rounds (and one not counted), bare then ours, ${FRESH ? 'a fresh home for every start' : 'one home for each program'}`);
  console.log('round  start-up bare ours ratio   first frame bare ours ratio   sign-in bare ours ratio   Pss MB bare ours ratio   private MB bare ours ratio');
  for (let i = 0; i <= ROUNDS; i++) {
    const bare = await runBare(homeFor('bare'));
    const ours = await runOurs(homeFor('ours'));
    if (ours.portTaken) {
      stalls.portTaken++;
      console.log(`  round ${i} again: the page came from ${ours.portTaken}, not the local asset server (${PORT_ORIGIN}): its port was taken`);
      if (stalls.portTaken > 3 * ROUNDS) throw new Error(`more than ${3 * ROUNDS} starts found port ${PORT_ORIGIN} taken: is another program holding it?`);
      i--;
      continue;
    }
    const stalled = [['bare', bare], ['ours', ours]].filter(([, r]) => r.startup > STALL_MS);
    if (stalled.length) {
      for (const [who, r] of stalled) {
        stalls[who]++;
        console.log(`  round ${i} again: ${who} stalled (${f0(r.startup)} ms to its page)`);
      }
      if (stalls.bare + stalls.ours > MAX_STALLS) throw new Error(`more than ${MAX_STALLS} stalled starts: the machine is not fit for this benchmark now`);
      i--;
      continue;
    }
    const row = {
      bare,
      ours,
      startup: ours.startup / bare.startup,
      fcp: ours.fcp / bare.fcp,
      painted: ours.painted / bare.painted,
      pss: ours.memory.pss / bare.memory.pss,
      dirty: ours.memory.dirty / bare.memory.dirty,
    };
    const mb = (kb) => (kb / 1024).toFixed(0);
    console.log(
      `${i === 0 ? 'warm' : String(i).padStart(4)}   ${f0(bare.startup)} ${f0(ours.startup)} ${f2(row.startup)}   ${f0(bare.fcp)} ${f0(ours.fcp)} ${f2(row.fcp)}   ${f0(bare.painted)} ${f0(ours.painted)} ${f2(row.painted)}   ${mb(bare.memory.pss)} ${mb(ours.memory.pss)} ${f2(row.pss)}   ${mb(bare.memory.dirty)} ${mb(ours.memory.dirty)} ${f2(row.dirty)}`,
    );
    if (i === 0) {
      const each = (m) => m.procs.map((p) => `${p.name} ${mb(p.pss)}/${mb(p.dirty)}`).join(', ');
      console.log(`  Pss/private MB by process: bare ${each(bare.memory)}; ours ${each(ours.memory)}`);
      continue;
    }
    rows.push(row);
  }
} finally {
  await school.close();
  rmSync(scratch, { recursive: true, force: true, maxRetries: 5 });
}

const summary = (what, key, pick, goal) => {
  const ratios = rows.map((r) => r[key]);
  const b = median(rows.map((r) => pick(r.bare)));
  const o = median(rows.map((r) => pick(r.ours)));
  console.log(`${what}: ${f2(median(ratios))}× (${f2(min(ratios))}–${f2(max(ratios))}×)${goal ? `, goal ≤ ${goal}×` : ''}; medians bare ${f0(b)}, ours ${f0(o)}`);
};
console.log(`\nours / bare over ${rows.length} rounds: median of the rounds (min–max); stalled starts taken again: bare ${stalls.bare}, ours ${stalls.ours}; starts that found the port taken: ${stalls.portTaken}`);
summary('start-up to the window mapped with its page loaded (ms)', 'startup', (r) => r.startup, 1.2);
summary('start-up to the first contentful paint (ms)', 'fcp', (r) => r.fcp);
summary('start-up to sign-in painted / to the bare page painted (ms)', 'painted', (r) => r.painted, 1.3);
summary('Pss once settled (kB)', 'pss', (r) => r.memory.pss, 1.2);
summary('Private_Dirty once settled (kB)', 'dirty', (r) => r.memory.dirty, 1.2);
const part = (key) => median(rows.map((r) => r.ours[key]));
const onPage = (key) => median(rows.map((r) => r.ours.page?.[key] ?? NaN));
console.log(
  `ours on the page's clock, medians: entry script in ${f0(onPage('entryIn'))} ms, its run over (DOMContentLoaded) ${f0(onPage('entryRun'))} ms, load ended ${f0(onPage('loadEnd'))} ms`,
);
console.log(
  `ours alone, medians: mapped ${f0(part('mapped'))} ms, loaded ${f0(part('loaded'))} ms, cover leaving ${f0(part('leaving'))} ms, cover gone ${f0(part('gone'))} ms; bare: mapped ${f0(median(rows.map((r) => r.bare.mapped)))} ms, loaded ${f0(median(rows.map((r) => r.bare.loaded)))} ms`,
);
