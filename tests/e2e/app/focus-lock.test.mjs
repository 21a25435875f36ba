// The focus lock in the client's real window, under the window manager.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { CHANGED, TITLE, focusLock } from '../lib/focus-monitoring.mjs';
import { allowExit, startClient, waitFor, windowId, xdotool } from '../lib/shell.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const ready = async (client) => {
  try {
    return await waitFor(() => client.evaluate('return document.readyState === "complete" && !!window.__WEFT_IPC__ && !window.before'), {
      what: 'a fresh page with the IPC',
    });
  } catch (e) {
    // Which of the three never came, for the report.
    const seen = await client
      .evaluate('return JSON.stringify({ href: location.href, readyState: document.readyState, ipc: !!window.__WEFT_IPC__, before: !!window.before })')
      .catch((err) => `no answer: ${err.message}`);
    e.message += `; the page: ${seen}`;
    throw e;
  }
};

// The atoms of an X window property, e.g. _NET_WM_STATE.
function atoms(xid, property) {
  return new Promise((ok, fail) => {
    execFile('xprop', ['-id', xid, property], { timeout: 15_000 }, (err, stdout, stderr) => {
      if (err) return fail(new Error(`xprop ${property}: ${stderr || err.message}`));
      const eq = stdout.indexOf('=');
      ok(eq < 0 ? [] : stdout.slice(eq + 1).split(',').map((a) => a.trim()).filter(Boolean));
    });
  });
}

const lockedState = async (xid) => {
  const state = await atoms(xid, '_NET_WM_STATE');
  return state.includes('_NET_WM_STATE_FULLSCREEN') && state.includes('_NET_WM_STATE_ABOVE');
};

async function startLocked(t) {
  const client = await startClient(t);
  await ready(client);
  const xid = await windowId(client, TITLE);
  assert.deepEqual(await focusLock(client, 'lock'), { ok: null });
  await waitFor(() => lockedState(xid), { what: 'the window manager to show the window fullscreen and above' });
  return { client, xid };
}

// Everything the loop had to do before this answer is done: the reply comes
// back from the web process, and the loop runs its idle work while it waits.
async function roundTrips(client) {
  for (let i = 0; i < 2; i++) await client.evaluate('return null');
}

// Ways of asking the application to go, each with how to tell that it stayed.
const ways = [
  {
    // Typed through XTEST like a real keyboard. A key typed after Ctrl+Q
    // reaches the page only after Ctrl+Q was handled, so the page seeing it
    // means the process stayed.
    name: 'Ctrl+Q',
    ask: async (client) => {
      await client.evaluate(`
        window.keys = [];
        addEventListener('keydown', (e) => window.keys.push(e.key), true);
        return null;`);
      await waitFor(() => client.evaluate('return document.hasFocus()'), { what: 'the page to have keyboard focus' });
      await xdotool('key', '--clearmodifiers', 'ctrl+q');
    },
    stayed: async (client) => {
      await xdotool('key', 'x');
      await waitFor(() => client.evaluate('return window.keys.includes("x")'), { what: 'the key after Ctrl+Q in the page' });
    },
  },
  {
    name: 'the close button',
    ask: (client) => client.close(),
    stayed: roundTrips,
  },
];

