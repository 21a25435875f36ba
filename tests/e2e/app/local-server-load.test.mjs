// The window's page loads through the local asset server while other local
// processes misuse its port: one trickles a request head a byte every 2 s,
// and a crowd of 2,000 connections sits idle; then a flood of 1,000
// connections that trickle heads or never read their answers, and come back
// as soon as they are cut off.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync, readlinkSync } from 'node:fs';
import { connect, createServer } from 'node:net';
import { startClient, waitFor } from '../lib/shell.mjs';
import { startSchool } from '../lib/school.mjs';

const PORT = 47872;
const LOCAL_URL = `http://localhost:${PORT}/`;
const CROWD = 2000;
// What the server holds open besides answers under way; the rest of the
// crowd is closed, oldest first.
const SERVER_CAP = 256;
const TRICKLE_MS = 2000;
const FLOOD = 1000;
const RELOADS = 5;

async function portFree() {
  return new Promise((ok) => {
    const probe = createServer();
    probe.once('error', () => ok(false));
    probe.listen(PORT, '127.0.0.1', () => probe.close(() => ok(true)));
  });
}

// Does the socket listening on the port belong to this process?
function listensHere(pid) {
  const hexPort = PORT.toString(16).toUpperCase().padStart(4, '0');
  const inodes = new Set();
  for (const line of readFileSync('/proc/net/tcp', 'utf8').split('\n').slice(1)) {
    const f = line.trim().split(/\s+/);
    if (f.length > 9 && f[1].endsWith(`:${hexPort}`) && f[3] === '0A') inodes.add(f[9]);
  }
  for (const fd of readdirSync(`/proc/${pid}/fd`)) {
    let target;
    try {
      target = readlinkSync(`/proc/${pid}/fd/${fd}`);
    } catch {
      continue;
    }
    const m = /^socket:\[(\d+)\]$/.exec(target);
    if (m && inodes.has(m[1])) return true;
  }
  return false;
}

// The crowd needs more descriptors than the usual soft limit of 1,024;
// answers the soft limit this process ends up with.
function raiseOwnDescriptorLimit(want) {
  const limit = (which) =>
    Number(execFileSync('prlimit', ['--pid', String(process.pid), '--nofile', '--output', which, '--noheadings']).toString().trim());
  const hard = limit('HARD');
  if (limit('SOFT') < want) execFileSync('prlimit', ['--pid', String(process.pid), `--nofile=${Math.min(want, hard)}:${hard}`]);
  return limit('SOFT');
}

// Connections that say nothing; `closed` counts those the server ended.
async function openCrowd(n) {
  const crowd = { sockets: [], closed: 0, failed: 0 };
  const opening = [];
  for (let i = 0; i < n; i++) {
    const s = connect({ host: '127.0.0.1', port: PORT });
    crowd.sockets.push(s);
    s.on('error', () => {});
    s.on('close', () => crowd.closed++);
    opening.push(
      new Promise((ok) => {
        s.once('connect', ok);
        s.once('error', () => {
          crowd.failed++;
          ok();
        });
      }),
    );
    // A few at a time, so the listen queue never overflows.
    if (i % 200 === 199) await Promise.all(opening.slice(-200));
  }
  await Promise.all(opening);
  return crowd;
}

// Sends a request head one byte every 2 s and starts again 2 s after the
// server cuts it off.
function startTrickler() {
  const head = 'GET / HTTP/1.1\r\nHost: localhost\r\nUser-Agent: trickler\r\n\r\n';
  const state = { stopped: false, socket: null, timer: null };
  const open = () => {
    if (state.stopped) return;
    let at = 0;
    const s = connect({ host: '127.0.0.1', port: PORT });
    state.socket = s;
    s.on('error', () => {});
    s.on('close', () => {
      clearInterval(state.timer);
      if (!state.stopped) state.timer = setTimeout(open, TRICKLE_MS);
    });
    s.once('connect', () => {
      s.write(head[at++]);
      state.timer = setInterval(() => {
        if (at < head.length) s.write(head[at++]);
      }, TRICKLE_MS);
    });
  };
  open();
  state.stop = () => {
    state.stopped = true;
    clearInterval(state.timer);
    clearTimeout(state.timer);
    state.socket?.destroy();
  };
  return state;
}

// `n` connections: three in four send a request head a byte every 200 ms
// and are made again at once when the server ends them (`closed` counts
// those); the fourth asks for `bigPath` and never reads a byte of it.
function startFlood(n, bigPath) {
  const head = 'GET / HTTP/1.1\r\nHost: localhost\r\nUser-Agent: trickler\r\n\r\n';
  const flood = { stopped: false, sockets: new Set(), closed: 0 };
  const open = (reader) => {
    if (flood.stopped) return;
    const s = connect({ host: '127.0.0.1', port: PORT });
    flood.sockets.add(s);
    let timer = null;
    s.on('error', () => {});
    s.on('close', () => {
      clearInterval(timer);
      flood.sockets.delete(s);
      flood.closed++;
      setImmediate(() => open(reader));
    });
    s.once('connect', () => {
      if (reader) {
        // Paused, it takes nothing (nor sees its end: it is not made again).
        s.pause();
        s.write(`GET ${bigPath} HTTP/1.1\r\nHost: localhost\r\n\r\n`);
        return;
      }
      let at = 0;
      s.write(head[at++]);
      // Never the last byte: the head is never whole.
      timer = setInterval(() => at < head.length - 1 && s.write(head[at++]), 200);
    });
  };
  for (let i = 0; i < n; i++) open(i % 4 === 3);
  flood.stop = () => {
    flood.stopped = true;
    for (const s of flood.sockets) s.destroy();
  };
  return flood;
}

