// A self-update end to end: version N, installed per user in a fresh home,
// finds N+1 on the test school server, downloads, verifies and installs it,
// and restarts into it; the new window reports N+1 on the same origin, with
// the page's storage kept.
//   bash scripts/with-xvfb.sh node --test tests/e2e/app/update.test.mjs
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { unlockedKeyring } from '../lib/keyring.mjs';
import { CLIENT_PATH, freshHome, startClient, waitFor } from '../lib/shell.mjs';
import {
  APP_ID as ID,
  NEXT_CLIENT as NEXT,
  PACKAGING,
  UPDATE_KEY as KEY,
  controlRequest as control,
  installPerUser,
  releaseArchive as release,
  startUpdateServer,
} from '../lib/updates.mjs';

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
    installPerUser(home, current);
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
