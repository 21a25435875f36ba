// The people on the stage in Chromium over the in-page fake media room: a
// class of thirty with cameras; the teacher on the big tile, then a
// classmate who speaks; classmates scrolled out of the camera column stop
// receiving video (counted at the SDK seam) and get it back when scrolled
// in; a spotlight put on and taken off, the big tile and the column head
// covering their places side by side and stacked; classmates closed while the school
// does not allow peer cameras; the weak network signal.
//   node --test tests/browser/class-people.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { demoSchoolSeed, intoLobby, SESSION, signedIn, studentSuite, until } from './lib/student.mjs';

const seed = demoSchoolSeed();

let app;
let browser;
studentSuite((s) => ({ app, browser } = s), { fakeRoom: true, reset: { seed } });

const CLASS = Array.from({ length: 30 }, (_, i) => ({ identity: `c-${String(i + 1).padStart(2, '0')}`, name: `Trần Văn Bạn ${String(i + 1).padStart(2, '0')}` }));
const send = async (token, cmd) => (await app.control('media/send', { token, cmd }))[0];
const act = (what, body) => app.control(`room/${SESSION}/${what}`, body);
const session = (fields) => act('session', { fields, parts: ['session'] });

/** On the stage (the board closed) with classmates' cameras chosen, the teacher and thirty classmates in the media room. */
async function fullClass(t) {
  await act('class-board', { open: false });
  const { page, errors } = await signedIn(browser, app, t, { prepare: (ctx) => ctx.addInitScript(() => localStorage.setItem('moravine.peerCams.v2', '1')) });
  await intoLobby(page, app);
  const [entry] = (await app.control(`room/${SESSION}/lobby`)).filter((e) => e.accountId === 'u-an');
  await app.control(`room/${SESSION}/admit`, { entry_id: entry.id });
  await page.locator('[data-media="connected"]').waitFor({ state: 'attached', timeout: 15_000 });
  const [token] = await until(() => app.control('media/rooms'), (r) => r.length === 1);
  // The teacher as the school knows her; the classmates straight into the media room.
  await app.control('media/people', { token, op: 'join', accountId: 'u-gv-lan' });
  for (const c of CLASS) await send(token, { op: 'join', ...c, camera: true, mic: true });
  await page.locator('[data-part="camera-wall"] [data-part="class-tile"]').nth(CLASS.length).waitFor({ state: 'attached', timeout: 15_000 });
  return { page, errors, token };
}

/** Identities whose camera the room receives, per the SDK. */
async function receiving(token) {
  const { cams } = await send(token, { op: 'state' });
  return Object.entries(cams)
    .filter(([, on]) => on)
    .map(([id]) => id)
    .sort();
}

const bigId = (page) => page.evaluate(() => document.querySelector('[data-place="big"] [data-id]')?.getAttribute('data-id') ?? null);

/** Tiles laid over a place that do not cover its box exactly: `[place, tile rect, box rect]`. */
const offPlace = (page) =>
  page.evaluate(() => {
    const boxOf = { big: () => document.querySelector('.room-pstage-big'), head: () => document.querySelector('.room-pcol-head > .room-pcol-spot') };
    const rect = (el) => {
      const r = el.getBoundingClientRect();
      return [r.x, r.y, r.width, r.height].map(Math.round);
    };
    return Object.entries(boxOf)
      .map(([place, box]) => [place, document.querySelector(`[data-place="${place}"]`), box()])
      .map(([place, host, box]) => [place, host ? rect(host) : null, box ? rect(box) : null])
      .filter(([, a, b]) => JSON.stringify(a) !== JSON.stringify(b));
  });

