// The student client's start: which way the front end is served, a second
// start, and links of the application's scheme.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { CLIENT_PATH, freshHome, pageUrl, startClient, waitFor, windowId, xdotool } from '../lib/shell.mjs';

const LOCAL_URL = 'http://localhost:47872/';
const TITLE = 'Moravine Student';

const entryPage = (client) =>
  waitFor(
    () => client.evaluate('return document.readyState === "complete" && document.title === "Moravine Student" && !!document.getElementById("app") ? location.href : null'),
    { what: 'the entry page' },
  );

// Runs a command with the client's home and waits for it to end.
function run(cmd, args, home) {
  return new Promise((ok) => {
    const child = spawn(cmd, args, { env: { ...process.env, ...home.env }, stdio: ['ignore', 'pipe', 'pipe'] });
    let err = '';
    child.stderr.on('data', (d) => (err += d));
    child.on('exit', (code) => ok({ code, err }));
  });
}

describe('client start-up', () => {
  it('serves the entry page through the local asset server', async (t) => {
    const client = await startClient(t);
    // The router may already have moved on from the entry address (to the sign-in route).
    assert.ok((await entryPage(client)).startsWith(LOCAL_URL));
    const w = await client.window();
    assert.equal(w.title, TITLE);
    assert.deepEqual([w.width, w.height], [1280, 800]);
    // The page is ours: it has the IPC and the permission list lets it call.
    assert.equal(await client.evaluate('return await window.__WEFT_IPC__.invoke("plugin:deep-link|get_current", {}, {})'), null);
  });

  it('falls back to the application protocol when the port is taken', async (t) => {
    const squatter = createServer();
    await new Promise((ok, fail) => {
      squatter.once('error', fail);
      squatter.listen(47872, '127.0.0.1', ok);
    });
    t.after(() => new Promise((ok) => squatter.close(ok)));
    const client = await startClient(t);
    assert.ok((await entryPage(client)).startsWith(pageUrl('weft://localhost/')));
    assert.equal(await client.evaluate('return typeof window.__WEFT_IPC__'), 'object');
  });

  it('a second start restores and focuses the window and hands over its link', async (t) => {
    const { home, client } = await minimisedClient(t);
    const second = await run(CLIENT_PATH, ['moravine://j/abc'], home);
    assert.equal(second.code, 0, second.err);
    assert.deepEqual(await raisedWithLinks(client), [['moravine://j/abc']]);
    assert.deepEqual(
      await client.evaluate('return await window.__WEFT_IPC__.invoke("plugin:deep-link|get_current", {}, {})'),
      ['moravine://j/abc'],
    );
    const windows = (await xdotool('search', '--all', '--onlyvisible', '--name', `^${TITLE}$`)).split('\n').filter(Boolean);
    assert.equal(windows.length, 1);
  });

  // A running client with its window minimised and the page listening for links.
  async function minimisedClient(t) {
    const home = freshHome();
    const client = await startClient(t, { home });
    await entryPage(client);
    await client.evaluate(`
      window.links = [];
      window.__WEFT_IPC__.setEventSink((m) => { if (m.event === 'deep-link://new-url') window.links.push(m.payload); });
      await window.__WEFT_IPC__.invoke('plugin:event|listen', { event: 'deep-link://new-url' }, {});
      return true;`);
    await client.minimize();
    await waitFor(async () => (await client.window()).minimized, { what: 'the window to be minimised' });
    return { home, client };
  }

  async function raisedWithLinks(client) {
    await waitFor(async () => {
      const w = await client.window();
      return !w.minimized && w.focused;
    }, { what: 'the window to be restored and focused' });
    return waitFor(() => client.evaluate('return window.links.length ? window.links : null'), { what: 'the link event' });
  }

  it('a second start with more arguments than one hand-over carries still hands over its link', async (t) => {
    const { home, client } = await minimisedClient(t);
    const filler = 'x'.repeat(100 * 1024);
    const second = await run(CLIENT_PATH, [filler, filler, filler, 'moravine://j/long'], home);
    assert.equal(second.code, 0, second.err);
    assert.deepEqual(await raisedWithLinks(client), [['moravine://j/long']]);
  });

  it('a start for the browser while the window runs hands its link to the window', async (t) => {
    const { home, client } = await minimisedClient(t);
    const second = await run(CLIENT_PATH, ['--serve-for-browser', 'moravine://j/browser'], home);
    assert.equal(second.code, 0, second.err);
    assert.deepEqual(await raisedWithLinks(client), [['moravine://j/browser']]);
  });

  it('xdg-open of a link of our scheme reaches the running client', async (t) => {
    const home = freshHome();
    const client = await startClient(t, { home });
    await entryPage(client);
    await windowId(client, TITLE);
    await client.evaluate(`
      window.links = [];
      window.__WEFT_IPC__.setEventSink((m) => window.links.push(m.payload));
      await window.__WEFT_IPC__.invoke('plugin:event|listen', { event: 'deep-link://new-url' }, {});
      return true;`);
    // The client registered itself as the handler when it started.
    const opened = await run('xdg-open', ['moravine://truong-a/edu/l/toan-5a'], home);
    assert.equal(opened.code, 0, opened.err);
    assert.deepEqual(await waitFor(() => client.evaluate('return window.links.length ? window.links : null')), [
      ['moravine://truong-a/edu/l/toan-5a'],
    ]);
  });
});
