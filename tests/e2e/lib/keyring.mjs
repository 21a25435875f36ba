// Keyrings for the client. By default an unlocked one of our own on this
// run's D-Bus session, so that the client's secret reads answer at once
// instead of waiting on an unlock prompt that no one will answer (started
// once per process); for the keyring's own suites a bus of the test's own
// with no Secret Service or a fake one whose prompts the test answers.
import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { once } from 'node:events';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { homeAt, waitFor } from './shell.mjs';

let started = null;

function start(home) {
  return new Promise((ok, fail) => {
    const daemon = spawn('gnome-keyring-daemon', ['--unlock', '--components=secrets'], {
      env: { ...process.env, ...home.env },
      stdio: ['pipe', 'pipe', 'pipe'],
    });
    let err = '';
    daemon.stderr.on('data', (d) => (err += d));
    daemon.on('error', (e) => fail(new Error(`cannot start gnome-keyring-daemon: ${e.message}`)));
    daemon.on('exit', (code) => (code === 0 ? ok() : fail(new Error(`gnome-keyring-daemon failed (${code}): ${err}`))));
    daemon.stdin.end('e2e-keyring-password');
  }).then(
    // The daemon answers before it owns the bus name; a call in between would
    // start a second, locked one.
    () =>
      new Promise((ok, fail) => {
        const wait = spawn('gdbus', ['wait', '--session', '--timeout', '30', 'org.freedesktop.secrets'], { stdio: 'ignore' });
        wait.on('exit', (code) => (code === 0 ? ok() : fail(new Error('the keyring never appeared on the session bus'))));
      }),
  );
}

// The first process of a D-Bus session starts the daemon and the later ones
// reach that same daemon, so its home is the session's: kept when a process
// ends (with-xvfb.sh removes the run's temporary folder).
function sessionHome() {
  const session = createHash('sha256').update(process.env.DBUS_SESSION_BUS_ADDRESS ?? '').digest('hex').slice(0, 12);
  return homeAt(join(tmpdir(), `weft-e2e-keyring-${session}`));
}

// No home of a suite's own: the daemon outlives the process that started
// it, and a home removed with that process would leave the next suites a
// keyring without its files, asking to make a new one.
export function unlockedKeyring() {
  started ??= start(sessionHome()).then(forgetSignIn);
  return started;
}

// Every suite starts signed out: a suite whose client could not delete its
// token on the way out (a page that no longer answered) must not sign the
// next suite's client in.
function forgetSignIn() {
  return new Promise((ok, fail) => {
    const clear = spawn('secret-tool', ['clear', 'service', 'vn.moravine.edu.student', 'account', 'session-token'], { stdio: ['ignore', 'ignore', 'pipe'] });
    let err = '';
    clear.stderr.on('data', (d) => (err += d));
    clear.on('error', (e) => fail(new Error(`cannot run secret-tool: ${e.message}`)));
    // It ends with 1 and says nothing when there was no token to clear.
    clear.on('exit', (code) => (code === 0 || (code === 1 && !err.trim()) ? ok() : fail(new Error(`secret-tool clear failed (${code}): ${err}`))));
  });
}

// --- keyrings of a test's own, on a D-Bus session of its own ---

// A session bus on which nothing can be started (no service folders): a
// desktop without a Secret Service unless the test brings one. Answers the
// environment that points a client at it.
export async function bareSessionBus(t) {
  const dir = mkdtempSync(join(tmpdir(), 'bare-bus-'));
  const config = join(dir, 'session.conf');
  writeFileSync(
    config,
    `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN" "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=${dir}</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`,
  );
  const daemon = spawn('dbus-daemon', [`--config-file=${config}`, '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'pipe'] });
  let err = '';
  daemon.stderr.on('data', (d) => (err += d));
  t.after(async () => {
    if (daemon.exitCode === null && daemon.signalCode === null) {
      daemon.kill();
      await once(daemon, 'exit');
    }
    rmSync(dir, { recursive: true, force: true });
  });
  const address = await new Promise((ok, fail) => {
    let out = '';
    daemon.stdout.on('data', (d) => {
      out += d;
      if (out.includes('\n')) ok(out.trim());
    });
    daemon.on('exit', (code) => fail(new Error(`dbus-daemon ended (${code}): ${err}`)));
  });
  return { DBUS_SESSION_BUS_ADDRESS: address };
}

const FAKE_SERVICE = join(dirname(fileURLToPath(import.meta.url)), 'fake-secret-service.py');
// Debian's python, which has python3-dbus and python3-gi (a pyenv one on PATH may not).
const SYSTEM_PYTHON = '/usr/bin/python3';

// libsecret finds the client's items by these attributes.
export const clientSecret = (account, secret) => ({
  attributes: { 'xdg:schema': 'vn.moravine.edu.Secret', service: 'vn.moravine.edu.student', account },
  secret,
});

/**
 * A locked Secret Service of the test's own (fake-secret-service.py) on a bare
 * bus, holding `items`; every unlock and new item waits on a prompt until the
 * test dismisses or accepts it. `events` is what the service reported.
 */
export async function fakeSecretService(t, { items = [] } = {}) {
  const env = await bareSessionBus(t);
  const child = spawn(SYSTEM_PYTHON, [FAKE_SERVICE, JSON.stringify(items)], {
    env: { ...process.env, ...env },
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  const events = [];
  let err = '';
  child.stderr.on('data', (d) => (err += d));
  let buf = '';
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (chunk) => {
    buf += chunk;
    let nl;
    while ((nl = buf.indexOf('\n')) >= 0) {
      events.push(JSON.parse(buf.slice(0, nl)));
      buf = buf.slice(nl + 1);
    }
  });
  const exited = once(child, 'exit');
  t.after(async () => {
    child.stdin.end();
    await exited;
  });
  const gone = () => child.exitCode !== null || child.signalCode !== null;
  const next = async (pred, what, from = 0) => {
    const found = await waitFor(
      () => {
        const e = events.slice(from).find(pred);
        if (e) return e;
        if (gone()) throw Object.assign(new Error(`the fake Secret Service ended: ${err}`), { fatal: true });
        return null;
      },
      { what, timeout: 20_000 },
    );
    return found;
  };
  // It owns the name before it says so.
  await next((e) => e.ready, 'the fake Secret Service on its bus');
  const prompts = () => events.filter((e) => e.prompt);
  return {
    env,
    events,
    prompts,
    /** Waits until prompt number `n` (from 1) is up; answers its kind. */
    promptOpen: (n) => waitFor(() => prompts()[n - 1]?.prompt, { what: `prompt number ${n} of the keyring`, timeout: 20_000 }),
    dismiss: () => answer('dismiss', 'dismissed'),
    accept: () => answer('accept', 'accepted'),
    async items() {
      const from = events.length;
      child.stdin.write('dump\n');
      return (await next((e) => e.items, 'the items of the fake Secret Service', from)).items;
    },
  };
  async function answer(word, done) {
    const from = events.length;
    child.stdin.write(`${word}\n`);
    const e = await next((x) => x.completed || x.error, `the prompt ${done}`, from);
    if (e.error) throw new Error(e.error);
  }
}
