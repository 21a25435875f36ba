// Focus monitoring in the client's real window, under the window manager:
// other applications' windows, a program the client started, the page's own
// popups, a minimised window, a second monitor, and an input-method
// candidate window.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { changes, focusLock, run, startLocked } from '../lib/focus-monitoring.mjs';
import { freshHome, skipOn, waitFor, xdotool, focusPage } from '../lib/shell.mjs';
import { setRootWindowProperty } from '../lib/x11-property.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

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

// The shown children of the root (top-level windows, frames and popups),
// each with its place on the screen.
async function shownTopLevels() {
  const tree = await run('xwininfo', ['-root', '-children']);
  const found = [];
  for (const line of tree.split('\n')) {
    const m = line.match(/^\s+(0x[0-9a-f]+) .*\s(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$/);
    if (!m) continue;
    const info = await run('xwininfo', ['-id', m[1]]).catch(() => '');
    if (!info.includes('Map State: IsViewable')) continue;
    found.push({ id: m[1], width: +m[2], height: +m[3], x: +m[4], y: +m[5] });
  }
  return found;
}

// Waits for a window shown over the class window that was not there before.
async function newPopup(before) {
  const known = new Set(before.map((w) => w.id));
  return waitFor(
    async () => (await shownTopLevels()).find((w) => !known.has(w.id) && w.width > 20 && w.height > 20),
    { what: 'the page\'s popup on the screen' },
  );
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

  // The keyboard given to a window the window manager does not manage: no
  // window is active then, and the class window is not in front.
  it('the keyboard taken by an unmanaged window, none active, gives lost', async (t) => {
    const { client } = await startLocked(t);
    const popup = otherWindow(t, { name: 'ibus-ui-gtk3', popup: true, geometry: '300x60+100+100' });
    await xdotool('windowfocus', '--sync', await popup.id);
    await waitFor(async () => (await run('xprop', ['-root', '_NET_ACTIVE_WINDOW'])).match(/0x0\b|None|not found/), { what: 'no active window' });
    await waitFor(async () => (await changes(client)).length >= 1, { what: 'a "lost"' });
    assert.deepEqual(await changes(client), [{ type: 'lost', cause: 'SWITCHED_WINDOW' }]);
  });

  // No active window while the class window still holds the keyboard: only
  // a window that says itself it is the active one is in front then, which
  // the Chromium window cannot.
  it('no active window, the keyboard still in the class window, gives lost', { skip: skipOn({ webkitgtk: "GTK's own word that its window is active keeps it in front" }) }, async (t) => {
    const { client, xid } = await startLocked(t);
    await setRootWindowProperty('_NET_ACTIVE_WINDOW', 0);
    await waitFor(async () => (await changes(client)).length >= 1, { what: 'a "lost"' });
    assert.deepEqual(await changes(client), [{ type: 'lost', cause: 'SWITCHED_WINDOW' }]);
    // It was the window manager's word alone: the keyboard never left.
    assert.equal(Number(await xdotool('getwindowfocus')), Number(xid));
  });

  // Wheel buttons 6 and 7 scroll sideways.
  for (const [button, way] of [['6', 'left'], ['7', 'right']]) {
    it(`a scroll to the ${way} over another window gives lost at once`, async (t) => {
      const { client } = await startLocked(t);
      const popup = otherWindow(t, { name: 'ibus-ui-gtk3', popup: true, geometry: '300x200+100+100' });
      await popup.id;
      await xdotool('mousemove', '250', '200', 'click', button);
      await waitFor(async () => (await changes(client)).length >= 1, { what: 'a "lost"' });
      assert.deepEqual(await changes(client), [{ type: 'lost', cause: 'SWITCHED_WINDOW' }]);
    });
  }

  // The page's popups are windows of their own, beside the class window.
  const ownPopups = [
    {
      what: '<select> list',
      open: async (client, xid) => {
        const r = await client.evaluate(`
          const s = document.createElement('select');
          s.id = 'long-list';
          s.style.cssText = 'position:fixed;left:200px;top:150px;z-index:2147483647;font-size:20px';
          for (let i = 0; i < 60; i++) s.add(new Option('Lựa chọn ' + i));
          document.body.append(s);
          const b = s.getBoundingClientRect();
          return { x: Math.round(b.left + b.width / 2), y: Math.round(b.top + b.height / 2) };`);
        await xdotool('mousemove', '--window', xid, String(r.x), String(r.y), 'click', '1');
      },
    },
    {
      what: 'context menu',
      open: (client, xid) => xdotool('mousemove', '--window', xid, '600', '400', 'click', '3'),
    },
  ];
  for (const popup of ownPopups) {
    it(`a scroll over the page's own ${popup.what} gives nothing`, async (t) => {
      const { client, xid } = await startLocked(t);
      await focusPage(client, xid);
      const before = await shownTopLevels();
      await popup.open(client, xid);
      const shown = await newPopup(before);
      const cx = String(shown.x + Math.floor(shown.width / 2)), cy = String(shown.y + Math.floor(shown.height / 2));
      await xdotool('mousemove', cx, cy, 'click', '5', 'click', '5', 'click', '4');
      await sleep(QUIET_MS);
      // Still open: the steps went to it, not past it.
      assert.ok((await shownTopLevels()).some((w) => w.id === shown.id), `the ${popup.what} closed`);
      assert.deepEqual(await changes(client), []);
    });
  }

  // The browser of a link runs as a program of its own, even though the
  // client started it: over the class window it covers it.
  it('a window of a program the client started counts as covering the class window', async (t) => {
    const home = freshHome();
    const bin = join(home.root, 'bin');
    const pidFile = join(home.root, 'browser.pid');
    mkdirSync(bin);
    // A stand-in browser that puts a popup over the class window, as a
    // launcher's or a browser's first window may; it becomes the child of
    // the client itself.
    writeFileSync(
      join(bin, 'xdg-open'),
      `#!/bin/sh\necho $$ > '${pidFile}'\nexec xmessage -name link-browser -geometry 400x120+300+300 -xrm '*overrideRedirect: true' "$1"\n`,
    );
    chmodSync(join(bin, 'xdg-open'), 0o755);
    t.after(() => {
      if (existsSync(pidFile)) {
        try {
          process.kill(Number(readFileSync(pidFile, 'utf8')), 'SIGTERM');
        } catch {}
      }
    });
    const { client } = await startLocked(t, { home, env: { PATH: `${bin}:${process.env.PATH}` } });
    const before = await shownTopLevels();
    assert.deepEqual(
      await client.evaluate(`
        try { return { ok: await window.__WEFT_IPC__.invoke('open_link', { url: 'https://truong.vn/bai-1' }, {}) }; }
        catch (e) { return { error: e }; }`),
      { ok: null },
    );
    await newPopup(before);
    await waitFor(async () => (await changes(client)).length >= 1, { what: 'a "lost"' });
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
