// The kit lab in the Linux window, under the client's own page policy: the
// icon sprite and the kit's style sheet must load while style-src carries a
// nonce, and the student's own keys must reach the page. The client serves
// only its packed front end, so the policy is taken from its answer and the
// lab is shown in the framework's test shell, served with that policy and
// fresh nonces.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { focusPage, startShell, waitFor, windowId, xdotool } from '../lib/shell.mjs';
import { clientPolicy } from '../lib/client-policy.mjs';
import { buildLab, serveLab } from '../../browser/lib/lab-server.mjs';
import { assertProbe, CONTROL, PROBE } from '../../browser/lib/lab-probe.mjs';

describe('kit lab in the Linux window', () => {
  let build;
  let server;
  before(async () => {
    build = await buildLab();
    const policy = await clientPolicy();
    assert.match(policy ?? '', /style-src [^;]*'nonce-/, 'the client gives style-src a nonce');
    server = await serveLab(build.dir, { policy });
  });
  after(async () => {
    await server?.close();
    build?.remove();
  });

  async function showLab(t, section) {
    const url = `${server.url}lab.html${section ? `?only=${section}` : ''}`;
    const shell = await startShell(t, { url, foreignOrigins: [server.url.replace(/\/$/, '')] });
    await waitFor(() => shell.evaluate('return document.querySelector("[data-lab-section]") !== null && Array.isArray(window.labCsp)'), {
      what: 'the lab page',
    });
    return shell;
  }

  it('loads the sprite and the styles under the client’s page policy', async (t) => {
    const shell = await showLab(t, null);
    assertProbe(await shell.evaluate(PROBE));
    assert.notEqual(await shell.evaluate(CONTROL), 7, 'the policy is in force');
  });

  it('lets Ctrl+Shift+M, O, C, H and Ctrl+K through to the page while typing', async (t) => {
    const shell = await showLab(t, 'keys');
    await focusPage(shell, await windowId(shell));
    await shell.evaluate('document.getElementById("keys-chat").focus(); return true');
    for (const k of ['m', 'o', 'c', 'h']) await xdotool('key', '--clearmodifiers', `ctrl+shift+${k}`);
    await waitFor(() => shell.evaluate('return document.getElementById("keys-ran").textContent === "key-mic key-cam key-chat key-hand"'), {
      what: 'the four own keys to run their actions',
    });
    await xdotool('key', '--clearmodifiers', 'ctrl+k');
    await waitFor(() => shell.evaluate('return document.querySelector(\'[data-component="Comp_CommandPalette"]\') !== null'), {
      what: 'the palette to open',
    });
  });
});
