// The entry page in Debian's Chromium against the test school server's
// browser mode, under the client's strict page policy: the cover assembles,
// the application mounts under it, the cover leaves for the sign-in route;
// a resume mark skips the assembly; a broken bundle gets the fallback.
//   node --test tests/browser/boot.test.mjs
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { chromium } from 'playwright-core';
import { CHROMIUM_PATH } from './lib/lab.mjs';
import { routeStrictPolicy } from './lib/lab-server.mjs';
import { startAppServer } from './lib/app-server.mjs';
import { newContext } from './lib/context.mjs';

let app;
let browser;

before(async () => {
  if (!existsSync(CHROMIUM_PATH)) throw new Error(`no Chromium at ${CHROMIUM_PATH}: install Debian's chromium or set CHROMIUM_PATH`);
  app = await startAppServer();
  browser = await chromium.launch({ executablePath: CHROMIUM_PATH, headless: true, chromiumSandbox: process.getuid?.() !== 0 });
});
after(async () => {
  await browser?.close();
  await app?.close();
});

// Records the cover's life from the first script on: when data-leaving was
// set and when the cover left the page (page clock), policy violations, and
// the logo's animations from the first frame they have all started in (read
// from inside the page: a look from the test can come after the cover left).
const WATCH = () => {
  const log = (window.__boot = { leaving: null, removed: null, violations: [], logo: null });
  const readLogo = (svg, frames) => {
    const list = svg.getAnimations({ subtree: true });
    if ((list.length === 0 || list.some((a) => a.startTime === null)) && frames > 0) {
      requestAnimationFrame(() => readLogo(svg, frames - 1));
      return;
    }
    log.logo = list.map((a) => {
      const end = a.effect.getComputedTiming().endTime;
      return { start: a.startTime, end: Number.isFinite(end) ? a.startTime + end : null, state: a.playState, name: a.animationName };
    });
  };
  document.addEventListener('securitypolicyviolation', (e) => log.violations.push(`${e.violatedDirective} ${e.blockedURI}`));
  let logoSeen = false;
  new MutationObserver(() => {
    const cover = document.getElementById('boot-cover');
    const svg = cover?.querySelector('svg');
    if (svg && !logoSeen) {
      logoSeen = true;
      requestAnimationFrame(() => readLogo(svg, 120));
    }
    if (cover && cover.hasAttribute('data-leaving') && log.leaving === null) log.leaving = performance.now();
    if (!cover && document.getElementById('app') && log.removed === null) log.removed = performance.now();
  }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['data-leaving'] });
};

// A fresh context whose HTML answers carry the client's kind of policy with
// the nonce the server wrote into the page.
async function open(t, { reducedMotion = 'no-preference' } = {}) {
  const context = await newContext(browser, { viewport: { width: 1280, height: 800 }, reducedMotion });
  t.after(() => context.close());
  await routeStrictPolicy(context, app.url);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('console', (m) => m.type() === 'error' && problems.push(`console: ${m.text()}`));
  page.problems = problems;
  await page.addInitScript(WATCH);
  return page;
}

// The logo's animations as the boot cover reads them (page clock).
const logoTimings = (page) =>
  page.evaluate(() => {
    const svg = document.querySelector('#boot-cover svg');
    if (!svg) return null;
    return svg.getAnimations({ subtree: true }).map((a) => {
      const end = a.effect.getComputedTiming().endTime;
      return { start: a.startTime, end: Number.isFinite(end) ? a.startTime + end : null, state: a.playState, name: a.animationName };
    });
  });

async function signInShown(page) {
  try {
    await page.waitForFunction(
      () => location.pathname === '/dang-nhap' && !document.getElementById('boot-cover') && !!document.querySelector('#app > *'),
      null,
      { timeout: 15_000 },
    );
  } catch (e) {
    const state = await page.evaluate(() => ({ at: location.href, cover: !!document.getElementById('boot-cover'), app: document.getElementById('app')?.innerHTML.slice(0, 300) }));
    throw new Error(`${e.message}\npage: ${JSON.stringify(state)}\nproblems: ${page.problems.join('\n')}`);
  }
}

