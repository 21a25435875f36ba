// Requests for new windows open outside links in the user's browser through
// xdg-open, and only when the student asked with a click. WebKit's pop-up
// blocker is off in this shell, so what the test sees is the shell's own
// check; xdg-open is a stand-in that writes down what it was given.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { skipOn, startShell, waitFor, windowId, xdotool } from '../lib/shell.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

describe('new windows', { skip: skipOn({ chromium: 'the shell cannot turn off Chromium’s pop-up blocker (its new windows: weft_chromium.window)' }) }, () => {
  let shell;
  let bin;
  let opened;
  before(async () => {
    bin = mkdtempSync(join(tmpdir(), 'weft-xdg-open-'));
    opened = join(bin, 'opened');
    writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$*" >> '${opened}'\n`);
    chmodSync(join(bin, 'xdg-open'), 0o755);
    shell = await startShell(null, {
      url: 'links.html',
      options: ['--open-links', 'xdg-open', '--popups', 'unblocked'],
      env: { PATH: `${bin}:${process.env.PATH}` },
    });
    await shell.page();
  });
  after(async () => {
    await shell?.stop();
    if (bin) rmSync(bin, { recursive: true, force: true });
  });

  const calls = () => (existsSync(opened) ? readFileSync(opened, 'utf8').split('\n').filter(Boolean) : []);

  it('without a gesture nothing reaches xdg-open; a click does, once', async () => {
    // The page opens a window, follows a link to a new window and sends a
    // form to one, each without the student.
    const url = 'weft://localhost/links.html?unasked';
    await shell.navigate(url);
    await waitFor(() => shell.evaluate(`return window.location.href === ${JSON.stringify(url)} && window.fixture && window.fixture.tried === true;`), {
      what: 'the page to try',
    });

    const xid = await windowId(shell);
    const w = await shell.window();
    await xdotool('mousemove', '--window', xid, String(Math.floor(w.width / 2)), String(Math.floor(w.height / 2)), 'click', '1');
    await waitFor(() => calls().length > 0, { what: 'the stand-in xdg-open to run for the click' });
    // Requests made before the click reached the shell before it; a moment
    // for any xdg-open they started to write.
    await sleep(300);
    assert.deepEqual(calls(), ['https://example.org/bai-hoc?lop=7']);
  });
});
