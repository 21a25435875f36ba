// The design holds in Debian's Chromium against the test school server: the
// class page is the window (board, tool column and way out in view at each
// common window size), and every screen a student meets has styled class
// names, existing icons, no text out of its box, no controls on top of each
// other, and every control reached by Tab with the one focus ring.
//   node --test tests/browser/design.test.mjs
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { startAppServer } from './lib/app-server.mjs';
import { newContext } from './lib/context.mjs';
import { closeLab, openLab } from './lib/lab.mjs';
import { controlOverlaps, missingIcons, tabWalk, textOverflows, unstyledClasses } from './lib/layout-checks.mjs';
import { JOURNEYS } from './lib/screens.mjs';
import { SESSION, intoLobby, launchStudentBrowser, signIn, signedIn } from './lib/student.mjs';

// One server and browser for the file; each test resets the school itself
// (the window sizes share one class, which a reset would end).
let app;
let browser;
before(async () => {
  app = await startAppServer();
  browser = await launchStudentBrowser();
});
after(async () => {
  await browser?.close();
  await app?.close();
  await closeLab();
});

/** Two frames: the layout after a resize has been done and painted. */
const settled = (page) => page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok))));

const WINDOWS = [
  [1024, 640],
  [1024, 700],
  [1280, 743],
  [1366, 768],
  [1920, 1050],
];

describe('the class page is the window', () => {
  let page;
  let ctx;
  before(async () => {
    await app.control('reset', {});
    ({ page } = await signedIn(browser, app, { after: (fn) => (ctx = fn) }));
    await intoLobby(page, app);
    const [entry] = (await app.control(`room/${SESSION}/lobby`)).filter((e) => e.accountId === 'u-an');
    await app.control(`room/${SESSION}/admit`, { entry_id: entry.id });
    await page.locator('main[data-placeholder] .bst-screen[data-sync-status="online"] .bst-rail').waitFor({ timeout: 15_000 });
  });
  after(() => ctx?.());

  for (const [width, height] of WINDOWS) {
    it(`${width} × ${height}: the board, its whole tool column, the export and the way out lie in the window`, async () => {
      await page.setViewportSize({ width, height });
      await settled(page);
      const seen = await page.evaluate(() => {
        const box = (sel) => {
          const el = document.querySelector(sel);
          if (!el) return null;
          const r = el.getBoundingClientRect();
          return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
        };
        const rail = document.querySelector('main.room .bst-rail');
        const leave = [...document.querySelectorAll('main.room button')].find((b) => b.textContent.trim() === 'Rời lớp');
        leave?.setAttribute('data-probe', 'leave');
        return {
          board: box('main.room .board'),
          rail: box('main.room .bst-rail'),
          railCut: rail ? rail.scrollHeight - rail.clientHeight : null,
          tools: [...document.querySelectorAll('main.room .bst-rail .bst-tool')].map((b) => b.getBoundingClientRect().bottom),
          exportPng: box('main.room [data-part="export-png"]'),
          leave: box('[data-probe="leave"]'),
          page: { width: document.scrollingElement.scrollWidth, height: document.scrollingElement.scrollHeight },
          window: { width: innerWidth, height: innerHeight },
        };
      });
      const inside = (what, r) => {
        assert.ok(r, `${what} is on the page`);
        assert.ok(r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height, `${what} at ${JSON.stringify(r)} lies outside ${width} × ${height}`);
      };
      inside('the class board', seen.board);
      inside('the tool column', seen.rail);
      inside('"Xuất PNG"', seen.exportPng);
      inside('"Rời lớp"', seen.leave);
      assert.equal(seen.railCut, 0, 'the tool column shows every tool without scrolling');
      assert.ok(seen.tools.length >= 8 && seen.tools.every((b) => b <= seen.rail.bottom), 'every tool lies inside the column');
      assert.ok(Math.abs(seen.board.width / seen.board.height - 16 / 9) < 0.01, `the board keeps 16:9 (${seen.board.width} × ${seen.board.height})`);
      assert.deepEqual(seen.page, seen.window, 'the page does not scroll');
    });
  }
});

