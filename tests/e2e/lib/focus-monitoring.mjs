// The client locked for focus monitoring, with the page writing down every
// focus change it hears, and the X tools the focus suites share.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { startClient, waitFor, windowId } from './shell.mjs';

export const TITLE = 'Moravine Student';
export const CHANGED = 'focus-lock://changed';

// A command's output; its error text when it fails.
export function run(cmd, args) {
  return new Promise((ok, fail) => {
    execFile(cmd, args, { timeout: 15_000 }, (err, stdout, stderr) => {
      if (err) fail(new Error(`${cmd} ${args.join(' ')}: ${stderr || err.message}`));
      else ok(stdout.trim());
    });
  });
}

// A focus-lock command from the page: { ok } or { error }.
export const focusLock = (client, cmd, args = {}) =>
  client.evaluate(`
    try { return { ok: await window.__WEFT_IPC__.invoke(${JSON.stringify(`plugin:focus-lock|${cmd}`)}, ${JSON.stringify(args)}, {}) }; }
    catch (e) { return { error: e }; }`);

// The changes the page has heard so far, without their times.
export const changes = async (client) =>
  (await client.evaluate('return window.changes')).map(({ at, ...rest }) => {
    assert.equal(typeof at, 'number');
    return rest;
  });

export async function startLocked(t, { home, env } = {}) {
  const client = await startClient(t, { home, env });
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
