// A join link given to a second start reaches the running window, signs it
// into the link's one lesson and ends at the device check with the lobby
// entry armed, against the local test school server the build talks to.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { unlockedKeyring } from '../lib/keyring.mjs';
import { CLIENT_PATH, freshHome, startClient, waitFor } from '../lib/shell.mjs';
import { startTestModeSchool as startSchool } from '../lib/school.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
const SCHOOL = 'http://127.0.0.1:58081';
const TOKEN = 's-binh-toan12-link-ok';
const CHECK = '/lop/sub-toan-3a/kiem-tra';

const fixture = (name) => JSON.parse(readFileSync(join(repo, 'test-server/fixtures', name), 'utf8'));


async function control(path, body) {
  const res = await fetch(`${SCHOOL}/__test/${path}`, body === undefined ? {} : { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
  const text = await res.text();
  assert.ok(res.ok, `control ${path}: ${res.status} ${text}`);
  return JSON.parse(text);
}


// Runs a command with the client's home and waits for it to end.
function run(cmd, args, home) {
  return new Promise((ok) => {
    const child = spawn(cmd, args, { env: { ...process.env, ...home.env }, stdio: ['ignore', 'ignore', 'pipe'] });
    let err = '';
    child.stderr.on('data', (d) => (err += d));
    child.on('exit', (code) => ok({ code, err }));
  });
}

const secret = (name) => `return await window.__WEFT_IPC__.invoke('secret_get', { name: '${name}' }, {})`;
const forget = (name) => `await window.__WEFT_IPC__.invoke('secret_delete', { name: '${name}' }, {}); return true;`;

// A route has settled when something is drawn and it is not the loading screen.
const settled = (client) =>
  waitFor(
    () =>
      client.evaluate(
        'const app = document.getElementById("app"); return app && app.childElementCount && !app.querySelector("[data-component=Boot]") ? location.pathname : null',
      ),
    { what: 'a settled route' },
  );

describe('a join link in the running window', () => {
  let stopSchool;
  before(async () => {
    await unlockedKeyring();
    stopSchool = await startSchool();
  });
  after(async () => {
    await stopSchool?.();
  });

  it('from a second start, signs in for the lesson and ends at the device check', async (t) => {
    const demo = fixture('demo-school.json');
    await control('reset', { seed: { ...demo, joinLinks: [...demo.joinLinks, ...fixture('join-links.json').joinLinks] }, now: Date.parse('2026-03-10T05:00:00Z') });
    const home = freshHome();
    const client = await startClient(null, { home });
    // The keyring is the whole run's: nothing of ours may outlive the test.
    t.after(async () => {
      await client.evaluate(forget('session-token')).catch(() => {});
      await client.evaluate(forget('link-scope')).catch(() => {});
      await client.stop();
    });
    await settled(client);
    await client.evaluate(forget('session-token'));
    await client.evaluate(`window.leaving = true; location.replace('/'); return true;`);
    await waitFor(() => client.evaluate('return !window.leaving && document.readyState === "complete"'), { what: 'the reload' });
    assert.equal(await settled(client), '/dang-nhap');
    await fetch(`${SCHOOL}/__test/graphql/log`, { method: 'DELETE' });

    const second = await run(CLIENT_PATH, [`moravine://j/${TOKEN}`], home);
    assert.equal(second.code, 0, second.err);
    await waitFor(async () => ((await client.evaluate('return location.pathname')) === CHECK ? true : null), { what: 'the device check', timeout: 20_000 });

    const link = await client.evaluate(`return JSON.parse(sessionStorage.getItem('moravine.edu.joinLink'))`);
    assert.equal(link.token, null);
    assert.equal(link.entered.sessionId, 'ses-toan-12');
    // Until the device check takes it, the lobby entry stays armed for this subject.
    if (await client.evaluate('return !!document.querySelector("[data-placeholder]")')) assert.equal(link.autoLobby, 'sub-toan-3a');
    assert.ok(await client.evaluate(secret('session-token')), 'the link’s session is in the keychain');
    assert.deepEqual(JSON.parse(await client.evaluate(secret('link-scope'))), {
      subjectId: 'sub-toan-3a',
      sessionId: 'ses-toan-12',
      lesson: 'Phép nhân trong phạm vi 100',
    });
    // The shell never asks about the link first: it is the application.
    const ops = (await control('graphql/log')).map((e) => e.operationName).filter((n) => /JoinLink/.test(n ?? ''));
    assert.deepEqual(ops, ['ClassroomRedeemJoinLink']);
  });
});