// The extremes of the windows the layout holds in.
const SCREEN_WINDOWS = [
  [1024, 640],
  [1920, 1080],
];

describe('every screen in Chromium', () => {
  for (const [width, height] of SCREEN_WINDOWS) {
    for (const journey of JOURNEYS) {
      it(`${journey.name}, ${width} × ${height}: styled, with its icons, nothing out of its box or overlapping, every control reached by Tab with the ring`, async (t) => {
        await app.control('reset', {});
        const ctx = await newContext(browser, { viewport: { width, height }, permissions: ['microphone', 'camera'] });
        t.after(() => ctx.close());
        const first = await ctx.newPage();
        const errors = [];
        ctx.on('weberror', (e) => errors.push(e.error().message));
        const faults = [];
        const stops = [];
        const stop = async (name, root, { keys = true, page: tab } = {}) => {
          stops.push(name);
          const page = tab ?? first;
          await settled(page);
          const found = {
            'classes without rules': await unstyledClasses(page, root),
            'icons not in the sprite': await missingIcons(page),
            'text out of its box': await textOverflows(page, root),
            'controls on top of each other': await controlOverlaps(page, root),
          };
          if (keys) {
            const walk = await tabWalk(page, root);
            found['controls Tab does not reach'] = walk.unreached;
            found['focus without the ring'] = walk.ringless;
          }
          for (const [what, list] of Object.entries(found)) if (list.length) faults.push(`${name}: ${what}: ${list.join('; ')}`);
        };
        await journey.walk({ page: first, app, stop });
        assert.ok(stops.length > 0);
        assert.deepEqual(faults, []);
        assert.deepEqual(errors, []);
      });
    }
  }
});

// The banner lies over whichever screen is open; the kit lab shows it in each
// of its states (the app shows it only inside the desktop shell).
describe('the update banner in Chromium', () => {
  for (const [width, height] of SCREEN_WINDOWS) {
    for (const state of ['available', 'downloading', 'error', 'forced']) {
      it(`${state}, ${width} × ${height}: styled, nothing out of its box or overlapping, every control reached by Tab with the ring`, async (t) => {
        const page = await openLab(t, 'update', { viewport: { width, height }, query: { state } });
        await page.locator('[data-update]').waitFor();
        await settled(page);
        const root = '[data-lab-section="update"]';
        const walk = await tabWalk(page, root);
        const found = {
          'classes without rules': await unstyledClasses(page, root),
          'icons not in the sprite': await missingIcons(page),
          'text out of its box': await textOverflows(page, root),
          'controls on top of each other': await controlOverlaps(page, root),
          'controls Tab does not reach': walk.unreached,
          'focus without the ring': walk.ringless,
        };
        assert.deepEqual(Object.entries(found).filter(([, list]) => list.length), []);
        assert.deepEqual(page.problems, []);
      });
    }
  }
});

describe('single faults', () => {
  it('the device limit lists each device with its name above its last use', async (t) => {
    await app.control('reset', {});
    const ctx = await newContext(browser, { viewport: { width: 1024, height: 700 } });
    t.after(() => ctx.close());
    const page = await ctx.newPage();
    await page.goto(`${app.url}/`);
    await signIn(page, 'chi.le', 'chi12345');
    await page.waitForURL('**/thiet-bi');
    const rows = await page.locator('label.app-device').evaluateAll((list) =>
      list.map((row) => {
        const label = row.querySelector('.app-device-label').getBoundingClientRect();
        const detail = row.querySelector('.app-device-detail').getBoundingClientRect();
        return { text: row.textContent, below: detail.top >= label.bottom - 1, left: Math.abs(detail.left - label.left) <= 1 };
      }),
    );
    assert.ok(rows.length >= 2);
    for (const r of rows) assert.ok(r.below && r.left, `“${r.text}”: the last use stands under the name`);
  });
});