// The sign-in screen behind a cover that has left, in a document that is
// not the one marked before the reload.
const FIRST_SCREEN = `
  if (window.__beforeReload || document.readyState !== 'complete') return null;
  const app = document.getElementById('app');
  const fallback = document.getElementById('boot-fallback');
  return location.pathname === '/dang-nhap' && !document.getElementById('boot-cover') &&
    !!(app && app.firstElementChild) && !(fallback && !fallback.hidden);`;
const PAGE_TEXT = 'return location.href + " | " + document.title + " | " + (document.body ? document.body.innerText.slice(0, 200) : "")';

// Other suites start the client too and may take the fixed port first:
// the crowd must only ever reach our own client.
async function clientOnThePort() {
  for (let attempt = 0; attempt < 5; attempt++) {
    await waitFor(portFree, { timeout: 60_000, interval: 250, what: `port ${PORT} to be free` });
    const client = await startClient();
    if (listensHere(client.pid)) return client;
    await client.stop();
  }
  throw new Error(`port ${PORT} kept going to another process`);
}

describe('local asset server under misuse', () => {
  it('loads the window page while a trickler and an idle crowd hold the port', async (t) => {
    // Room for the test's own descriptors beside the crowd.
    const crowdSize = Math.min(CROWD, raiseOwnDescriptorLimit(CROWD + 512) - 512);
    if (crowdSize < CROWD) t.diagnostic(`descriptor limit: a crowd of ${crowdSize}`);
    const client = await clientOnThePort();
    t.after(() => client.stop());
    await waitFor(
      () => client.evaluate('return document.readyState === "complete" ? location.href : null'),
      { what: 'the first load' },
    );

    const trickler = startTrickler();
    const crowd = await openCrowd(crowdSize);
    t.after(() => {
      trickler.stop();
      for (const s of crowd.sockets) s.destroy();
    });
    assert.equal(crowd.failed, 0, 'every connection of the crowd was accepted by the kernel');
    // The server keeps at most its cap; the oldest of the crowd go first.
    await waitFor(() => crowd.closed >= crowdSize - SERVER_CAP, { what: 'the server to close the oldest of the crowd' });

    // A fresh load of the page, then six parallel fetches past the cache, as
    // the page's own code would make them.
    const started = Date.now();
    await client.navigate(`${LOCAL_URL}?under-load`);
    await waitFor(
      () =>
        client.evaluate(
          'return document.readyState === "complete" && location.search === "?under-load" && document.title === "Moravine Student" && !!document.getElementById("app")',
        ),
      { what: 'the page to load under load' },
    );
    const statuses = await client.evaluate(`
      const src = document.querySelector('script[src]').getAttribute('src');
      return await Promise.all(Array.from({ length: 6 }, (_, i) =>
        fetch(src + '?n=' + i, { cache: 'no-store' }).then((r) => r.arrayBuffer().then(() => r.status))));`);
    t.diagnostic(`reload and six fetches under load: ${Date.now() - started} ms`);
    assert.deepEqual(statuses, [200, 200, 200, 200, 200, 200]);

    // Still there for the next connection.
    assert.equal(await client.evaluate('return (await fetch("/", { cache: "no-store" })).status'), 200);
  });

  it('reaches the first screen on every reload while 1,000 connections trickle', async (t) => {
    raiseOwnDescriptorLimit(FLOOD + 512);
    await startSchool(t);
    const client = await clientOnThePort();
    t.after(() => client.stop());
    await waitFor(() => client.evaluate(FIRST_SCREEN), { what: 'the first screen before the flood' });
    // The biggest answer the page asks for: its entry script.
    const bigPath = await client.evaluate('return document.querySelector("script[src]").getAttribute("src")');

    const flood = startFlood(FLOOD, bigPath);
    t.after(() => flood.stop());
    // Past the server's cap: it ends connections to take new ones.
    await waitFor(() => flood.closed >= FLOOD, { timeout: 60_000, what: 'the server to end the first of the flood' });

    for (let load = 1; load <= RELOADS; load++) {
      const started = Date.now();
      await client.evaluate('window.__beforeReload = true; location.reload(); return true');
      const reached = await waitFor(() => client.evaluate(FIRST_SCREEN), { what: `the first screen of reload ${load}` }).catch(
        async (e) => {
          throw new Error(`${e.message}; the window shows: ${await client.evaluate(PAGE_TEXT).catch(String)}`);
        },
      );
      assert.ok(reached);
      t.diagnostic(`reload ${load} under the flood: ${Date.now() - started} ms, ${flood.closed} flood connections ended so far`);
    }
  });
});
