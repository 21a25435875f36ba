// Links of the application's scheme reaching the running window's routes,
// against the local test school server on the port the build talks to.
import { after, before, beforeEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { unlockedKeyring } from '../lib/keyring.mjs';
import { CLIENT_PATH, freshHome, startClient, waitFor } from '../lib/shell.mjs';
import { startTestModeSchool as startSchool } from '../lib/school.mjs';

const SCHOOL = 'http://127.0.0.1:58081';
const SUBJECT_LINK = 'moravine://hoasen/edu/l/toan-3a';
const CHECK_PATH = /^\/lop\/sub-[^/]+\/kiem-tra$/;


async function control(path, body) {
  const res = await fetch(`${SCHOOL}/__test/${path}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  assert.ok(res.ok, `control ${path}: ${res.status} ${await res.text()}`);
}


async function sessionToken() {
  const res = await fetch(`${SCHOOL}/edu/graphql`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Requested-With': 'moravine', 'X-Moravine-Device': 'dev-e2e-links' },
    body: JSON.stringify({
      query: 'mutation ($input: LoginInput!) { login(input: $input) { status sessionToken } }',
      variables: {
        input: {
          username: 'an.nguyen',
          password: 'an123456',
          schoolCode: 'hoasen',
          surface: 'CLASSROOM',
          client: 'APP',
          device: { label: 'Máy kiểm thử', platform: 'MACOS' },
        },
      },
    }),
  });
  const { data } = await res.json();
  assert.equal(data?.login?.status, 'OK');
  return data.login.sessionToken;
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

const path = (client) => client.evaluate('return location.pathname');

/** Waits for the route to settle on a path that passes `ok`. */
const landsOn = (client, ok, what) =>
  waitFor(
    async () => {
      const p = await path(client);
      return ok(p) ? p : null;
    },
    { what },
  );

// A route has settled when something is drawn and it is not the loading screen.
const settled = (client) =>
  waitFor(
    () =>
      client.evaluate(
        'const app = document.getElementById("app"); return app && app.childElementCount && !app.querySelector("[data-component=Boot]") ? location.pathname : null',
      ),
    { what: 'a settled route' },
  );

// Nothing to wait for when a link must change nothing: give the page time to have acted.
const quietWhile = () => new Promise((r) => setTimeout(r, 1500));

describe('links of the application scheme in the running window', () => {
  let stopSchool;
  before(async () => {
    await unlockedKeyring();
    stopSchool = await startSchool();
  });
  after(async () => {
    await stopSchool?.();
  });
  beforeEach(async () => {
    // The seed laid out from noon school time, so its lesson in progress stays today's.
    await control('reset', { now: Date.parse('2026-03-10T05:00:00Z') });
  });

  // The keyring is the whole run's: no token of ours may outlive the test.
  const storeToken = (client, token) =>
    client.evaluate(
      token
        ? `await window.__WEFT_IPC__.invoke('secret_set', { name: 'session-token', value: ${JSON.stringify(token)} }, {}); return true;`
        : `await window.__WEFT_IPC__.invoke('secret_delete', { name: 'session-token' }, {}); return true;`,
    );

  async function reloadAt(client, to) {
    await client.evaluate(`window.leaving = true; location.replace(${JSON.stringify(to)}); return true;`);
    await waitFor(() => client.evaluate('return !window.leaving && document.readyState === "complete"'), { what: 'the reload' });
    return settled(client);
  }

  /** A client whose token is deleted again before it stops. */
  async function client(t, home) {
    // Stand-in capture devices: the device check can be passed into the lobby.
    const c = await startClient(null, { home, env: { MORAVINE_MOCK_CAPTURE: '1' } });
    t.after(async () => {
      await storeToken(c, null).catch(() => {});
      await c.stop();
    });
    await settled(c);
    return c;
  }

  async function signedInClient(t, home = freshHome()) {
    const c = await client(t, home);
    await storeToken(c, await sessionToken());
    assert.equal(await reloadAt(c, '/'), '/');
    return { client: c, home };
  }

  it('without a session, a subject link from a second start opens its route, whose gate sends the student to sign in', async (t) => {
    const home = freshHome();
    const c = await client(t, home);
    await storeToken(c, null);
    assert.equal(await reloadAt(c, '/'), '/dang-nhap');
    const before = await c.evaluate('return history.length');
    const second = await run(CLIENT_PATH, [SUBJECT_LINK], home);
    assert.equal(second.code, 0, second.err);
    // The link route was opened (a new entry), and its gate sent the student to sign in.
    await waitFor(async () => (await c.evaluate('return history.length')) === before + 1, { what: 'the link route to open' });
    assert.equal(await landsOn(c, (p) => !p.startsWith('/l/'), 'the sign-in route'), '/dang-nhap');
  });

  it('with a session, a subject link from a second start reaches the device check', async (t) => {
    const { client, home } = await signedInClient(t);
    const second = await run(CLIENT_PATH, [SUBJECT_LINK], home);
    assert.equal(second.code, 0, second.err);
    assert.match(await landsOn(client, (p) => CHECK_PATH.test(p), 'the device check'), CHECK_PATH);
    // A reload does not follow the same link again, though the shell still answers it as current.
    assert.equal(await reloadAt(client, '/'), '/');
    await quietWhile();
    assert.equal(await path(client), '/');
  });

  it('a link that arrives while the student is in the room is ignored', async (t) => {
    const { client, home } = await signedInClient(t);
    // Into the class's place the way a student goes: the device check, then the lobby.
    assert.match(await reloadAt(client, '/lop/sub-toan-3a/kiem-tra'), CHECK_PATH);
    await waitFor(
      () =>
        client.evaluate(`if (!document.querySelector('[data-armed]')) return false;
          const b = [...document.querySelectorAll('button')].find((x) => x.textContent.trim() === 'Vào phòng chờ' && !x.disabled);
          if (!b) return false;
          b.click();
          return true;`),
      { what: 'the join button, armed', timeout: 25_000 },
    );
    await waitFor(() => client.evaluate(`return location.pathname === '/lop/sub-toan-3a' && !!document.querySelector('main[data-screen="lobby"]')`), {
      what: 'the lobby',
      timeout: 15_000,
    });
    const second = await run(CLIENT_PATH, ['moravine://hoasen/edu/l/tieng-viet-3a'], home);
    assert.equal(second.code, 0, second.err);
    await quietWhile();
    assert.equal(await path(client), '/lop/sub-toan-3a');
  });
});
