// An unlocked keyring of our own on this run's D-Bus session, so that the
// client's secret reads answer at once instead of waiting on an unlock
// prompt that no one will answer. Started once per process.
import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { homeAt } from './shell.mjs';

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

export function unlockedKeyring(home) {
  started ??= start(home ?? sessionHome());
  return started;
}
