// The class's code arrives as a part of its own, in Debian's Chromium against
// the test school server: signing in loads none of it, the home screen
// fetches it (and the board core) once it has painted, under the client's
// kind of page policy, the way into class then fetches nothing more; a part that does not arrive shows the network
// error with "Thử lại" (from home and on a reload straight into class), and
// "Thử lại" brings the class once the network is back.
//   node --test tests/browser/class-part.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { routeStrictPolicy } from './lib/lab-server.mjs';
import { goTo, signedIn, studentSuite, SUBJECT, until } from './lib/student.mjs';

let app;
let browser;
studentSuite((s) => ({ app, browser } = s));

const NETWORK_ERROR = 'Chưa kết nối được — kiểm tra mạng rồi bấm Thử lại.';
const CHECK_PATH = `/lop/${SUBJECT}/kiem-tra`;

// The class part's own script, as the build's manifest names it.
function classScript() {
  const manifest = JSON.parse(readFileSync(join(app.dir, '.vite/manifest.json'), 'utf8'));
  const part = manifest['src/screens/class-part.ts'];
  assert.ok(part, 'the manifest names the class part');
  return `/${part.file}`;
}

// Page clock times of the home bar's first appearance and of every fetch,
// and the policy's refusals, recorded from the first script on (the page is
// never reloaded in between).
const WATCH = () => {
  const log = (window.__parts = { home: null, violations: [] });
  document.addEventListener('securitypolicyviolation', (e) => log.violations.push(`${e.violatedDirective} ${e.blockedURI}`));
  new MutationObserver(() => {
    if (log.home === null && document.querySelector('[data-component="AppBar"]')) log.home = performance.now();
  }).observe(document, { subtree: true, childList: true });
};
const fetched = (page) =>
  page.evaluate(() => ({
    home: window.__parts.home,
    violations: window.__parts.violations,
    resources: performance.getEntriesByType('resource').map((e) => ({ path: new URL(e.name).pathname, start: e.startTime })),
  }));

describe('the class part in Chromium', () => {
  it('is fetched once home has painted, with the board core, and the way into class fetches it no more', async (t) => {
    const script = classScript();
    const prepare = async (ctx) => {
      await routeStrictPolicy(ctx, app.url);
      await ctx.addInitScript(WATCH);
    };
    const { page, errors } = await signedIn(browser, app, t, { prepare });
    const seen = await until(
      () => fetched(page),
      (f) => f.resources.some((r) => r.path === script) && f.resources.some((r) => r.path.endsWith('.wasm')),
    );
    const part = seen.resources.filter((r) => r.path === script);
    assert.equal(part.length, 1);
    assert.ok(seen.home !== null && part[0].start > seen.home, 'fetched only after the home screen showed');
    const core = seen.resources.find((r) => /\/board_core-[^/]*\.wasm$/.test(r.path));
    assert.ok(core && core.start >= part[0].start, 'the board core loads with the class part');

    await goTo(page, CHECK_PATH);
    await page.getByRole('heading', { name: 'Kiểm tra thiết bị' }).waitFor();
    const after = await fetched(page);
    assert.equal(after.resources.filter((r) => r.path === script).length, 1);
    assert.deepEqual(after.violations, []);
    assert.deepEqual(errors, []);
  });

  // Refuses the class part's script while `on`; counts the refusals.
  const block = { on: true, refused: 0, script: '' };
  const blocking = (ctx) =>
    ctx.route('**/assets/**', (route) => {
      if (!block.on || new URL(route.request().url()).pathname !== block.script) return route.continue();
      block.refused += 1;
      return route.abort('internetdisconnected');
    });

  const ways = [
    {
      name: 'from home',
      open: async (t) => {
        const { page, errors } = await signedIn(browser, app, t, { prepare: blocking });
        // The warm-up met the failure first, silently.
        await until(() => block.refused, (n) => n >= 1);
        await page.locator('[data-component="AppBar"]').waitFor();
        assert.equal(await page.getByText(NETWORK_ERROR).count(), 0);
        await goTo(page, CHECK_PATH);
        return { page, errors };
      },
    },
    {
      name: 'on a reload straight into class',
      open: async (t) => {
        const { page, errors } = await signedIn(browser, app, t, { prepare: blocking });
        await page.goto(`${app.url}${CHECK_PATH}`);
        return { page, errors };
      },
    },
  ];
  for (const way of ways) {
    it(`that does not arrive shows the network error with Thử lại ${way.name}, and Thử lại brings the class`, async (t) => {
      Object.assign(block, { on: true, refused: 0, script: classScript() });
      const { page, errors } = await way.open(t);
      await page.getByText(NETWORK_ERROR).waitFor();
      const retry = page.getByRole('button', { name: 'Thử lại' });
      assert.equal(await retry.count(), 1);
      block.on = false;
      await retry.click();
      await page.getByRole('heading', { name: 'Kiểm tra thiết bị' }).waitFor();
      assert.equal(await page.getByText(NETWORK_ERROR).count(), 0);
      assert.deepEqual(errors, []);
    });
  }
});
