// A tab switch in the room screen, in Debian's Chromium against the test
// school server with the fake media room: the main-thread cost of a switch
// between the teacher's board and the student's work (the click's handlers,
// the render and the layout of the new tab), its median held to one frame
// (16 ms), and what the switches build: no canvas and no video element may
// be made by a switch (both boards and the teacher's tile stay as they are).
//
//   node tests/bench/room-tabs.mjs [switches]
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { REPO } from '../browser/lib/lab-server.mjs';
import { startAppServer } from '../browser/lib/app-server.mjs';
import { intoLobby, launchStudentBrowser, SESSION, signedIn } from '../browser/lib/student.mjs';

const SWITCHES = Number(process.argv[2] ?? 40);
const FRAME_MS = 16;

const seed = JSON.parse(readFileSync(join(REPO, 'test-server/fixtures/demo-school.json'), 'utf8'));
for (const s of seed.schools) s.mediaUrl = '/__test/media';

const cleanups = [];
const t = { after: (fn) => cleanups.push(fn) };
const app = await startAppServer({ fakeRoom: true });
const browser = await launchStudentBrowser();
try {
  await app.control('reset', { seed });
  const { page } = await signedIn(browser, app, t);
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
  if (faults.length) {
    console.error(faults.join('\n'));
    process.exitCode = 1;
  }
} finally {
  for (const fn of cleanups.reverse()) await fn();
  await browser.close();
  await app.close();
}
