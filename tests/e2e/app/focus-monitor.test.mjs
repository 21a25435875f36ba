// Focus monitoring in the client's real window, under the window manager:
// other applications' windows, a minimised window, a second monitor, and an
// input-method candidate window.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { unlockedKeyring } from '../lib/keyring.mjs';
import { startClient, waitFor, windowId, xdotool, focusPage } from '../lib/shell.mjs';

const TITLE = 'Moravine Student';
const CHANGED = 'focus-lock://changed';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function run(cmd, args) {
  return new Promise((ok, fail) => {
    execFile(cmd, args, { timeout: 15_000 }, (err, stdout, stderr) => {
      if (err) fail(new Error(`${cmd} ${args.join(' ')}: ${stderr || err.message}`));
      else ok(stdout.trim());
    });
  });
}

const focusLock = (client, cmd, args = {}) =>
  client.evaluate(`
    try { return { ok: await window.__WEFT_IPC__.invoke(${JSON.stringify(`plugin:focus-lock|${cmd}`)}, ${JSON.stringify(args)}, {}) }; }
    catch (e) { return { error: e }; }`);

// The changes the page has heard so far, without their times.
const changes = async (client) =>
  (await client.evaluate('return window.changes')).map(({ at, ...rest }) => {
    assert.equal(typeof at, 'number');
    return rest;
  });

async function startLocked(t) {
  // A keyring that asks nothing: an unlock prompt would be a window over the class.
  await unlockedKeyring();
  const client = await startClient(t);
  await waitFor(() => client.evaluate('return document.readyState === "complete" && !!window.__WEFT_IPC__'), {
    what: 'the page with the IPC',
  });
  const xid = await windowId(client, TITLE);
  await client.evaluate(`
    window.changes = [];
    window.__WEFT_IPC__.setEventSink((m) => { if (m.event === ${JSON.stringify(CHANGED)}) window.changes.push(m.payload); });
    await window.__WEFT_IPC__.invoke('plugin:event|listen', { event: ${JSON.stringify(CHANGED)} }, {});
    return null;`);
  assert.deepEqual(await focusLock(client, 'lock'), { ok: null });
  await waitFor(async () => (await client.window()).focused, { what: 'the locked window to have the focus' });
  return { client, xid };
}

// Another X client: xmessage under a program name of our choice, either a
// window the window manager frames, or a popup that it leaves alone (as
// input-method windows are).
function otherWindow(t, { name = 'other-app', popup = false, geometry = '400x120+200+200' } = {}) {
  const args = ['-name', name, '-geometry', geometry];
  if (popup) args.push('-xrm', '*overrideRedirect: true');
  const child = spawn('xmessage', [...args, 'another application'], { stdio: 'ignore', argv0: name });
  let gone = false;
  const exited = new Promise((ok) => child.on('exit', () => ((gone = true), ok())));
  const stop = async () => {
    if (!gone) child.kill('SIGTERM');
    await exited;
  };
  t.after(stop);
  const id = waitFor(
    async () => {
      if (popup) {
        // A popup has no window-manager names: found by its place on the screen.
        const tree = await run('xwininfo', ['-root', '-children']);
        const line = tree.split('\n').find((l) => l.includes(` ${geometry} `));
        return line && line.trim().split(' ')[0];
      }
      const out = await xdotool('search', '--all', '--onlyvisible', '--classname', `^${name}$`).catch(() => '');
      return out.split('\n').filter(Boolean)[0];
    },
    { what: `the window of ${name}` },
  );
  return { id, stop };
}

// The class window stays untouched for this long: a "lost" would be long out.
const QUIET_MS = 2_500;

