// Screen sharing in Chromium over the in-page fake media room, with
// Chromium's own fake display capture: the student shares (only the
// teachers may receive the screen until it is staged, checked at the SDK
// seam), the teacher stages it and stops it, a reconnect during a share
// keeps classmates off the screen, and a classmate's staged share is
// watched on the big tile, and on a shown class board under the screen
// board's ink.
//   node --test tests/browser/class-share.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { demoSchoolSeed, inClass, SESSION, studentSuite, until } from './lib/student.mjs';

const seed = demoSchoolSeed();

let app;
let browser;
studentSuite((s) => ({ app, browser } = s), { fakeRoom: true, reset: { seed }, browserArgs: ['--auto-select-desktop-capture-source=Entire screen'] });

const send = async (token, cmd) => (await app.control('media/send', { token, cmd }))[0];
const act = (what, body) => app.control(`room/${SESSION}/${what}`, body);
const calls = (token) => send(token, { op: 'calls' });
const screenSid = async (token) => (await send(token, { op: 'state' })).local.find((p) => p.source === 'screen_share')?.sid ?? null;
const plans = (log) => log.filter((c) => c.name === 'setTrackSubscriptionPermissions');
const listOf = (call, identity) => call.args[1].find((p) => p.participantIdentity === identity);

/** In class with the teacher and a classmate in the media room, sharing allowed. */
async function ready(t) {
  const { page, errors, token } = await inClass(browser, app, t);
  await app.control('media/people', { token, op: 'join', accountId: 'u-gv-lan' });
  await send(token, { op: 'join', identity: 'u-chi', name: 'Lê Minh Chi', camera: true });
  await act('share-allow', { allowed: true });
  return { page, errors, token };
}

/** Presses share and waits for the share to be live. */
async function share(page) {
  await page.locator('[data-part="share-button"]:visible').click();
  await page.locator('[data-part="share-bar"][data-phase="live"]').waitFor({ timeout: 15_000 });
}

/** Every plan since the screen went out keeps it off the classmate's list. */
/** Bình joins the media room, starts a share through the school server and publishes the screen. */
async function binhShares(token) {
  await app.control('media/people', { token, op: 'join', accountId: 'u-binh' });
  const res = await fetch(`${app.url}/edu/graphql`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Requested-With': 'moravine', Authorization: 'Bearer seed.binh', 'X-Moravine-Device': 'dev-binh' },
    body: JSON.stringify({ query: `mutation { startScreenShare(sessionId: "${SESSION}") { id } }` }),
  });
  assert.deepEqual((await res.json()).errors, undefined);
  await send(token, { op: 'publish', identity: 'u-binh', source: 'screen' });
}

async function assertScreenKeptFromClassmates(token, sid) {
  const log = await calls(token);
  const publish = log.findIndex((c) => c.name === 'publishTrack');
  const before = plans(log.slice(0, publish)).at(-1);
  assert.ok(before, 'a plan before the screen went out');
  assert.equal(before.args[0], false);
  assert.equal(listOf(before, 'u-gv-lan').allowAll, true);
  for (const p of plans(log.slice(publish))) {
    assert.equal(p.args[0], false, 'no plan lets everyone in');
    assert.ok(!listOf(p, 'u-chi').allowedTrackSids.includes(sid), 'the classmate never gets the screen');
  }
  return log;
}

