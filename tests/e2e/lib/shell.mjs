// Starts the test shell on the current X display and drives it through its
// control socket (one JSON object per line each way). The suites share one
// display, so they run one file at a time:
//   bash scripts/with-xvfb.sh node --test --test-concurrency=1 tests/e2e/shell/
import { spawn, execFile } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, readFileSync, readdirSync, existsSync } from 'node:fs';
import { createServer } from 'node:http';
import { createConnection } from 'node:net';
import { tmpdir } from 'node:os';
import { join, dirname, extname, resolve, normalize, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { unlockedKeyring } from './keyring.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');

export const SHELL_PATH = process.env.WEFT_TEST_SHELL || join(repo, 'build/native/framework/weft-test-shell');
export const PAGES_DIR = join(repo, 'tests/e2e/fixtures/pages');
export const HTTP_DIR = join(repo, 'tests/e2e/fixtures/http');

// Which window the suites run in: MORAVINE_TEST_BACKEND=chromium|webkitgtk.
// Both the client and the test shell are started in it; a case that cannot
// apply to one of them skips there with its reason (skipOn).
export const BACKEND = process.env.MORAVINE_TEST_BACKEND || 'chromium';
if (!['chromium', 'webkitgtk'].includes(BACKEND)) throw new Error(`MORAVINE_TEST_BACKEND=${BACKEND}: chromium or webkitgtk`);

// For it(..., { skip: skipOn({ webkitgtk: 'why' }) }): the reason on the backend
// this run uses, false on the others.
export const skipOn = (reasons) => reasons[BACKEND] ?? false;

// An address of the application protocol as the page itself sees it: the
// Chromium window shows those pages under http://weft.localhost.
export const pageUrl = (url) => (BACKEND === 'chromium' ? url.replace(/^weft:\/\/localhost(?=\/|$)/, 'http://weft.localhost') : url);

const READY_LINE = 'weft-test-shell: ready';
const READY_TIMEOUT = 20_000;
const REQUEST_TIMEOUT = 15_000;
const STOP_GRACE = 5_000;
const KEEP_LINES = 200;

// Failures that no retry can mend: waitFor gives up on them at once.
class FatalError extends Error {
  constructor(message) {
    super(message);
    this.fatal = true;
  }
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Calls fn until it returns a truthy value and returns that value. Errors
// count as "not yet", except fatal ones (the shell is gone). The deadline is
// a ceiling for slow machines, never a measurement: WebKitGTK's start at
// times stalls 6–13 s before its first page loads on a loaded machine (a
// bare WebKit window as often as ours), so the default leaves room for that.
export async function waitFor(fn, opts = {}) {
  const { timeout = 60_000, interval = 50, what = 'condition' } = typeof opts === 'number' ? { timeout: opts } : opts;
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      const v = await fn();
      if (v) return v;
      last = { value: v };
    } catch (e) {
      if (e && e.fatal) throw e;
      last = { error: e };
    }
    if (Date.now() >= end) {
      const detail = last.error ? `last error: ${last.error.message ?? last.error}` : `last value: ${JSON.stringify(last.value)}`;
      throw new Error(`timed out after ${timeout} ms waiting for ${what} (${detail})${runningShellsSaid()}`);
    }
    await sleep(interval);
  }
}

// For requests that end the process: its going away before the answer is
// fine, any other failure is not.
export function allowExit(promise) {
  return promise.catch((e) => {
    if (!e || !e.fatal) throw e;
  });
}

// The shell leads a process group of its own, with its web processes in it.
function killGroup(pgid, signal) {
  try {
    process.kill(-pgid, signal);
  } catch {
    // already gone
  }
}

