// The board page's CPU after a pen-up: the web view's web process is
// counted over the few seconds after each stroke on the student board of
// the kit lab, with nothing of ours running then. Three states of the tool
// column, in the same web process, taken in turn (the order turned every
// round): the reference, its overflow forced to `hidden` (a column that
// cannot scroll gives the web view nothing to do after a stroke); forced to
// `auto` (always scrollable); and as built. Each state is settled by one
// uncounted stroke before the counted one.
//
//   MORAVINE_TEST_BACKEND=webkitgtk bash scripts/with-xvfb.sh node tests/bench/board-idle-cpu.mjs [--enter] [rounds] [seconds after each pen-up]
//       the Linux window (build/native first); without the variable, the
//       test shell's Chromium window
import { readFileSync, readdirSync } from 'node:fs';
import { spawn } from 'node:child_process';
import { buildLab, serveLab } from '../browser/lib/lab-server.mjs';
import { startShell, windowId, waitFor, xdotool, BACKEND } from '../e2e/lib/shell.mjs';

const argv = process.argv.slice(2);
const ENTER = argv[0] === '--enter';
if (ENTER) argv.shift();
const ROUNDS = Number(argv[0] ?? 6);
const AFTER_S = Number(argv[1] ?? 4);
const MOVES = 60;
const MOVE_GAP_MS = 8;
const TICK = 100; // clock ticks a second (`getconf CLK_TCK` on Linux)

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The processes of a shell's group: pid, name and CPU ticks so far.
function group(pgid) {
  const out = [];
  for (const name of readdirSync('/proc')) {
    if (!/^[0-9]+$/.test(name)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${name}/stat`, 'utf8');
    } catch {
      continue;
    }
    const comm = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
    const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    // state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime
    if (Number(f[2]) === pgid && f[0] !== 'Z') out.push({ pid: Number(name), comm, ticks: Number(f[11]) + Number(f[12]) });
  }
  return out;
}
// The web process: WebKit's by its name; Chromium's renderers by their command line.
const isWeb = (p) => {
  if (/WebKitWebProc/.test(p.comm)) return true;
  try {
    return readFileSync(`/proc/${p.pid}/cmdline`, 'utf8').includes('--type=renderer');
  } catch {
    return false;
  }
};
const ticks = (pgid) => {
  const all = group(pgid);
  return { web: all.filter(isWeb).reduce((s, p) => s + p.ticks, 0), all: all.reduce((s, p) => s + p.ticks, 0) };
};

const build = await buildLab();
const server = await serveLab(build.dir);
const shell = await startShell(null, { url: `${server.url}lab.html?only=board-student&boardRender=2d`, foreignOrigins: [server.url.replace(/\/$/, '')] });
try {
  const xid = await windowId(shell);
  await waitFor(() => shell.evaluate(`return !!document.querySelector('[data-lab-section="board-student"][data-ready="true"]')`), { what: 'the board', timeout: 30_000 });
  // One board shown, as on a student's screen.
  const box = await shell.evaluate(`document.getElementById('board-student-after').style.display = 'none';
    window.addEventListener('mousemove', (e) => (window.idleHover = [e.clientX, e.clientY]), true);
    const r = document.querySelector('#board-student-live .board__layer--live').getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };`);
  await xdotool('windowactivate', '--sync', xid);
  await xdotool('mousemove', '--window', xid, '300', '300');
  const seen = await waitFor(() => shell.evaluate('return window.idleHover ?? null'), { what: 'a hover on the page' });
  const at = (x, y) => `${Math.round(x + 300 - seen[0])} ${Math.round(y + 300 - seen[1])}`;

  const STATES = { ref: 'hidden', auto: 'auto', board: '' };
  const setColumn = (which) => shell.evaluate(`document.querySelectorAll('.bst-rail').forEach((r) => (r.style.overflow = '${STATES[which]}')); return true`);
  // One stroke along a row, then the web process's CPU over the seconds after its pen-up.
  const stroke = async (row) => {
    const y = box.top + box.height * (0.2 + 0.12 * (row % 6));
    // With --enter, the pointer comes into the window for each stroke, as
    // when strokes are taken in turn on two windows.
    if (ENTER) await xdotool('mousemove', '5000', '5000');
    const mover = spawn('xdotool', ['-'], { stdio: ['pipe', 'ignore', 'inherit'] });
    const exited = new Promise((ok) => mover.on('exit', ok));
    mover.stdin.write(`mousemove --window ${xid} ${at(box.left + 20, y)}\nmousedown 1\n`);
    for (let i = 1; i <= MOVES; i++) {
      await sleep(MOVE_GAP_MS);
      mover.stdin.write(`mousemove --window ${xid} ${at(box.left + 20 + ((i * 6) % (box.width - 40)), y + 8 * Math.floor((i * 6) / (box.width - 40)))}\n`);
    }
    mover.stdin.end('mouseup 1\n');
    await exited;
    const t0 = ticks(shell.pid);
    const w0 = performance.now();
    await sleep(AFTER_S * 1000);
    const t1 = ticks(shell.pid);
    const s = (performance.now() - w0) / 1000;
    const column = await shell.evaluate(`const r = document.querySelector('.bst-rail'); return r.scrollHeight + '/' + r.clientHeight`);
    return { web: (t1.web - t0.web) / TICK / s, all: (t1.all - t0.all) / TICK / s, column };
  };

  await xdotool('windowactivate', '--sync', xid);
  await stroke(0);
  const rows = [];
  for (let round = 0; round < ROUNDS; round++) {
    const got = {};
    const order = Object.keys(STATES);
    for (let k = 0; k < order.length; k++) {
      const which = order[(k + round) % order.length];
      await setColumn(which);
      // A column made scrollable again costs the web view seconds of its
      // own: a stroke first, uncounted, so that only the steady state is.
      await stroke(round);
      got[which] = await stroke(round + 1);
    }
    rows.push(got);
  }
  await setColumn('board');
  const f = (x) => x.toFixed(2).padStart(6);
  const ratio = (r, k) => r[k].web / Math.max(r.ref.web, 0.01);
  console.log(`${BACKEND} window, ${ROUNDS} rounds, CPU in cores over ${AFTER_S} s after each pen-up (web process / whole shell)`);
  console.log('round   clipped (ref)     always scrollable   as built          ratio scrollable  as built');
  rows.forEach((r, i) =>
    console.log(`${String(i).padStart(5)}   ${f(r.ref.web)} / ${f(r.ref.all)}   ${f(r.auto.web)} / ${f(r.auto.all)}   ${f(r.board.web)} / ${f(r.board.all)}   ${ratio(r, 'auto').toFixed(2).padStart(10)} ${ratio(r, 'board').toFixed(2).padStart(9)}   column content/box height: ${r.board.column}`),
  );
  const mean = (k, w) => rows.reduce((s, r) => s + r[k][w], 0) / rows.length;
  const mm = (k) => `${Math.min(...rows.map((r) => ratio(r, k))).toFixed(2)}–${Math.max(...rows.map((r) => ratio(r, k))).toFixed(2)}`;
  for (const k of Object.keys(STATES)) console.log(`mean ${k}: web process ${mean(k, 'web').toFixed(2)} cores, whole shell ${mean(k, 'all').toFixed(2)}`);
  console.log(`ratio to the clipped column: always scrollable ${(mean('auto', 'web') / Math.max(mean('ref', 'web'), 0.01)).toFixed(2)} (rounds ${mm('auto')}), as built ${(mean('board', 'web') / Math.max(mean('ref', 'web'), 0.01)).toFixed(2)} (rounds ${mm('board')})`);
} finally {
  await shell.stop();
  await server.close();
  build.remove();
}
