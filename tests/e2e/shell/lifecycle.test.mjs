// How the process ends, and how it survives losing its web process.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { startShell, waitFor, windowId, focusPage, xdotool, allowExit } from '../lib/shell.mjs';

const closeEvents = (shell) =>
  shell.evaluate("return window.fixture.events.filter((m) => m.event === 'window://close-requested').length;");

// Ways a user asks to close the window: the title-bar button, and the window
// manager's own close key.
const closeRequests = [
  { name: 'close button', request: (shell) => shell.close() },
  {
    name: 'window manager close key (Alt+F4)',
    request: async (shell) => {
      const xid = await windowId(shell);
      await xdotool('windowactivate', '--sync', xid);
      await xdotool('key', '--clearmodifiers', 'alt+F4');
    },
  },
];

describe('close requests', () => {
  for (const c of closeRequests) {
    it(`${c.name}: a listening page gets the request, the window stays until the page destroys it`, async (t) => {
      const shell = await startShell(t, { url: 'close.html' });
      await waitFor(() => shell.evaluate('return window.fixture && typeof window.fixture.closeListener === "number";'), {
        what: 'the page to listen to close requests',
      });
      await c.request(shell);
      await waitFor(async () => (await closeEvents(shell)) > 0, { what: 'the close request in the page' });
      const w = await shell.window();
      assert.equal(w.exists, true);
      assert.equal(w.mapped, true);

      // Neither the call nor the eval may get an answer: the window and the
      // process go away.
      await allowExit(shell.evaluate("window.__WEFT_IPC__.invoke('plugin:window|destroy', {}, {}).catch(() => {}); return null;"));
      assert.deepEqual(await shell.waitForExit(), { code: 0, signal: null });
    });

    it(`${c.name}: without a listener the window closes and the process exits 0`, async (t) => {
      const shell = await startShell(t);
      await shell.page();
      await allowExit(c.request(shell));
      assert.deepEqual(await shell.waitForExit(), { code: 0, signal: null });
    });
  }
});

describe('quitting', () => {
  const ways = [
    {
      // Typed through XTEST like a real keyboard: GTK ignores key events that
      // are merely sent to a window (xdotool key --window).
      name: 'Ctrl+Q while the page has keyboard focus',
      quit: async (shell) => {
        const xid = await windowId(shell);
        await focusPage(shell, xid);
        await xdotool('key', '--clearmodifiers', 'ctrl+q');
      },
      code: 0,
    },
    {
      name: 'Ctrl+Q while typing in a text field of the page',
      quit: async (shell) => {
        const xid = await windowId(shell);
        await focusPage(shell, xid);
        await shell.evaluate("document.getElementById('chat').focus(); return null;");
        await waitFor(() => shell.evaluate("return document.activeElement && document.activeElement.id === 'chat';"), {
          what: 'the text field to have focus',
        });
        await xdotool('type', 'xin chao');
        await waitFor(() => shell.evaluate("return document.getElementById('chat').value === 'xin chao';"), {
          what: 'the typed text in the field',
        });
        await xdotool('key', '--clearmodifiers', 'ctrl+q');
      },
      code: 0,
    },
    { name: 'exit request with a code', quit: (shell) => shell.exit(5), code: 5 },
  ];
  for (const w of ways) {
    it(w.name, async (t) => {
      const shell = await startShell(t);
      await shell.page();
      await allowExit(w.quit(shell));
      assert.deepEqual(await shell.waitForExit(), { code: w.code, signal: null });
    });
  }
});

describe('web process', () => {
  it('comes back after it was killed, with working IPC', async (t) => {
    const shell = await startShell(t);
    const before = await shell.page();
    await shell.killWebProcess();
    await waitFor(async () => {
      const p = await shell.evaluate('return window.fixture && window.fixture.ready ? window.fixture : null');
      return p && p.doc !== before.doc ? p : null;
    }, { what: 'the page to load again' });
    assert.equal(await shell.url(), 'weft://localhost/index.html');
    const echo = await shell.evaluate("return await window.__WEFT_IPC__.invoke('test_echo', { value: 'vẫn chạy' }, {});");
    assert.equal(echo, 'vẫn chạy');
  });
});
