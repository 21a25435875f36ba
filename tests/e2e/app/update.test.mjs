// A self-update end to end: version N, installed per user in a fresh home,
// finds N+1 on the test school server, downloads, verifies and installs it,
// and restarts into it; the new window reports N+1 on the same origin, with
// the page's storage kept.
//   bash scripts/with-xvfb.sh node --test tests/e2e/app/update.test.mjs
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, readFileSync } from 'node:fs';
import { createConnection } from 'node:net';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { unlockedKeyring } from '../lib/keyring.mjs';
import { CLIENT_PATH, freshHome, startClient, waitFor } from '../lib/shell.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
const ID = 'vn.moravine.edu.student';
const build = resolve(dirname(CLIENT_PATH), '../..');
const NEXT = join(dirname(CLIENT_PATH), 'moravine-student-next');
const KEY = join(build, 'update-test-key/key.json');
const PACKAGING = join(build, 'packaging');
// The endpoint test builds are made with.
const SCHOOL = 'http://127.0.0.1:58081';

// A release archive as the build makes it: the install folder's contents.
function release(dir, exe, version) {
  const folder = join(dir, `release-${version}`);
  mkdirSync(folder, { recursive: true });
  copyFileSync(exe, join(folder, 'moravine-student'));
  copyFileSync(join(PACKAGING, `${ID}.desktop`), join(folder, `${ID}.desktop`));
  copyFileSync(join(repo, 'native/packaging/icon.svg'), join(folder, 'icon.svg'));
  copyFileSync(join(PACKAGING, 'install.sh'), join(folder, 'install.sh'));
  const archive = join(dir, `moravine-student-${version}-linux-x86_64.tar.gz`);
  execFileSync('tar', ['-czf', archive, '-C', folder, 'moravine-student', `${ID}.desktop`, 'icon.svg', 'install.sh']);
  return archive;
}