describe('the people on the stage', () => {
  it('thirty classmates: the teacher then a speaker on the big tile; only the column in view receives video', async (t) => {
    await session({ spotlight: null, peerCamsAllowed: true });
    const { page, errors, token } = await fullClass(t);
    await page.waitForFunction(() => document.querySelector('[data-place="big"] [data-part="teacher-tile"] video')?.videoWidth > 0, null, { timeout: 15_000 });
    assert.equal(await page.locator('[data-place="big"] [data-part="teacher-tile"] figcaption .truncate').textContent(), 'Cô Nguyễn Thị Lan');

    // Tiles out of the wall's view get no video; those in view do.
    const inView = async () =>
      page.evaluate(() => {
        const wall = document.querySelector('[data-part="camera-wall"]').getBoundingClientRect();
        return [...document.querySelectorAll('[data-part="camera-wall"] [data-place="wall"] [data-id]')]
          .filter((el) => {
            const r = el.getBoundingClientRect();
            return r.bottom > wall.top && r.top < wall.bottom;
          })
          .map((el) => el.getAttribute('data-id'))
          .filter((id) => id.startsWith('c-'))
          .sort();
      });
    const want = async () => ['u-gv-lan', ...(await inView())].sort();
    const first = await until(() => receiving(token), async (got) => JSON.stringify(got) === JSON.stringify(await want()));
    assert.ok(first.length < CLASS.length / 2, `only the tiles in view: ${first}`);

    // One wheel step moves the wall exactly one tile; the newly seen tile gets video, the one gone loses it.
    const wall = page.locator('[data-part="camera-wall"]');
    await wall.hover();
    const before = await inView();
    await page.mouse.wheel(0, 120);
    await page.waitForFunction(() => {
      const w = document.querySelector('[data-part="camera-wall"]');
      const tile = w.querySelector('[data-place="wall"] [data-id]').getBoundingClientRect().height;
      const gap = parseFloat(getComputedStyle(w).rowGap) || 0;
      return Math.abs(w.scrollTop - (tile + gap)) < 1;
    });
    const after = await inView();
    assert.notDeepEqual(after, before);
    await until(() => receiving(token), async (got) => JSON.stringify(got) === JSON.stringify(await want()));

    // Back to the top: the first tiles receive again.
    await page.evaluate(() => document.querySelector('[data-part="camera-wall"]').scrollTo({ top: 0 }));
    await until(() => receiving(token), (got) => JSON.stringify(got) === JSON.stringify(first));

    // A classmate talks long enough to take the stage; the teacher moves to the column, no tile element rebuilt.
    await page.evaluate(() => (window.__tiles = new Map([...document.querySelectorAll('[data-part="speaker-stage"] figure[data-id]')].map((e) => [e.dataset.id, e]))));
    await send(token, { op: 'speakers', identities: ['c-30'] });
    await page.waitForFunction(() => document.querySelector('[data-part="speaker-stage"]')?.getAttribute('data-speaker') === 'c-30', null, { timeout: 15_000 });
    assert.equal(await bigId(page), 'c-30');
    assert.equal(await page.locator('[data-place="big"] figcaption .truncate').textContent(), 'Trần Văn Bạn 30');
    const rebuilt = await page.evaluate(() => [...document.querySelectorAll('[data-part="speaker-stage"] figure[data-id]')].filter((e) => window.__tiles.get(e.dataset.id) !== e).map((e) => e.dataset.id));
    assert.deepEqual(rebuilt, []);
    await until(() => receiving(token), (got) => got.includes('c-30') && got.includes('u-gv-lan'));
    assert.deepEqual(errors, []);
  });

  it('a spotlight takes the big tile and gives it back; closed classmates when the school locks peer cameras; the weak signal', async (t) => {
    await session({ spotlight: null, peerCamsAllowed: true });
    const { page, errors, token } = await fullClass(t);
    await page.waitForFunction(() => document.querySelector('[data-place="big"] [data-id]')?.getAttribute('data-id') === 'u-gv-lan');

    await session({ spotlight: { accountId: 'c-20', fullName: 'Trần Văn Bạn 20', since: new Date().toISOString(), frame: null } });
    await page.waitForFunction(() => document.querySelector('[data-place="big"] [data-id]')?.getAttribute('data-id') === 'c-20', null, { timeout: 15_000 });
    assert.equal(await page.locator('[data-place="head"] [data-id]').getAttribute('data-id'), 'u-gv-lan');
    // The big tile and the head cover their places' boxes, side by side and stacked.
    const drawn = page.viewportSize();
    for (const size of [{ width: 1366, height: 768 }, { width: 768, height: 1024 }, drawn]) {
      await page.setViewportSize(size);
      await until(() => offPlace(page), (off) => off.length === 0).catch(async (e) => assert.fail(`${JSON.stringify(size)}: ${JSON.stringify(await offPlace(page))} (${e.message})`));
    }
    await until(() => receiving(token), (got) => got.includes('c-20') && got.includes('u-gv-lan'));
    await session({ spotlight: null });
    await page.waitForFunction(() => document.querySelector('[data-place="big"] [data-id]')?.getAttribute('data-id') === 'u-gv-lan', null, { timeout: 15_000 });
    assert.equal(await page.locator('[data-place="head"] [data-id]').count(), 0);

    // The school locks classmates' cameras: the wall keeps only the student; no classmate's video is received.
    await session({ peerCamsAllowed: false });
    await page.waitForFunction(() => [...document.querySelectorAll('[data-part="camera-wall"] [data-place="wall"] [data-id]')].map((e) => e.getAttribute('data-id')).join() === 'u-an', null, { timeout: 15_000 });
    await until(() => receiving(token), (got) => JSON.stringify(got) === '["u-gv-lan"]');
    await session({ peerCamsAllowed: true });
    await page.locator('[data-part="camera-wall"] [data-id="c-01"]').waitFor({ state: 'attached', timeout: 15_000 });

    await send(token, { op: 'quality', identity: '', quality: 'poor' });
    await page.locator('[data-screen="S25"] [data-part="net-signal"][data-level="1"]').waitFor({ timeout: 15_000 });
    assert.deepEqual(errors, []);
  });

  it('beside the board: the side strip with the teacher and the own stars; a spotlight frame larger than the area floats shrunk inside it, clear of the strip', async (t) => {
    await session({ spotlight: null, peerCamsAllowed: true });
    await act('class-board', { open: true });
    const { page, errors } = await signedIn(browser, app, t);
    await intoLobby(page, app);
    const [entry] = (await app.control(`room/${SESSION}/lobby`)).filter((e) => e.accountId === 'u-an');
    await app.control(`room/${SESSION}/admit`, { entry_id: entry.id });
    await page.locator('[data-media="connected"]').waitFor({ state: 'attached', timeout: 15_000 });
    const [token] = await until(() => app.control('media/rooms'), (r) => r.length === 1);
    await app.control('media/people', { token, op: 'join', accountId: 'u-gv-lan' });
    await page.locator('.sroom[data-room-screen="boards"] [data-part="side-strip"] [data-id="u-gv-lan"]').waitFor({ timeout: 15_000 });
    for (let i = 0; i < 2; i++) await act('stars', { accountId: 'u-an', reason: 'SPOKE_WELL', visibility: 'ALL' });
    const stars = page.locator('[data-part="side-strip"] [data-id="u-an"] [data-part="tile-stars"][aria-label="2 sao"]');
    await stars.waitFor({ timeout: 15_000 });
    assert.equal(await stars.getAttribute('aria-label'), '2 sao');
    assert.equal(await stars.textContent(), '★★');

    await session({ spotlight: { accountId: 'u-an', fullName: 'Nguyễn An', since: new Date().toISOString(), frame: { x: -2000, y: -2000, w: 12000 } } });
    await page.locator('[data-part="spot-float"] [data-id="u-an"]').waitFor({ timeout: 15_000 });
    const geo = await page.evaluate(() => {
      const r = (el) => el.getBoundingClientRect().toJSON();
      return { float: r(document.querySelector('[data-part="spot-float"]')), panes: r(document.querySelector('.sroom .room-boards .room-panes')), strip: r(document.querySelector('[data-part="side-strip"]')) };
    });
    const { float: f, panes: b, strip: s } = geo;
    assert.ok(f.width > 0 && f.left >= b.left - 0.5 && f.top >= b.top - 0.5 && f.bottom <= b.bottom + 0.5, `inside the panes: ${JSON.stringify(geo)}`);
    assert.ok(f.right <= s.left - 8 + 0.5, `clear of the strip by its gap: ${JSON.stringify(geo)}`);
    assert.ok(Math.abs(f.width / f.height - 16 / 9) < 0.02, '16:9');
    assert.match(await page.locator('[data-part="spot-float"]').textContent(), /Bạn đang ở giữa lớp/);
    await session({ spotlight: null });
    await page.locator('[data-part="spot-float"]').waitFor({ state: 'detached', timeout: 15_000 });
    assert.deepEqual(errors, []);
  });
});