// One after another: the broken bundle is a switch of the one server.
describe('the entry page in Chromium', () => {
  it('cold start: the cover assembles in about a second, then leaves for the sign-in route', async (t) => {
    await app.control('bundle', { broken: null });
    const page = await open(t);
    await page.goto(`${app.url}/`, { waitUntil: 'commit' });
    await page.waitForFunction(() => window.__boot?.logo !== null);
    const timings = await page.evaluate(() => window.__boot.logo);
    const finite = timings.filter((a) => a.end !== null);
    assert.ok(finite.length >= 4, `entry animations: ${JSON.stringify(timings)}`);
    assert.ok(timings.some((a) => a.end === null), 'the endless breathing loop');
    const assembled = Math.max(...finite.map((a) => a.end));
    const startedAt = Math.min(...finite.map((a) => a.start ?? Infinity));
    assert.ok(assembled - startedAt > 900 && assembled - startedAt < 1_100, `entry phase ${assembled - startedAt} ms`);

    await signInShown(page);
    const log = await page.evaluate(() => window.__boot);
    assert.ok(log.leaving !== null && log.leaving >= assembled - 1, `left at ${log.leaving}, assembled at ${assembled}`);
    // The exit phase runs, and the cover goes within its cap.
    assert.ok(log.removed - log.leaving >= 300 && log.removed - log.leaving <= 2_050 + 200, `exit took ${log.removed - log.leaving} ms`);
    assert.deepEqual(log.violations, []);
    assert.deepEqual(page.problems, []);
    assert.equal(await page.locator('#boot-fallback').isHidden(), true);
  });

  it('a fresh resume mark stands the logo assembled at once and leaves the address clean', async (t) => {
    await app.control('bundle', { broken: null });
    const page = await open(t);
    // The bundle waits until the logo has been looked at, so the cover is still up.
    let letGo;
    const held = new Promise((ok) => (letGo = ok));
    await page.route('**/assets/*.js', async (route) => {
      await held;
      await route.continue();
    });
    await page.goto(`${app.url}/dang-nhap?x=1&boot-resume=${Date.now()}#top`, { waitUntil: 'commit' });
    await page.waitForFunction(() => !location.search.includes('boot-resume') && !!document.querySelector('#boot-cover svg'));
    const timings = await logoTimings(page);
    const finite = timings.filter((a) => a.end !== null);
    assert.ok(finite.length >= 4, JSON.stringify(timings));
    for (const a of finite) assert.equal(a.state, 'finished', JSON.stringify(a));
    assert.ok(timings.some((a) => a.end === null && a.state === 'running'), 'the logo still breathes');
    assert.match(page.url(), /\/dang-nhap\?x=1#top$/);
    letGo();
    await signInShown(page);
    assert.deepEqual(page.problems, []);
  });

  for (const mode of ['load', 'run']) {
    it(`with a bundle that fails to ${mode}: the fallback after 15 s, and its button reloads`, async (t) => {
      const page = await open(t);
      // Paused: a slow page load must not count toward the 15 s.
      const start = Date.parse('2026-03-10T05:00:00Z');
      await page.clock.install({ time: start });
      await page.clock.pauseAt(start + 1_000);
      await app.control('bundle', { broken: mode });
      t.after(() => app.control('bundle', { broken: null }));
      await page.goto(`${app.url}/lop/42`);
      await page.clock.runFor(14_000);
      assert.equal(await page.locator('#boot-fallback').isHidden(), true);
      assert.equal(await page.locator('#boot-cover').count(), 1);
      await page.clock.runFor(1_000);
      const fallback = page.locator('#boot-fallback');
      assert.equal(await fallback.isVisible(), true);
      assert.equal(await page.locator('#boot-cover').count(), 0);
      assert.equal((await fallback.locator('p').textContent()).trim(), 'Chưa mở được lớp học — kiểm tra mạng rồi bấm Thử lại.');
      await Promise.all([page.waitForEvent('load'), fallback.getByRole('button', { name: 'Thử lại' }).click()]);
      assert.equal(await page.locator('#boot-cover').count(), 1);
      assert.deepEqual(await page.evaluate(() => window.__boot.violations), []);
    });
  }
});