describe('focus monitoring', () => {
  it("another application's window activated over the class window: lost once, returned once it goes", async (t) => {
    const { client } = await startLocked(t);
    const other = otherWindow(t);
    await xdotool('windowactivate', await other.id);
    await waitFor(async () => (await changes(client)).length >= 1, { what: 'a "lost"' });
    await sleep(QUIET_MS);  // still away: no second "lost"
    assert.deepEqual(await changes(client), [{ type: 'lost', cause: 'SWITCHED_WINDOW' }]);

    await other.stop();
    await waitFor(async () => (await changes(client)).length >= 2, { what: 'a "returned"' });
    await sleep(QUIET_MS);
    assert.deepEqual(await changes(client), [{ type: 'lost', cause: 'SWITCHED_WINDOW' }, { type: 'returned' }]);
  });

  it('a popup of another application over the class window counts as covering it', async (t) => {
    const { client } = await startLocked(t);
    const other = otherWindow(t, { popup: true });
    await other.id;
    await waitFor(async () => (await changes(client)).length >= 1, { what: 'a "lost"' });
    assert.deepEqual(await changes(client), [{ type: 'lost', cause: 'SWITCHED_WINDOW' }]);
    await other.stop();
    await waitFor(async () => (await changes(client)).length >= 2, { what: 'a "returned"' });
    assert.deepEqual((await changes(client))[1], { type: 'returned' });
  });

  it('typing through an input-method candidate window gives nothing', async (t) => {
    const { client, xid } = await startLocked(t);
    await focusPage(client, xid);
    await client.evaluate(`
      window.typed = '';
      addEventListener('keydown', (e) => { if (e.key.length === 1) window.typed += e.key; }, true);
      return null;`);
    const candidate = otherWindow(t, { name: 'ibus-ui-gtk3', popup: true, geometry: '300x60+100+100' });
    await candidate.id;
    await xdotool('type', '--delay', '150', 'xin chao cac ban');
    await waitFor(() => client.evaluate('return window.typed === "xin chao cac ban"'), { what: 'the keys in the page' });
    await sleep(QUIET_MS);
    assert.deepEqual(await changes(client), []);
  });

  it('a second monitor gives one "screens", and again after it came back', async (t) => {
    const { client } = await startLocked(t);
    const monitors = async () => (await run('xrandr', ['--listmonitors'])).split('\n').length - 1;
    const add = () => run('xrandr', ['--setmonitor', 'moravine-second', '960/254x1080/286+960+0', 'none']);
    const remove = () => run('xrandr', ['--delmonitor', 'moravine-second']);
    t.after(() => remove().catch(() => {}));

    await add();
    assert.equal(await monitors(), 2);
    await waitFor(async () => (await changes(client)).some((c) => c.type === 'screens'), { what: 'a "screens"' });
    await sleep(QUIET_MS);
    assert.deepEqual((await changes(client)).filter((c) => c.type === 'screens'), [{ type: 'screens', count: 2 }]);

    await remove();
    await sleep(QUIET_MS);  // back to one: the next spell of two counts again
    await add();
    await waitFor(async () => (await changes(client)).filter((c) => c.type === 'screens').length >= 2, {
      what: 'a second "screens"',
    });
    assert.deepEqual((await changes(client)).filter((c) => c.type === 'screens'), [
      { type: 'screens', count: 2 },
      { type: 'screens', count: 2 },
    ]);
  });

  // The popup is of an ignored kind, so only the scroll can count.
  it('a scroll in the class window gives nothing; one over another window gives lost at once', async (t) => {
    const { client, xid } = await startLocked(t);
    const popup = otherWindow(t, { name: 'ibus-ui-gtk3', popup: true, geometry: '300x200+100+100' });
    await popup.id;
    await xdotool('mousemove', '--window', xid, '900', '600', 'click', '5', 'click', '5');
    await sleep(QUIET_MS);
    assert.deepEqual(await changes(client), []);

    await xdotool('mousemove', '250', '200', 'click', '5');
    await waitFor(async () => (await changes(client)).length >= 1, { what: 'a "lost"', timeout: 5_000 });
    assert.deepEqual(await changes(client), [{ type: 'lost', cause: 'SWITCHED_WINDOW' }]);
  });

  // A locked window may not be minimised: it comes straight back (openbox
  // minimises whatever the hints say), too fast to count as leaving.
  it('a minimise of the locked window is undone at once and reports nothing', async (t) => {
    const { client, xid } = await startLocked(t);
    for (let i = 0; i < 3; i++) {
      await xdotool('windowminimize', xid);
      await sleep(1_000);
    }
    await waitFor(async () => {
      const w = await client.window();
      return !w.minimized && w.focused;
    }, { what: 'the window to be back and focused' });
    await sleep(QUIET_MS);
    assert.deepEqual(await changes(client), []);
  });

  it('nothing is watched after unlock', async (t) => {
    const { client } = await startLocked(t);
    assert.deepEqual(await focusLock(client, 'unlock'), { ok: null });
    const other = otherWindow(t);
    await xdotool('windowactivate', await other.id);
    await sleep(QUIET_MS);
    assert.deepEqual(await changes(client), []);
  });
});
