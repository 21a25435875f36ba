// A tab switch in the room screen, in Debian's Chromium against the test
// school server with the fake media room: the main-thread cost of a switch
// between the teacher's board and the student's work (the click's handlers,
// the render and the layout of the new tab), its median held to one frame
// (16 ms), and what the switches build: no canvas and no video element may
// be made by a switch (both boards and the teacher's tile stay as they are).
// Then the teacher hides and shows the board on its sync: the cost of
// each switch between the board and the stage, from the page receiving the
// message to the new screen laid out, and again no canvas or video made
// (the board stays drawn under the stage).
//
//   node tests/bench/room-tabs.mjs [switches] [stage switches]
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { REPO } from '../browser/lib/lab-server.mjs';
import { startAppServer } from '../browser/lib/app-server.mjs';
import { intoLobby, launchStudentBrowser, SESSION, signedIn } from '../browser/lib/student.mjs';

const SWITCHES = Number(process.argv[2] ?? 40);
const STAGE_SWITCHES = Number(process.argv[3] ?? 20);
const FRAME_MS = 16;

const seed = JSON.parse(readFileSync(join(REPO, 'test-server/fixtures/demo-school.json'), 'utf8'));
for (const s of seed.schools) s.mediaUrl = '/__test/media';

const cleanups = [];
const t = { after: (fn) => cleanups.push(fn) };
const app = await startAppServer({ fakeRoom: true });
const browser = await launchStudentBrowser();
try {
  await app.control('reset', { seed });
  // Every message the page receives is stamped before the page's own handlers run.
  const prepare = (ctx) =>
    ctx.addInitScript(() => {
      const Socket = window.WebSocket;
      window.__messageAt = 0;
      window.WebSocket = class extends Socket {
        constructor(...args) {
          super(...args);
          this.addEventListener('message', () => (window.__messageAt = performance.now()));
        }
      };
    });
  const { page } = await signedIn(browser, app, t, { prepare });
  await intoLobby(page, app);
  const [entry] = (await app.control(`room/${SESSION}/lobby`)).filter((e) => e.accountId === 'u-an');
  await app.control(`room/${SESSION}/admit`, { entry_id: entry.id });
  await page.locator('[data-pane="board"] .bst-screen[data-sync-status="online"]').waitFor({ timeout: 30_000 });
  const [token] = await (async () => {
    for (;;) {
      const r = await app.control('media/rooms');
      if (r.length) return r;
      await new Promise((ok) => setTimeout(ok, 100));
    }
  })();
  await app.control('media/send', { token, cmd: { op: 'join', identity: 'u-gv-lan', name: 'Lan', camera: true, mic: true } });
  await page.getByRole('tab', { name: /Bài của bạn/ }).click();
  await page.locator('[data-pane="workspace"] .bst-screen[data-sync-status="online"]').waitFor({ timeout: 30_000 });

  const result = await page.evaluate(async (n) => {
    const made = { canvas: 0, video: 0 };
    const create = Document.prototype.createElement;
    Document.prototype.createElement = function (tag, ...rest) {
      const k = String(tag).toLowerCase();
      if (k === 'canvas' || k === 'video') made[k]++;
      return create.call(this, tag, ...rest);
    };
    const added = { canvas: 0, video: 0 };
    const mo = new MutationObserver((list) => {
      for (const m of list)
        for (const node of m.addedNodes) {
          if (!(node instanceof Element)) continue;
          added.canvas += node.matches('canvas') + node.querySelectorAll('canvas').length;
          added.video += node.matches('video') + node.querySelectorAll('video').length;
        }
    });
    mo.observe(document.body, { childList: true, subtree: true });
    const frame = () => new Promise((ok) => requestAnimationFrame(() => ok()));
    const tab = (v) => document.querySelector(`[role="tab"][data-tab="${v}"]`);
    const costs = [];
    for (let i = 0; i < n; i++) {
      const to = i % 2 === 0 ? 'board' : 'workspace';
      await frame();
      const t0 = performance.now();
      tab(to).click();
      // React renders a click's update in a microtask; then the new tab is laid out.
      for (let k = 0; k < 50 && document.querySelector('.sroom').dataset.view !== to; k++) await Promise.resolve();
      if (document.querySelector('.sroom').dataset.view !== to) await new Promise((ok) => { const c = new MessageChannel(); c.port1.onmessage = () => ok(); c.port2.postMessage(0); });
      void document.querySelector('.sroom').getBoundingClientRect();
      void document.querySelector(`[data-pane="${to}"] .board`)?.getBoundingClientRect();
      costs.push(performance.now() - t0);
      if (document.querySelector('.sroom').dataset.view !== to) throw new Error(`the switch to ${to} did not happen`);
    }
    await frame();
    mo.disconnect();
    Document.prototype.createElement = create;
    costs.sort((a, b) => a - b);
    return { median: costs[Math.floor(costs.length / 2)], max: costs.at(-1), made, added };
  }, SWITCHES);
  console.log(`room tab switch: ${SWITCHES} switches, median ${result.median.toFixed(2)} ms, max ${result.max.toFixed(2)} ms; canvases made ${result.made.canvas} (added ${result.added.canvas}), videos made ${result.made.video} (added ${result.added.video})`);
  const faults = [];
  if (result.median > FRAME_MS) faults.push(`median ${result.median.toFixed(2)} ms is over one frame (${FRAME_MS} ms)`);
  if (result.made.canvas || result.added.canvas) faults.push('a switch built a canvas');
  if (result.made.video || result.added.video) faults.push('a switch built a video tile');

  // The teacher hides and shows the board: from the board tab, to the stage and back. Straight
  // on the board's sync: the session's notice would also re-read the board, each read at its
  // own moment of the class's spread, and a read answered before the next switch but heard
  // after it would switch the screen once more.
  await page.getByRole('tab', { name: /Bảng của giáo viên/ }).click();
  await page.locator('.sroom[data-view="board"]').waitFor();
  const boardId = await page.locator('[data-pane="board"] [data-part="class-board"]').getAttribute('data-board');
  await page.evaluate(() => {
    // Made within a switch (from its message to its commit): page thumbnails drawn on idle
    // make scratch canvases of their own meanwhile, and are no part of a switch.
    const made = (window.__made = { canvas: 0, video: 0, added: 0, costs: [], at: [] });
    const create = Document.prototype.createElement;
    window.__create = create;
    Document.prototype.createElement = function (tag, ...rest) {
      const k = String(tag).toLowerCase();
      if (k === 'canvas' || k === 'video') made.at.push([k, performance.now()]);
      return create.call(this, tag, ...rest);
    };
    window.__added = new MutationObserver((list) => {
      for (const m of list)
        for (const node of m.addedNodes) if (node instanceof Element) made.added += node.matches('canvas, video') + node.querySelectorAll('canvas, video').length;
    });
    window.__added.observe(document.body, { childList: true, subtree: true });
  });
  for (let i = 0; i < STAGE_SWITCHES; i++) {
    const to = i % 2 === 0 ? 'stage' : 'boards';
    // Armed before the school is asked: the switch is seen in the commit that makes it, before paint.
    await page.evaluate((to) => {
      const root = document.querySelector('.sroom');
      const mo = new MutationObserver(() => {
        if (root.dataset.roomScreen !== to) return;
        mo.disconnect();
        void root.getBoundingClientRect();
        void document.querySelector(to === 'stage' ? '[data-screen="S25"]' : '[data-pane="board"] .board')?.getBoundingClientRect();
        const made = window.__made;
        made.costs.push(performance.now() - window.__messageAt);
        for (const [k, at] of made.at) if (at >= window.__messageAt) made[k]++;
        made.at = [];
      });
      mo.observe(root, { attributes: true, attributeFilter: ['data-room-screen'] });
    }, to);
    await app.control(`boards/${boardId}/visible`, { visible: to === 'boards' });
    await page.waitForFunction((n) => window.__made.costs.length === n, i + 1, { timeout: 20_000 }).catch(async (e) => {
      const r = await page.evaluate(() => ({ ...document.querySelector('.sroom').dataset, pages: document.querySelector('main.room')?.dataset }));
      throw new Error(`switch ${i + 1} to ${to} did not come: ${JSON.stringify(r)}`, { cause: e });
    });
  }
  const stage = await page.evaluate(() => {
    window.__added.disconnect();
    Document.prototype.createElement = window.__create;
    const { costs, at, ...made } = window.__made;
    costs.sort((a, b) => a - b);
    return { median: costs[Math.floor(costs.length / 2)], max: costs.at(-1), made };
  });
  console.log(
    `room stage and board switch (the teacher hides and shows the board): ${STAGE_SWITCHES} switches, median ${stage.median.toFixed(2)} ms, max ${stage.max.toFixed(2)} ms from the message; canvases made ${stage.made.canvas}, videos made ${stage.made.video}, canvases or videos added to the page ${stage.made.added}`,
  );
  if (stage.median > FRAME_MS) faults.push(`stage and board switch: median ${stage.median.toFixed(2)} ms is over one frame (${FRAME_MS} ms)`);
  if (stage.made.canvas || stage.made.video || stage.made.added) faults.push('a stage and board switch built a canvas or a video tile');
  if (faults.length) {
    console.error(faults.join('\n'));
    process.exitCode = 1;
  }
} finally {
  for (const fn of cleanups.reverse()) await fn();
  await browser.close();
  await app.close();
}