// Live (not zombie) processes of a group.
function groupMembers(pgid) {
  const out = [];
  for (const name of readdirSync('/proc')) {
    if (!/^[0-9]+$/.test(name)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${name}/stat`, 'utf8');
    } catch {
      continue;
    }
    // pid (comm) state ppid pgrp ...; comm may contain spaces and parentheses.
    const [state, , pgrp] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    if (Number(pgrp) === pgid && state !== 'Z' && state !== 'X') out.push(Number(name));
  }
  return out;
}

// Groups of shells not stopped yet: they are not in the test runner's
// process group, so nothing else would end them if this process dies.
const live = new Map(); // pgid -> home
// The shells of this process not stopped yet, for what they said when a wait fails.
const running = new Set();
function runningShellsSaid() {
  return [...running].map((s) => `\n${s.diagnostics()}`).join('');
}
// Every home made here and not removed yet (a stopped shell removes its own).
const homes = new Set();
process.on('exit', () => {
  for (const [pgid] of live) killGroup(pgid, 'SIGKILL');
  for (const home of homes) rmSync(home, { recursive: true, force: true, maxRetries: 5 });
});
for (const [signal, number] of [['SIGINT', 2], ['SIGTERM', 15], ['SIGHUP', 1]]) {
  process.on(signal, () => process.exit(128 + number));
}

function keep(lines, text) {
  lines.push(text);
  if (lines.length > KEEP_LINES) lines.splice(0, lines.length - KEEP_LINES);
}

function splitLines(stream, onLine) {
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
  stream.on('end', () => {
    if (buf) onLine(buf);
    buf = '';
  });
}

export class Shell {
  constructor(child, home, socketPath) {
    this.child = child;
    this.pid = child.pid;
    this.home = home;
    this.socketPath = socketPath;
    this.stdout = [];
    this.stderr = [];
    this.exitStatus = null;
    this.exited = new Promise((resolveExit) => {
      child.on('exit', (code, signal) => {
        this.exitStatus = { code, signal };
        resolveExit(this.exitStatus);
      });
    });
    this.nextId = 1;
    this.pending = new Map();
    this.conn = null;
    splitLines(child.stdout, (l) => keep(this.stdout, l));
    splitLines(child.stderr, (l) => keep(this.stderr, l));
  }

  // What the shell said, for failure messages.
  diagnostics() {
    const status = this.exitStatus ? `exited with ${JSON.stringify(this.exitStatus)}` : 'still running';
    return `shell ${status}\n--- stdout (tail) ---\n${this.stdout.slice(-40).join('\n')}\n--- stderr (tail) ---\n${this.stderr.slice(-40).join('\n')}`;
  }

  async connect() {
    const conn = createConnection(this.socketPath);
    await new Promise((ok, fail) => {
      conn.once('connect', ok);
      conn.once('error', fail);
    });
    conn.on('error', () => {});
    let buf = '';
    conn.setEncoding('utf8');
    conn.on('data', (chunk) => {
      buf += chunk;
      let nl;
      while ((nl = buf.indexOf('\n')) >= 0) {
        const line = buf.slice(0, nl);
        buf = buf.slice(nl + 1);
        let msg;
        try {
          msg = JSON.parse(line);
        } catch {
          continue;
        }
        const p = this.pending.get(msg.id);
        if (!p) continue;
        this.pending.delete(msg.id);
        clearTimeout(p.timer);
        if (msg.ok) p.resolve(msg.value);
        else p.reject(Object.assign(new Error(`${p.op}: ${msg.error}`), { controlError: msg.error }));
      }
    });
    conn.on('close', () => {
      this.conn = null;
      for (const [, p] of this.pending) {
        clearTimeout(p.timer);
        p.reject(new FatalError(`${p.op}: control socket closed before the answer\n${this.diagnostics()}`));
      }
      this.pending.clear();
    });
    this.conn = conn;
  }

  request(op, fields = {}, { timeout = REQUEST_TIMEOUT } = {}) {
    if (!this.conn) return Promise.reject(new FatalError(`${op}: no control connection\n${this.diagnostics()}`));
    const id = this.nextId++;
    return new Promise((resolveReq, rejectReq) => {
      const timer = setTimeout(() => {
        this.pending.delete(id);
        rejectReq(new Error(`${op}: no answer within ${timeout} ms`));
      }, timeout);
      this.pending.set(id, { op, resolve: resolveReq, reject: rejectReq, timer });
      this.conn.write(JSON.stringify({ id, op, window: 'main', ...fields }) + '\n');
    });
  }

  // `script` is the body of an async function run in the page.
  evaluate(script, opts) {
    return this.request('eval', { script }, opts);
  }
  window() {
    return this.request('window');
  }
  // When the window was first mapped and its first page loaded (wall-clock
  // milliseconds, null until then).
  startTimes() {
    return this.request('start-times');
  }
  close() {
    return this.request('close');
  }
  minimize() {
    return this.request('minimize');
  }
  killWebProcess() {
    return this.request('kill-web-process');
  }
  navigate(url) {
    return this.request('navigate', { url });
  }
  url() {
    return this.request('url');
  }
  exit(code = 0) {
    return this.request('exit', { code });
  }

  // Waits until the page's fixture script has run and returns its state.
  page(what = 'the fixture page') {
    return waitFor(() => this.evaluate('return window.fixture && window.fixture.ready ? window.fixture : null'), { what });
  }

  async waitForExit(timeout = 20_000) {
    let timer;
    const limit = new Promise((_, fail) => {
      timer = setTimeout(() => fail(new Error(`the shell did not exit within ${timeout} ms\n${this.diagnostics()}`)), timeout);
    });
    try {
      return await Promise.race([this.exited, limit]);
    } finally {
      clearTimeout(timer);
    }
  }

  // SIGTERM, then SIGKILL; then waits for the web processes, which outlive
  // the shell for a moment and still write into its home.
  async stop() {
    running.delete(this);
    if (this.conn) this.conn.destroy();
    if (!this.exitStatus) {
      this.child.kill('SIGTERM');
      const done = await Promise.race([this.exited, sleep(STOP_GRACE).then(() => null)]);
      if (!done) {
        this.child.kill('SIGKILL');
        await this.exited;
      }
    }
    const gone = await waitFor(() => groupMembers(this.pid).length === 0, { timeout: STOP_GRACE, what: 'the web processes to end' }).catch(() => false);
    if (!gone) {
      killGroup(this.pid, 'SIGKILL');
      await waitFor(() => groupMembers(this.pid).length === 0, { timeout: STOP_GRACE, what: 'the web processes to be killed' });
    }
    live.delete(this.pid);
    if (!this.keepHome) {
      rmSync(this.home, { recursive: true, force: true, maxRetries: 5 });
      homes.delete(this.home);
    }
  }
}

// Starts the shell with a fresh home and waits for its ready line. Given a
// test's context, the shell is stopped when that test ends; otherwise the
// caller stops it. `options` are more of the shell's option pairs, such as
// ['--capture', 'allow'].
export async function startShell(t, { url, foreignOrigins = [], remoteOrigins = [], fixtures = PAGES_DIR, options = [], env = {} } = {}) {
  const home = freshHome();
  const socketPath = join(home.root, 'control.sock');
  const args = ['--fixtures', fixtures, '--control', socketPath, '--backend', BACKEND, ...options];
  if (url) args.push('--url', url);
  for (const o of foreignOrigins) args.push('--foreign-origin', o);
  for (const o of remoteOrigins) args.push('--remote-origin', o);
  return launch(t, { exe: SHELL_PATH, args, home, socketPath, readyLine: READY_LINE, env });
}

export const CLIENT_PATH = process.env.MORAVINE_CLIENT || join(repo, 'build/native/src/lib/moravine-student');

// The student client itself (a test build: it has the control socket).
// `wrapper` is a command line that runs it, such as [strace, -o, file];
// `client` another build of it; `keyring: false` for a test that brings the
// client a secret store of its own (or none) on its own bus; `keepHome` for
// a home that outlives this client, for the next one.
export async function startClient(t, { args = [], home = freshHome(), env = {}, wrapper = [], client = CLIENT_PATH, keyring = true, keepHome = false } = {}) {
  // The page reads its session token at start: with a locked keyring that
  // read would wait on an unlock prompt no one answers, and the prompt's
  // window would take the focus from the client.
  if (keyring) await unlockedKeyring();
  const socketPath = join(home.root, 'control.sock');
  const [exe, ...before] = [...wrapper, client];
  return launch(t, {
    exe,
    args: [...before, ...args],
    home,
    socketPath,
    readyLine: 'moravine-student: ready',
    env: { MORAVINE_WINDOW_BACKEND: BACKEND, ...env, MORAVINE_CONTROL_SOCKET: socketPath },
    keepHome,
    // The keyring is the whole run's: a sign-in's token must not outlive the
    // test (hooks run in the order they were added, so this cannot be left
    // to one added after the start, which would find the client stopped).
    beforeStop: keyring ? (c) => c.evaluate(`await window.__WEFT_IPC__.invoke('secret_delete', { name: 'session-token' }, {}); return true;`) : null,
  });
}

// A fresh home with its XDG folders; `env` points a process at it. It goes
// with its shell, or when this process ends.
export function freshHome() {
  const root = mkdtempSync(join(tmpdir(), 'weft-e2e-'));
  homes.add(root);
  return homeAt(root);
}

// The XDG folders in `root` (made when missing) and the environment for them.
export function homeAt(root) {
  const dirs = { data: join(root, 'data'), state: join(root, 'state'), cache: join(root, 'cache'), runtime: join(root, 'run') };
  for (const d of Object.values(dirs)) mkdirSync(d, { recursive: true, mode: 0o700 });
  const env = {
    HOME: root,
    XDG_DATA_HOME: dirs.data,
    XDG_STATE_HOME: dirs.state,
    XDG_CACHE_HOME: dirs.cache,
    XDG_CONFIG_HOME: join(root, 'config'),
    XDG_RUNTIME_DIR: dirs.runtime,
  };
  return { root, env };
}

async function launch(t, { exe, args, home, socketPath, readyLine, env = {}, beforeStop = null, keepHome = false }) {
  if (!process.env.DISPLAY) {
    throw new Error('DISPLAY is not set: run the suite through scripts/with-xvfb.sh');
  }
  if (!existsSync(exe)) {
    throw new Error(`no executable at ${exe}: build it (make native)`);
  }
  const child = spawn(exe, args, {
    cwd: home.root,
    stdio: ['ignore', 'pipe', 'pipe'],
    detached: true,
    // GLib's network monitor finds no network on a machine whose only one is
    // loopback, and the page then waits for it; the suites reach only
    // 127.0.0.1 and need the online state of a machine with a network.
    // The accessibility bus is left out: on the run's private session bus a
    // start that activates it at times waits seconds before its page loads,
    // or never loads it, a bare GTK WebKit window as much as ours.
    env: { ...process.env, GIO_USE_NETWORK_MONITOR: 'base', NO_AT_BRIDGE: '1', ...home.env, ...env },
  });
  live.set(child.pid, home.root);
  const shell = new Shell(child, home.root, socketPath);
  running.add(shell);
  shell.keepHome = keepHome;
  if (t)
    t.after(async () => {
      if (beforeStop) await beforeStop(shell).catch(() => {});
      await shell.stop();
    });

  const ready = new Promise((ok, fail) => {
    // Registered after the line splitter, so shell.stdout is up to date.
    child.stdout.on('data', () => {
      if (shell.stdout.includes(readyLine)) ok();
    });
    child.on('error', (e) => fail(new Error(`cannot start ${exe}: ${e.message}`)));
    shell.exited.then(() => fail(new Error(`${exe} exited before it was ready\n${shell.diagnostics()}`)));
  });
  let timer;
  try {
    await Promise.race([
      ready,
      new Promise((_, fail) => {
        timer = setTimeout(() => fail(new Error(`no ready line within ${READY_TIMEOUT} ms\n${shell.diagnostics()}`)), READY_TIMEOUT);
      }),
    ]);
    await shell.connect();
  } catch (e) {
    await shell.stop();
    throw e;
  } finally {
    clearTimeout(timer);
  }
  return shell;
}

// --- X11 helpers ---

export function xdotool(...args) {
  return new Promise((ok, fail) => {
    execFile('xdotool', args, { timeout: 15_000 }, (err, stdout, stderr) => {
      if (err) fail(Object.assign(new Error(`xdotool ${args.join(' ')}: ${stderr || err.message}`), { exitCode: err.code }));
      else ok(stdout.trim());
    });
  });
}

// The X window id of the shell's main window. A window a browser draws for
// the shell (the Chromium backend) is that browser's: the window state names
// its process.
export function windowId(shell, title = 'Weft Test') {
  let owner = shell.pid;
  return waitFor(
    async () => {
      owner = (await shell.window().catch(() => ({}))).pid ?? shell.pid;
      const out = await xdotool('search', '--all', '--onlyvisible', '--pid', String(owner), '--name', `^${title}$`).catch((e) => {
        if (e.exitCode === 1) return ''; // nothing matches yet
        throw e;
      });
      return out.split('\n').filter(Boolean)[0];
    },
    { what: `a visible X window "${title}" of pid ${owner}` },
  );
}

// Clicks into the web view and waits until the page has keyboard focus.
export async function focusPage(shell, xid) {
  const w = await shell.window();
  await xdotool('mousemove', '--window', xid, String(Math.floor(w.width / 2)), String(Math.floor(w.height / 2)), 'click', '1');
  await waitFor(() => shell.evaluate('return document.hasFocus()'), { what: 'the page to have keyboard focus' });
}

// --- a static http server for pages of other origins ---

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8' };

// Serves dir on 127.0.0.1 and records every requested path. /redirect?to=URL
// answers a redirect to that URL.
export async function startHttpServer(t, dir = HTTP_DIR) {
  const requests = [];
  const server = createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    const path = url.pathname;
    requests.push(path);
    if (path === '/redirect') {
      res.writeHead(302, { Location: url.searchParams.get('to') ?? '/', 'Cache-Control': 'no-store' }).end();
      return;
    }
    const file = normalize(join(dir, path));
    if (!file.startsWith(dir + sep) || !existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream', 'Cache-Control': 'no-store' });
    res.end(readFileSync(file));
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const { port } = server.address();
  const handle = {
    port,
    requests,
    close: () => new Promise((ok) => {
      server.closeAllConnections();
      server.close(ok);
    }),
  };
  if (t) t.after(handle.close);
  return handle;
}