describe('focus lock', () => {
  it('puts the window fullscreen and above, and gives it back on unlock', async (t) => {
    const { client, xid } = await startLocked(t);
    const w = await client.window();
    assert.deepEqual([w.width, w.height, w.focused], [1920, 1080, true]);
    // X11 cannot keep a window out of screen captures.
    assert.deepEqual(await focusLock(client, 'capabilities'), { ok: ['FOCUS_LOCK'] });
    assert.deepEqual(await focusLock(client, 'set_capture_block', { on: true }), {
      error: 'không chặn được chụp màn hình trên máy này',
    });

    assert.deepEqual(await focusLock(client, 'unlock'), { ok: null });
    await waitFor(async () => (await atoms(xid, '_NET_WM_STATE')).length === 0, { what: 'the window to leave fullscreen and above' });
    await waitFor(async () => {
      const now = await client.window();
      return now.width === 1280 && now.height === 800;
    }, { what: 'the window to get its size back' });
  });

  for (const way of ways) {
    it(`${way.name} is refused while locked and works after unlock`, async (t) => {
      const { client } = await startLocked(t);
      await way.ask(client);
      await way.stayed(client);
      assert.equal(client.exitStatus, null);
      assert.equal((await client.window()).exists, true);

      assert.deepEqual(await focusLock(client, 'unlock'), { ok: null });
      await allowExit(way.ask(client));
      assert.deepEqual(await client.waitForExit(), { code: 0, signal: null });
    });
  }

  // openbox minimises whatever the hints say; the window then comes back by
  // itself. How fast that is leaves nothing steady to watch in between, so
  // this shows the outcome, against an unlocked window that stays minimised.
  it('a window minimised while locked comes back; unlocked it stays minimised', async (t) => {
    const { client } = await startLocked(t);
    await client.minimize();
    await roundTrips(client);
    await waitFor(async () => {
      const w = await client.window();
      return !w.minimized && w.focused;
    }, { what: 'the window to be back and focused' });

    assert.deepEqual(await focusLock(client, 'unlock'), { ok: null });
    await client.minimize();
    await waitFor(async () => (await client.window()).minimized, { what: 'the unlocked window to stay minimised' });
  });

  it('focus changes reach the page; a return after unlock does not', async (t) => {
    const { client } = await startLocked(t);
    await client.evaluate(`
      window.changes = [];
      window.__WEFT_IPC__.setEventSink((m) => { if (m.event === ${JSON.stringify(CHANGED)}) window.changes.push(m.payload); });
      await window.__WEFT_IPC__.invoke('plugin:event|listen', { event: ${JSON.stringify(CHANGED)} }, {});
      return null;`);
    const send = (change) => client.request('focus-change', { change });
    await send({ type: 'lost', cause: 'SWITCHED_WINDOW', at: 1 });
    await send({ type: 'returned', at: 2 });
    await send({ type: 'screens', count: 2, at: 3 });
    assert.deepEqual(await focusLock(client, 'unlock'), { ok: null });
    await send({ type: 'returned', at: 4 });
    await send({ type: 'lost', cause: 'LEFT_APP', at: 5 });
    const changes = await waitFor(() => client.evaluate('return window.changes.length >= 4 ? window.changes : null'), {
      what: 'four changes in the page',
    });
    assert.deepEqual(changes, [
      { type: 'lost', cause: 'SWITCHED_WINDOW', at: 1 },
      { type: 'returned', at: 2 },
      { type: 'screens', count: 2, at: 3 },
      { type: 'lost', cause: 'LEFT_APP', at: 5 },
    ]);
  });

  // A page that is gone cannot unlock, so the lock outlives it; the page that
  // comes back releases every lock as it starts, so a reload never leaves the
  // machine locked.
  const losses = [
    {
      name: 'its web process crashes',
      lose: async (client, xid) => {
        await client.killWebProcess();
        // Checked before the new page has had time to start.
        assert.equal(await lockedState(xid), true);
      },
    },
    {
      name: 'it hangs',
      lose: async (client, xid) => {
        let settled = false;
        const hung = client
          .request('eval', { script: 'for (;;) {}' }, { timeout: 120_000 })
          .then(() => 'answered', (e) => (e.controlError ? 'ended' : e.message))
          .finally(() => (settled = true));
        // The hung page cannot have unlocked.
        assert.equal(await lockedState(xid), true);
        // The web view finds a page unresponsive when a key goes unanswered
        // for a while; each key starts that wait again, hence the pauses.
        for (let i = 0; i < 20 && !settled; i++) {
          await xdotool('key', 'shift');
          await Promise.race([hung, sleep(4_000)]);
        }
        assert.equal(await hung, 'ended');
      },
    },
  ];
  for (const loss of losses) {
    it(`when the page is lost because ${loss.name}, the lock holds until the page comes back and releases it`, async (t) => {
      const { client, xid } = await startLocked(t);
      await client.evaluate('window.before = true; return null;');
      await loss.lose(client, xid);
      await ready(client);
      await waitFor(async () => !(await lockedState(xid)), { what: 'the new page to release the lock' });
      await allowExit(client.close());
      assert.deepEqual(await client.waitForExit(), { code: 0, signal: null });
    });
  }
});