describe('screen sharing', () => {
  it('shares with only the teachers until staged, with the layers of the table; staged, then stopped by the teacher', async (t) => {
    const { page, errors, token } = await ready(t);
    await share(page);
    assert.equal(await page.locator('[data-part="share-bar"] .share-bar-text').textContent(), 'Bạn đang chia sẻ màn hình · Giáo viên sẽ chiếu cho cả lớp khi sẵn sàng');
    const sid = await until(() => screenSid(token), (s) => s !== null);
    const log = await assertScreenKeptFromClassmates(token, sid);
    const [, options] = log.find((c) => c.name === 'publishTrack').args;
    assert.equal(options.source, 'screen_share');
    assert.equal(options.simulcast, true);
    assert.equal(options.degradationPreference, 'maintain-resolution');
    assert.equal(options.name, undefined, 'a student share carries no track name');
    assert.deepEqual(options.screenShareEncoding, { maxBitrate: 2_000_000, maxFramerate: 15 });
    assert.deepEqual(
      options.screenShareSimulcastLayers.map((l) => [l.width, l.height, l.encoding.maxBitrate, l.encoding.maxFramerate]),
      [
        [640, 360, 300_000, 5],
        [1280, 720, 1_000_000, 10],
      ],
    );

    // Staged: everyone may receive it, and the bar says so.
    await act('share-stage', { on: true });
    await page.locator('[data-part="share-bar"][data-staged]').waitFor({ timeout: 15_000 });
    assert.equal(await page.locator('[data-part="share-bar"] .share-bar-text').textContent(), 'Cả lớp đang thấy màn của bạn');
    await until(() => calls(token), (l) => plans(l).at(-1).args[0] === true);

    // The teacher stops it: the capture ends, the student is told.
    await act('share-stop', {});
    await page.locator('[data-part="room-toast"]', { hasText: 'Giáo viên đã dừng màn chia sẻ của bạn' }).waitFor({ timeout: 15_000 });
    await page.locator('[data-part="share-bar"]').waitFor({ state: 'detached' });
    assert.equal(await until(() => screenSid(token), (s) => s === null), null);
    assert.deepEqual(errors, []);
  });

  it('a reconnect during a share applies the plan again without the screen for classmates', async (t) => {
    const { page, token } = await ready(t);
    await share(page);
    const sid = await until(() => screenSid(token), (s) => s !== null);
    const before = plans(await calls(token)).length;
    await send(token, { op: 'reconnecting' });
    await send(token, { op: 'reconnected' });
    await send(token, { op: 'join', identity: 'u-dung', name: 'Phạm Dũng', camera: true });
    const log = await until(() => calls(token), (l) => plans(l).length >= before + 2);
    await assertScreenKeptFromClassmates(token, sid);
    assert.ok(!listOf(plans(log).at(-1), 'u-dung').allowedTrackSids.includes(sid));
  });

  it('a classmate’s staged share is watched on the big tile', async (t) => {
    const { page, token } = await ready(t);
    await binhShares(token);
    // Not staged yet: the student's button is locked with the reason.
    const button = page.locator('[data-part="share-button"][data-state="locked"]:visible');
    await button.waitFor({ timeout: 15_000 });
    assert.equal(await button.getAttribute('aria-label'), 'Chia sẻ màn hình — Bạn Trần Thị Bình đang chia sẻ — đợi bạn xong nhé');
    await act('share-stage', { on: true });
    await page.waitForFunction(() => document.querySelector('[data-part="share-tile"] video')?.videoWidth > 0, null, { timeout: 15_000 });
  });

  it('a staged share on the shown class board plays under the screen board’s ink', async (t) => {
    const { page, token } = await ready(t);
    await page.locator('.sroom[data-view="board"] [data-part="class-board"] .bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
    await binhShares(token);
    await act('share-stage', { on: true });
    // The screen board in full frame, the share's picture playing inside the frame's underlay.
    const sub = page.locator('[data-part="stage-source"][data-state="open"]:not([data-stage-win])');
    await sub.locator('.board .board__underlay video').waitFor({ state: 'attached', timeout: 20_000 });
    await page.waitForFunction(() => document.querySelector('[data-part="stage-source"] .board__underlay video')?.videoWidth > 0, null, { timeout: 15_000 });
    const layers = await sub.evaluate((el) => {
      const frame = el.querySelector('.board');
      // The frame's layers stand in the box that clips them to its rounded inside.
      const box = frame.querySelector(':scope > .board__clip');
      const video = box.querySelector('.board__underlay video');
      const r = video.getBoundingClientRect();
      const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      const order = [...box.children].map((c) => c.className.split(' ')[0]);
      const positioned = [...box.children].every((c) => getComputedStyle(c).position === 'absolute' && getComputedStyle(c).zIndex === 'auto');
      return { share: frame.classList.contains('board--share'), under: order.indexOf('board__underlay') < order.indexOf('board__figure'), positioned, hitAbove: frame.contains(hit) && !hit.closest('.board__underlay'), order };
    });
    // The ink's transparent page is painted after the picture (the same stacking, later in the frame) and the board's own layers take the pointer.
    assert.deepEqual({ share: layers.share, under: layers.under, positioned: layers.positioned, hitAbove: layers.hitAbove }, { share: true, under: true, positioned: true, hitAbove: true }, JSON.stringify(layers));
  });
});
