// The boot of the student client in the Linux window: the cover from the
// first paint, the first route behind it, and the load-failure fallback of a
// client whose packed scripts throw (a test-only build beside the client).
//   bash scripts/with-xvfb.sh node --test tests/e2e/app/boot.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { dirname, join } from 'node:path';
import { CLIENT_PATH, startClient, waitFor } from '../lib/shell.mjs';
import { startSchool } from '../lib/school.mjs';
import { unlockedKeyring } from '../lib/keyring.mjs';

const BROKEN_CLIENT = process.env.MORAVINE_BROKEN_CLIENT || join(dirname(CLIENT_PATH), 'moravine-student-broken-bundle');

const PAGE_STATE = `
  const app = document.getElementById('app');
  const fallback = document.getElementById('boot-fallback');
  const cover = document.getElementById('boot-cover');
  const logo = cover && cover.querySelector('svg');
  return {
    // The page's style blocks passed the policy (their nonce matched) and
    // the logo's entry phase runs as animations the cover's timing reads.
    styled: !!cover && getComputedStyle(cover).position === 'fixed',
    entry: logo && logo.getAnimations ? logo.getAnimations({ subtree: true }).filter((a) => Number.isFinite(a.effect.getComputedTiming().endTime)).length : 0,
    // The window shows a blank page for a moment before the entry page
    // (about:blank, or in Chromium an empty data: page).
    ready: location.protocol === 'about:' || location.protocol === 'data:' ? 'loading' : document.readyState,
    path: location.pathname,
    cover: !!document.getElementById('boot-cover'),
    mounted: !!(app && app.firstElementChild),
    fallback: !!fallback && !fallback.hidden,
  };`;
const state = (client) => client.evaluate(PAGE_STATE);

describe('boot in the Linux window', () => {
  it('a cold start shows the cover, then the sign-in route once it has left', async (t) => {
    await unlockedKeyring();
    await startSchool(t);
    const client = await startClient(t);
    // The first look at a parsed page finds the cover still there.
    const first = await waitFor(async () => {
      const s = await state(client);
      return s.ready !== 'loading' ? s : null;
    }, { interval: 10, what: 'the entry page parsed' });
    assert.equal(first.cover, true, JSON.stringify(first));
    assert.equal(first.styled, true, JSON.stringify(first));
    assert.ok(first.entry >= 4, JSON.stringify(first));
    assert.equal(first.fallback, false);
    const done = await waitFor(async () => {
      const s = await state(client);
      return !s.cover && s.mounted && s.path === '/dang-nhap' ? s : null;
    }, { what: 'the sign-in route behind a cover that has left' });
    assert.equal(done.fallback, false);
    assert.equal(await client.evaluate('return document.title'), 'Moravine Student');
  });

  it('with a bundle that fails to run: the fallback after 15 s, and its button reloads', async (t) => {
    const started = Date.now();
    const client = await startClient(t, { client: BROKEN_CLIENT });
    await waitFor(async () => (await state(client)).ready === 'complete', { what: 'the entry page loaded' });
    const early = await state(client);
    assert.deepEqual([early.cover, early.mounted, early.fallback], [true, false, false], JSON.stringify(early));
    const shown = await waitFor(async () => {
      const s = await state(client);
      return s.fallback ? s : null;
    }, { timeout: 30_000, interval: 100, what: 'the load-failure fallback' });
    assert.ok(Date.now() - started >= 15_000, `fallback after ${Date.now() - started} ms`);
    assert.equal(shown.cover, false);
    assert.equal(
      await client.evaluate('return document.querySelector("#boot-fallback p").textContent'),
      'Chưa mở được lớp học — kiểm tra mạng rồi bấm Thử lại.',
    );
    // The button reloads: a fresh page has its cover again and no fallback.
    await client.evaluate('window.__beforeReload = true; document.querySelector("#boot-fallback button").click(); return true');
    const reloaded = await waitFor(async () => {
      const s = await client.evaluate(`return window.__beforeReload ? null : (() => { ${PAGE_STATE} })()`);
      return s && s.ready !== 'loading' ? s : null;
    }, { what: 'the page reloaded' });
    assert.deepEqual([reloaded.cover, reloaded.fallback], [true, false]);
  });
});
