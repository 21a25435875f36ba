// The application's commands against the real platform: secrets in the
// user's keyring, links handed to xdg-open.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, mkdirSync, readFileSync, writeFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { allowExit, freshHome, startClient, waitFor } from '../lib/shell.mjs';
import { unlockedKeyring } from '../lib/keyring.mjs';

const invoke = (client, cmd, args) =>
  client.evaluate(`
    try { return { ok: await window.__WEFT_IPC__.invoke(${JSON.stringify(cmd)}, ${JSON.stringify(args)}, {}) }; }
    catch (e) { return { error: e }; }`);

describe('application commands on the real platform', () => {
  const home = freshHome();
  const bin = join(home.root, 'bin');
  const opened = join(home.root, 'opened.txt');
  const fds = join(home.root, 'fds.txt');
  const busFile = join(home.root, 'bus.txt');
  let client;

  before(async () => {
    await unlockedKeyring();
    // A stand-in for xdg-open that only writes down what it was given and
    // which descriptors it holds.
    mkdirSync(bin);
    writeFileSync(
      join(bin, 'xdg-open'),
      // The listing runs in a child, so that the redirection does not
      // add descriptors to the shell being looked at.
      `#!/bin/sh\nsh -c "ls -l /proc/$$/fd > '${fds}'"\nprintf '%s\\n' "\${DBUS_SYSTEM_BUS_ADDRESS-unset}" > '${busFile}'\nprintf '%s\\n' "$#" "$@" > '${opened}'\n`,
    );
    chmodSync(join(bin, 'xdg-open'), 0o755);
    client = await startClient(null, { home, env: { PATH: `${bin}:${process.env.PATH}` } });
    await waitFor(() => client.evaluate('return document.readyState === "complete" && !!window.__WEFT_IPC__'));
  });
  // Also when the start above failed: a client left running keeps the run from ending.
  after(() => client?.stop());

  it('stores, reads and deletes a secret in the keyring', async () => {
    const token = 'tok-Nguyễn-' + 'x'.repeat(400);
    assert.deepEqual(await invoke(client, 'secret_get', { name: 'session-token' }), { ok: null });
    assert.deepEqual(await invoke(client, 'secret_set', { name: 'session-token', value: token }), { ok: null });
    assert.deepEqual(await invoke(client, 'secret_get', { name: 'session-token' }), { ok: token });
    assert.deepEqual(await invoke(client, 'secret_set', { name: 'session-token', value: 'v2' }), { ok: null });
    assert.deepEqual(await invoke(client, 'secret_get', { name: 'session-token' }), { ok: 'v2' });
    assert.deepEqual(await invoke(client, 'secret_delete', { name: 'session-token' }), { ok: null });
    assert.deepEqual(await invoke(client, 'secret_get', { name: 'session-token' }), { ok: null });
    assert.deepEqual(await invoke(client, 'secret_set', { name: 'other', value: 'x' }), { error: 'tên bí mật không hợp lệ' });

    // open_link hands the address, as one argument, to xdg-open.
    const url = 'https://truong.vn/bai 1?a=1&b=$(id)';
    assert.deepEqual(await invoke(client, 'open_link', { url }), { error: 'đường dẫn không hợp lệ' });
    const good = 'https://truong.vn/bai-1?a=1&b=$(id);rm';
    assert.deepEqual(await invoke(client, 'open_link', { url: good }), { ok: null });
    const got = await waitFor(() => (existsSync(opened) ? readFileSync(opened, 'utf8') : null), { what: 'the stub xdg-open to run' });
    assert.equal(got, `1\n${good}\n`);
    // Nothing of the client's (its page connections, pipes, files) reaches
    // the browser: past standard input, output and error the stub holds
    // only its own script, which the shell reading it opened.
    const inherited = readFileSync(fds, 'utf8')
      .split('\n')
      .map((line) => /\s(\d+) -> (.*)$/.exec(line))
      .filter((m) => m && Number(m[1]) > 2 && m[2] !== join(bin, 'xdg-open'))
      .map((m) => `${m[1]} -> ${m[2]}`);
    assert.deepEqual(inherited, []);
    // The system-bus address the client sets for its web engine's processes
    // is not the browser's: it gets the one the client was started with.
    assert.equal(readFileSync(busFile, 'utf8'), `${process.env.DBUS_SYSTEM_BUS_ADDRESS ?? 'unset'}\n`);
  });
});

describe('secrets on a keyring nobody unlocks', () => {
  // A D-Bus session of its own: its keyring starts locked, so a write waits
  // on an unlock prompt that no one answers.
  it('a secret write waiting on the prompt does not keep the client from ending', async (t) => {
    const client = await startClient(t, { wrapper: ['/usr/bin/dbus-run-session', '--'] });
    await waitFor(() => client.evaluate('return document.readyState === "complete" && !!window.__WEFT_IPC__'));
    await client.evaluate(`
      window.written = 'waiting';
      window.__WEFT_IPC__.invoke('secret_set', { name: 'session-token', value: 'x' }, {})
        .then(() => (window.written = 'stored'), () => (window.written = 'failed'));
      return null;`);
    // Still waiting a moment later: the prompt is up.
    await new Promise((r) => setTimeout(r, 1_000));
    assert.equal(await client.evaluate('return window.written'), 'waiting');
    await allowExit(client.close());
    assert.deepEqual(await client.waitForExit(10_000), { code: 0, signal: null });
  });
});
