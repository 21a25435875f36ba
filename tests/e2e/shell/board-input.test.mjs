// Board input in the Linux window (WebKitGTK): a mouse stroke drawn with
// xdotool reaches a real board engine and is committed, over a scripted
// socket and to the local test school server; Ctrl with the wheel, which is how a trackpad pinch arrives
// where there is no GestureEvent, reaches the page as a wheel event with
// Ctrl, zooms the board, and the window never zooms the page itself. The
// kit lab's board-input section is shown in the framework's test shell.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:net';
import { startShell, waitFor, windowId, xdotool } from '../lib/shell.mjs';
import { startSchool } from '../lib/school.mjs';
import { buildLab, serveLab, STRICT_POLICY } from '../../browser/lib/lab-server.mjs';

const BOARD = 'brd-lop-toan-12';

// A port nobody listens on: this suite's school server answers the lab's origin.
const freePort = () =>
  new Promise((ok, fail) => {
    const s = createServer();
    s.once('error', fail);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => ok(port));
    });
  });

describe('board input in the Linux window', () => {
  let build;
  let server;
  before(async () => {
    build = await buildLab();
    server = await serveLab(build.dir);
  });
  after(async () => {
    await server?.close();
    build?.remove();
  });

  async function showBoard(t, { query = '', labServer = server } = {}) {
    const url = `${labServer.url}lab.html?only=board-input${query}`;
    const shell = await startShell(t, { url, foreignOrigins: [labServer.url.replace(/\/$/, '')] });
    await waitFor(() => shell.evaluate('return window.boardInputLab?.ready === true'), { what: 'the board of the lab' });
    const xid = await windowId(shell);
    const box = await shell.evaluate('const r = document.getElementById("board-input-layer").getBoundingClientRect(); return { left: r.left, top: r.top, width: r.width, height: r.height }');
    const calls = async (name) => (await shell.evaluate('return window.boardInputLab.calls')).filter((c) => c[0] === name);
    const to = (x, y) => ['mousemove', '--window', xid, String(Math.round(box.left + x)), String(Math.round(box.top + y))];
    return { shell, xid, box, calls, to };
  }

  // Counts what reaches the page, so that each synthetic event can wait for
  // the one before: the web view merges moves still queued, and a wheel
  // right behind a key press can be lost.
  const watch = (shell) =>
    shell.evaluate(`
      window.seen = { moves: 0, keys: [] };
      document.addEventListener('pointermove', () => window.seen.moves++, { capture: true, passive: true });
      document.addEventListener('keydown', (e) => window.seen.keys.push(e.key), { capture: true });
      return true;
    `);

  async function drawStroke(b) {
    await watch(b.shell);
    // Hover first: the grid probe needs eight positions, each delivered.
    for (let i = 0; i < 10; i++) {
      await xdotool(...b.to(63 + i * 3, 100));
      await waitFor(() => b.shell.evaluate(`return window.seen.moves >= ${i + 1}`), { what: `hover move ${i + 1}` });
    }
    await xdotool('mousedown', '1');
    for (let i = 1; i <= 12; i++) await xdotool(...b.to(90 + i * 15, 100 + i * 4));
    await xdotool('mouseup', '1');
    await waitFor(async () => (await b.calls('endStroke')).length === 1, { what: 'the pen-up to reach the engine' });
  }

  it('a mouse stroke drawn with xdotool reaches the engine on the pixel grid and is committed', async (t) => {
    const b = await showBoard(t);
    await drawStroke(b);
    const [[, x, y, scale, isTouch, info]] = await b.calls('beginStroke');
    assert.deepEqual([Math.round(x / 2), Math.round(y / 2), scale, isTouch], [90, 100, 1, false], 'the press in board units (2 per px)');
    assert.equal(info.grid, 1, 'X reports whole pixels');
    const samples = (await b.calls('moveStrokeBatch')).flatMap((c) => c[1]);
    assert.ok(samples.length >= 3, 'moves reached the engine');
    assert.deepEqual(samples.slice(-3, -1).map((v) => Math.round(v / 2)), [270, 148], 'the last sample is the end of the drag');
    const committed = await b.shell.evaluate('return window.boardInputLab.committed()');
    assert.equal(committed.length, 1, 'one AddObject sent');
  });

  it('Ctrl+wheel reaches the page with Ctrl and zooms the board; the window does not zoom the page', async (t) => {
    const b = await showBoard(t);
    const before = await b.shell.evaluate('return { w: innerWidth, dpr: devicePixelRatio, scale: visualViewport ? visualViewport.scale : 1 }');
    await xdotool(...b.to(150, 100));
    await waitFor(() => b.shell.evaluate('return document.getElementById("board-input-layer").matches(":hover")'), { what: 'the pointer over the board' });
    await watch(b.shell);
    await xdotool('keydown', 'ctrl');
    try {
      await waitFor(() => b.shell.evaluate('return window.seen.keys.includes("Control")'), { what: 'Ctrl down in the page' });
      // Down, then up. Under Xvfb a synthetic wheel now and then never
      // reaches the page (a plain one always does); it is sent again.
      for (const button of ['5', '4']) {
        const had = (await b.shell.evaluate('return window.boardInputLab.wheels.length'));
        for (let attempt = 0; ; attempt++) {
          await xdotool('click', button);
          const got = await waitFor(() => b.shell.evaluate(`return window.boardInputLab.wheels.length > ${had}`), { timeout: 1000, what: 'the wheel' }).catch(() => false);
          if (got) break;
          assert.ok(attempt < 5, `no Ctrl+wheel reached the page in ${attempt + 1} tries`);
        }
      }
    } finally {
      await xdotool('keyup', 'ctrl');
    }
    const wheels = await b.shell.evaluate('return window.boardInputLab.wheels');
    assert.ok(wheels.length >= 2 && wheels.every((w) => w.ctrlKey && w.prevented), `wheel events with Ctrl, default prevented: ${JSON.stringify(wheels)}`);
    const zooms = await b.calls('zoomAt');
    assert.equal(zooms.length, wheels.length, 'one board zoom per wheel event');
    const [, u, v, out] = zooms[0];
    assert.ok(Math.abs(u - 0.25) < 0.01 && Math.abs(v - 0.25) < 0.01, `around the pointer: ${u}, ${v}`);
    assert.ok(out < 1 && zooms.at(-1)[3] > 1, `wheel down zooms out, up zooms in: ${zooms.map((z) => z[3])}`);
    // Give a native zoom, had there been one, time to land.
    await new Promise((r) => setTimeout(r, 300));
    const after = await b.shell.evaluate('return { w: innerWidth, dpr: devicePixelRatio, scale: visualViewport ? visualViewport.scale : 1 }');
    assert.deepEqual(after, before, 'the page kept its zoom');
  });

  it('a mouse stroke drawn with xdotool is committed to the test school server', async (t) => {
    // The lab's own server, with a page policy that lets it reach the school server.
    const port = await freePort();
    const schoolUrl = `http://127.0.0.1:${port}`;
    const labServer = await serveLab(build.dir, { policy: `${STRICT_POLICY}; connect-src 'self' ${schoolUrl} ws://127.0.0.1:${port}` });
    t.after(() => labServer.close());
    const school = await startSchool(t, { port, testMode: true, origins: [labServer.url.replace(/\/$/, '')] });
    const b = await showBoard(t, { query: `&school=${encodeURIComponent(school.url)}&token=seed.an`, labServer });
    await drawStroke(b);
    const [stroke] = await waitFor(
      async () => {
        const c = await b.shell.evaluate('const l = window.boardInputLab; return l.pending() === 0 ? l.committed() : null');
        return c && c.length > 0 ? c : null;
      },
      { what: 'the stroke settled by the server' },
    );
    assert.match(stroke.id, /^[0-9a-f-]{36}$/);
    // The server's log of the board holds the stroke's object.
    const ops = await fetch(`${school.url}/edu/collab/boards/${BOARD}/ops?since=0&limit=500`, {
      headers: { Authorization: 'Bearer seed.gv-lan', 'X-Requested-With': 'moravine' },
    });
    assert.equal(ops.status, 200);
    const log = Buffer.from(await ops.arrayBuffer());
    assert.ok(log.includes(stroke.id), `the server's ops hold stroke ${stroke.id}`);
  });
});
