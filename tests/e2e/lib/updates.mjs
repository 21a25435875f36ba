// What a self-update test needs around the client: release archives as the
// build makes them, the test school server with its update server, and a
// control socket request that reaches the restarted client.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { copyFileSync, mkdirSync } from 'node:fs';
import { createConnection } from 'node:net';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { CLIENT_PATH, waitFor } from './shell.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
export const APP_ID = 'vn.moravine.edu.student';
const build = resolve(dirname(CLIENT_PATH), '../..');
export const NEXT_CLIENT = join(dirname(CLIENT_PATH), 'moravine-student-next');
export const UPDATE_KEY = join(build, 'update-test-key/key.json');
export const PACKAGING = join(build, 'packaging');
// The endpoint test builds are made with.
export const SCHOOL = 'http://127.0.0.1:58081';

/** A release archive of `exe` as `version`: the install folder's contents. */
export function releaseArchive(dir, exe, version) {
  const folder = join(dir, `release-${version}`);
  mkdirSync(folder, { recursive: true });
  copyFileSync(exe, join(folder, 'moravine-student'));
  copyFileSync(join(PACKAGING, `${APP_ID}.desktop`), join(folder, `${APP_ID}.desktop`));
  copyFileSync(join(repo, 'native/packaging/icon.svg'), join(folder, 'icon.svg'));
  copyFileSync(join(PACKAGING, 'install.sh'), join(folder, 'install.sh'));
  const archive = join(dir, `moravine-student-${version}-linux-x86_64.tar.gz`);
  execFileSync('tar', ['-czf', archive, '-C', folder, 'moravine-student', `${APP_ID}.desktop`, 'icon.svg', 'install.sh']);
  return archive;
}

/** The per-user install of `archive` into `home`; answers the installed executable. */
export function installPerUser(home, archive) {
  execFileSync('sh', [join(PACKAGING, 'install.sh'), archive], { env: { PATH: process.env.PATH, ...home.env } });
  return join(home.env.XDG_DATA_HOME, APP_ID, 'app', 'moravine-student');
}

/** The test school server on the test builds' port, signing with the build's update key. */
export async function startUpdateServer() {
  const up = await fetch(`${SCHOOL}/healthz`).then((r) => r.ok, () => false);
  if (up) throw new Error(`${SCHOOL} is taken: this test needs its own test school server there`);
  const child = spawn(process.execPath, ['--import', 'tsx', 'test-server/src/main.ts', '--port', '58081', '--test-mode', '--quiet', '--update-key', UPDATE_KEY], {
    cwd: repo,
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let err = '';
  child.stderr.on('data', (d) => (err += d));
  const exited = new Promise((ok) => child.once('exit', ok));
  await waitFor(
    () => {
      if (child.exitCode !== null) throw Object.assign(new Error(`the test school server exited: ${err}`), { fatal: true });
      return fetch(`${SCHOOL}/healthz`).then((r) => r.ok, () => false);
    },
    { what: 'the test school server' },
  );
  return {
    control: async (body) => {
      const res = await fetch(`${SCHOOL}/__test/update`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
      assert.equal(res.status, 200, await res.clone().text());
      return res.json();
    },
    close: async () => {
      if (child.exitCode === null) child.kill('SIGTERM');
      await exited;
    },
  };
}

/**
 * One request on a control socket of its own: the restarted client is not
 * the process the harness started, but it listens on the same socket path.
 */
export function controlRequest(socketPath, op, fields = {}) {
  return new Promise((ok, fail) => {
    const conn = createConnection(socketPath);
    let buf = '';
    conn.setEncoding('utf8');
    conn.on('error', fail);
    conn.on('connect', () => conn.write(JSON.stringify({ id: 1, op, window: 'main', ...fields }) + '\n'));
    conn.on('data', (d) => {
      buf += d;
      const nl = buf.indexOf('\n');
      if (nl < 0) return;
      conn.destroy();
      const msg = JSON.parse(buf.slice(0, nl));
      if (msg.ok) ok(msg.value);
      else fail(new Error(msg.error));
    });
  });
}