async function startUpdateServer() {
  const up = await fetch(`${SCHOOL}/healthz`).then((r) => r.ok, () => false);
  if (up) throw new Error(`${SCHOOL} is taken: this test needs its own test school server there`);
  const child = spawn(process.execPath, ['--import', 'tsx', 'test-server/src/main.ts', '--port', '58081', '--test-mode', '--quiet', '--update-key', KEY], {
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

// One request on a control socket of its own: the restarted client is not
// the process the harness started, but it listens on the same socket path.
function control(socketPath, op, fields = {}) {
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

const invokeScript = (cmd) => `return await window.__WEFT_IPC__.invoke(${JSON.stringify(cmd)}, {}, {});`;
const PAGE_READY = 'return document.readyState === "complete" && !!window.__WEFT_IPC__ && location.origin';

describe('self-update of the per-user install', () => {
  let server, client, origin, releases, next;
  const home = freshHome();
  const socket = join(home.root, 'control.sock');
  const installed = join(home.env.XDG_DATA_HOME, ID, 'app', 'moravine-student');
  const log = join(home.env.XDG_STATE_HOME, ID, 'logs', 'capnhat.log');
  const logLines = () => (existsSync(log) ? readFileSync(log, 'utf8').trim().split('\n') : []);
  const invoke = (cmd, args = {}) => client.evaluate(`return await window.__WEFT_IPC__.invoke(${JSON.stringify(cmd)}, ${JSON.stringify(args)}, {});`);

  before(async () => {
    for (const f of [CLIENT_PATH, NEXT, KEY, join(PACKAGING, 'install.sh')])
      if (!existsSync(f)) throw new Error(`${f} is missing: build a test build of the client first`);
    // The page stores its device key at start; a keyring that prompts would
    // hold that call, and the restart with it.
    await unlockedKeyring();
    server = await startUpdateServer();
    releases = join(home.root, 'releases');
    mkdirSync(releases);
    const current = release(releases, CLIENT_PATH, '1.0.0');
    next = release(releases, NEXT, '1.0.1');
    execFileSync('sh', [join(PACKAGING, 'install.sh'), current], { env: { PATH: process.env.PATH, ...home.env } });
    client = await startClient(null, { home, client: installed });
    origin = await waitFor(() => client.evaluate(PAGE_READY), { what: 'the page with its IPC' });
  });
  after(async () => {
    await client?.stop();
    await server?.close();
  });

  it('answers every failure of the server with its status and leaves the install as it was', async () => {
    const cases = [
      [{ scenario: 'no-update' }, { status: 'NO_UPDATE' }, 'CHECK_RESULT no update, current=1.0.0'],
      [{ scenario: 'equal', current: '1.0.0' }, { status: 'NO_UPDATE' }, 'CHECK_RESULT no update, current=1.0.0'],
      [{ scenario: 'older', current: '1.0.0' }, { status: 'NO_UPDATE' }, 'CHECK_RESULT no update, current=1.0.0'],
      [{ scenario: 'newer', manifest: 'malformed' }, { status: 'ERROR', code: 'CHECK_FAILED' }, 'INSTALL_ERROR code=CHECK_FAILED recheck failed'],
      [{ scenario: 'newer', manifest: 'status-500' }, { status: 'ERROR', code: 'CHECK_FAILED' }, 'INSTALL_ERROR code=CHECK_FAILED recheck failed'],
      [{ version: '1.0.1', status: 404 }, { status: 'ERROR', code: 'DOWNLOAD_FAILED' }, /^DOWNLOAD_ERROR code=DOWNLOAD_FAILED .*404/],
      [{ version: '1.0.1', truncate: true }, { status: 'ERROR', code: 'DOWNLOAD_FAILED' }, /^DOWNLOAD_ERROR code=DOWNLOAD_FAILED /],
      [{ version: '1.0.1', signature: 'flipped' }, { status: 'ERROR', code: 'SIGNATURE_INVALID' }, /^DOWNLOAD_ERROR code=SIGNATURE_INVALID /],
      [{ version: '1.0.1', signature: 'wrong-key-id' }, { status: 'ERROR', code: 'SIGNATURE_INVALID' }, /^DOWNLOAD_ERROR code=SIGNATURE_INVALID /],
      [{ version: '1.0.1', signature: 'bad-global' }, { status: 'ERROR', code: 'SIGNATURE_INVALID' }, /^DOWNLOAD_ERROR code=SIGNATURE_INVALID /],
      // An older signed archive offered as the newer version.
      [{ version: '1.0.1', signature: 'other-version' }, { status: 'ERROR', code: 'SIGNATURE_INVALID' }, /^DOWNLOAD_ERROR code=SIGNATURE_INVALID /],
      [{ version: '1.0.1', archive: 'dotdot' }, { status: 'ERROR', code: 'INSTALL_FAILED' }, /^INSTALL_ERROR code=INSTALL_FAILED /],
      [{ version: '1.0.1', archive: 'link-out' }, { status: 'ERROR', code: 'INSTALL_FAILED' }, /^INSTALL_ERROR code=INSTALL_FAILED /],
    ];
    const before = readFileSync(installed);
    for (const [scenario, answer, last] of cases) {
      const what = JSON.stringify(scenario);
      await server.control(scenario);
      assert.deepEqual(await invoke('update_install'), answer, what);
      const line = logLines().at(-1).replace(/^\d+ /, '');
      if (last instanceof RegExp) assert.match(line, last, what);
      else assert.equal(line, last, what);
    }
    assert.ok(readFileSync(installed).equals(before), 'the install folder still holds N');
    // The hostile entries were written nowhere.
    assert.equal(execFileSync('find', [home.root, '-name', '*escaped*'], { encoding: 'utf8' }), '');
    assert.ok(!existsSync('/tmp/moravine-escaped.txt'));
  });

  it('logs no progress marks without a length, and blocks an install that finds the student in a room', async () => {
    await server.control({ version: '1.0.1', archivePath: next, contentLength: false, signature: 'flipped' });
    const from = logLines().length;
    assert.equal((await invoke('update_install')).code, 'SIGNATURE_INVALID');
    assert.deepEqual(logLines().slice(from).map((l) => l.split(' ')[1]), ['CHECK_START', 'UPDATE_AVAILABLE', 'DOWNLOAD_START', 'DOWNLOAD_ERROR']);

    // A slow download; the student enters a room while it runs.
    await server.control({ version: '1.0.1', archivePath: next, slowMs: 50, chunkBytes: 256 * 1024 });
    const at = logLines().length;
    const pending = invoke('update_install');
    await waitFor(() => logLines().slice(at).some((l) => l.includes(' DOWNLOAD_START ')), { what: 'the download to start' });
    await invoke('update_set_in_room', { inRoom: true });
    assert.deepEqual(await pending, { status: 'UPDATE_BLOCKED_IN_ROOM' });
    const tags = logLines().slice(at).map((l) => l.split(' ').slice(1).join(' '));
    assert.deepEqual(tags.slice(-2).map((t) => t.replace(/ bytes=\d+/, '')), ['DOWNLOAD_COMPLETE version=1.0.1 signature=ok', 'UPDATE_BLOCKED_IN_ROOM after download']);
    assert.ok(!readFileSync(installed).equals(readFileSync(NEXT)), 'nothing was installed');
    assert.deepEqual(await invoke('update_install'), { status: 'UPDATE_BLOCKED_IN_ROOM' });
    await invoke('update_set_in_room', { inRoom: false });
  });

  it('installs N+1 and comes back as N+1 on the same origin', async () => {
    await server.control({ version: '1.0.1', archivePath: next, notes: 'Bản mới' });
    await client.evaluate('localStorage.setItem("update-e2e", "kept"); return true');
    const offer = await invoke('update_check');
    assert.deepEqual(offer, { status: 'UPDATE_AVAILABLE', currentVersion: '1.0.0', version: '1.0.1', notes: 'Bản mới', forceUpdate: false });
    const from = logLines().length;

    // The install restarts the process before it can answer.
    await client.evaluate('window.__WEFT_IPC__.invoke("update_install", {}, {}); return true');
    const exit = await client.waitForExit(120_000);
    assert.deepEqual(exit, { code: 0, signal: null }, client.diagnostics());
    assert.ok(readFileSync(installed).equals(readFileSync(NEXT)), 'the install folder holds N+1');

    // The new process on the same control socket, page and origin.
    const again = await waitFor(() => control(socket, 'eval', { script: PAGE_READY }), { timeout: 60_000, what: 'the restarted client' });
    assert.equal(again, origin);
    assert.equal(await control(socket, 'eval', { script: 'return localStorage.getItem("update-e2e")' }), 'kept');
    const now = await control(socket, 'eval', { script: invokeScript('update_check') });
    assert.deepEqual(now, { status: 'NO_UPDATE', currentVersion: '1.0.1' });

    // Both runs wrote to the same log, in order.
    const tags = logLines().slice(from).map((l) => l.split(' ')[1]);
    assert.deepEqual(tags.filter((x) => x !== 'DOWNLOAD_PROGRESS'), [
      'DOWNLOAD_START', 'DOWNLOAD_COMPLETE', 'INSTALL_START', 'INSTALL_SUCCESS', 'RESTART', 'CHECK_START', 'CHECK_RESULT',
    ]);
    assert.equal(tags.filter((x) => x === 'DOWNLOAD_PROGRESS').length, 4);
  });
});
