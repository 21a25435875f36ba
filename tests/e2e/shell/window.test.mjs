// The main window as the window manager sees it.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startShell, waitFor, windowId, xdotool } from '../lib/shell.mjs';

describe('main window', () => {
  let shell;
  let xid;
  let started;
  before(async () => {
    started = Date.now();
    shell = await startShell(null);
    await shell.page();
    xid = await windowId(shell);
  });
  after(() => shell?.stop());

  const sizeOf = async () => {
    const w = await shell.window();
    return { width: w.width, height: w.height };
  };

  it('opens mapped with its title and default size', async () => {
    const w = await waitFor(async () => {
      const s = await shell.window();
      return s.mapped ? s : null;
    }, { what: 'the window to be mapped' });
    assert.equal(w.exists, true);
    assert.equal(w.title, 'Weft Test');
    assert.deepEqual({ width: w.width, height: w.height }, { width: 1280, height: 800 });
    assert.equal(w.minimized, false);
  });

  it('tells the control when it was first mapped and its page loaded', async () => {
    const t = await waitFor(async () => {
      const s = await shell.startTimes();
      return s.mapped && s.loaded ? s : null;
    }, { what: 'the first map and load' });
    const now = Date.now();
    // Wall-clock times of this start, not of an earlier one or of the ask.
    for (const at of [t.mapped, t.loaded]) assert.ok(at >= started - 1 && at <= now, `${at} outside ${started}..${now}`);
    await shell.navigate('weft://localhost/index.html?again');
    await waitFor(() => shell.evaluate(`return location.search === '?again' && !!window.fixture?.ready`), { what: 'the page loaded again' });
    assert.deepEqual(await shell.startTimes(), t, 'a later load leaves the first one');
  });

  it('follows resizes by the window manager but never below its minimum size', async () => {
    // A legal size first: shows that resizes from outside reach the window
    // at all, so that the refusal below means something.
    await xdotool('windowsize', xid, '1100', '750');
    await waitFor(async () => {
      const s = await sizeOf();
      return s.width === 1100 && s.height === 750;
    }, { what: 'the window to become 1100x750' });

    await xdotool('windowsize', xid, '800', '600');
    const s = await waitFor(async () => {
      const now = await sizeOf();
      return now.width !== 1100 || now.height !== 750 ? now : null;
    }, { what: 'the window manager to answer the 800x600 request' });
    assert.ok(s.width >= 1024 && s.height >= 700, `resized to ${s.width}x${s.height}`);
  });

  it('takes a new title from the page, in the window manager too', async () => {
    const title = 'Lớp 7A – Toán: Phân số';
    await shell.evaluate(`return await window.__WEFT_IPC__.invoke('plugin:window|set_title', { value: ${JSON.stringify(title)} }, {});`);
    await waitFor(async () => (await shell.window()).title === title, { what: 'the new title on the window' });
    await waitFor(async () => (await xdotool('getwindowname', xid)) === title, { what: 'the new title on the X window' });
  });

  it('minimises', async () => {
    await shell.minimize();
    await waitFor(async () => (await shell.window()).minimized, { what: 'the window to be minimised' });
  });
});
