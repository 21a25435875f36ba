// Media tabs on the class stage in Debian's Chromium against the test school
// server: a student coming in while the class watches a video is put on the
// class position at once, and their join band names that position; where the machine blocks autoplay the player asks
// for a tap; an audio file that fails to load is rebuilt after 5, 10, 20 and
// 30 s (the page's clock moved by the test), reading its address again; a
// lesson web page loads, and one pointing at the application's own origin
// is refused before any frame is made.
//   node --test tests/browser/class-stage-media.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { demoSchoolSeed, inClass, SESSION, studentSuite, until } from './lib/student.mjs';

const seed = demoSchoolSeed();

const BOARD = 'brd-lop-toan-12';
const TAB = 'brd-tai-lieu-1';
/** The page's other origin: the same server by another name, allowed as a test school's page origin. */
const otherOrigin = (url) => url.replace('127.0.0.1', 'localhost');

let app;
let browser;
studentSuite((s) => ({ app, browser } = s), {
  fakeRoom: true,
  reset: { seed },
  appEnv: (url) => ({ VITE_YT_API_URL: `${url}/__test/stand-ins/video-api.js`, VITE_MEDIA_PAGE_ORIGINS: otherOrigin(url) }),
});

const act = (what, body) => app.control(`room/${SESSION}/${what}`, body);
const tabReads = async () => (await app.control('graphql/log')).filter((e) => e.operationName === 'StudentBoardTabs').length;
const onStage = async (page) => {
  const cls = page.locator(`[data-part="class-board"][data-board="${BOARD}"]`);
  await cls.locator('.bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
  await act('view', { source: TAB });
  const player = page.locator(`[data-part="media-stage"][data-board="${TAB}"]`);
  await player.waitFor({ timeout: 20_000 });
  return player;
};

describe('media tabs on the stage', () => {
  it('a student joining mid-video is put within a second of the class position in one check', async (t) => {
    await app.control(`materials/${TAB}`, { kind: 'YOUTUBE', sourceUrl: 'https://youtu.be/stand-in-01', fileName: 'Phép nhân', durationMs: 600_000 });
    const { atMs } = await act('playback', { tab: TAB, state: 'PLAYING', positionMs: 30_000 });
    const { page, errors } = await inClass(browser, app, t);
    const player = await onStage(page);
    await player.locator('iframe[data-stand-in-video="stand-in-01"]').waitFor({ state: 'attached' });
    await player.and(page.locator('[data-playing]')).waitFor({ timeout: 10_000 });
    const [localMs, now] = await page.evaluate(() => [window.YT.__players.at(-1).getCurrentTime() * 1000, Date.now()]);
    const classMs = 30_000 + (now - atMs);
    t.diagnostic(`class ${Math.round(classMs)} ms, student ${Math.round(localMs)} ms`);
    assert.ok(Math.abs(localMs - classMs) <= 1_000, `${localMs} vs ${classMs}`);
    // The student cannot press inside the video without leave to write on the class board.
    await app.control(`boards/${BOARD}/permission`, { writers: [], writersAuto: false });
    await until(() => player.locator('.media-frame').getAttribute('data-inert'), (v) => v === '');
    assert.deepEqual(errors, []);
  });

  it('the join band of a student coming in while the class watches names the class position', async (t) => {
    await app.control(`materials/${TAB}`, { kind: 'YOUTUBE', sourceUrl: 'https://youtu.be/stand-in-01', fileName: 'Phép nhân', durationMs: 600_000 });
    await act('view', { source: TAB });
    const { atMs } = await act('playback', { tab: TAB, state: 'PLAYING', positionMs: 95_000 });
    // The cue comes with the class's activities: held back until the stage shows the video, so that a slow
    // machine's stage is not still without its source when the band asks (it asks for 1.5 s, then says less).
    const hold = await app.control('fault', { kind: 'gql-hold', operation: 'ClassroomSessionActivities' });
    const { page, errors } = await inClass(browser, app, t);
    await page.locator(`[data-part="media-stage"][data-board="${TAB}"]`).waitFor({ timeout: 20_000 });
    await fetch(`${app.url}/__test/fault/${hold.id}`, { method: 'DELETE' });
    const band = page.locator('[data-part="join-band"]');
    await band.waitFor({ timeout: 20_000 });
    const text = await band.textContent();
    const sinceS = (Date.now() - atMs) / 1000;
    const m = /^Đã vào đúng chỗ giáo viên đang phát \((\d+):(\d\d)\)$/.exec(text);
    assert.ok(m, text);
    // Fixed when the band came, at most its 4 s before this read: between the command's position and the class's now.
    const posS = Number(m[1]) * 60 + Number(m[2]);
    assert.ok(posS >= 95 && posS <= 95 + sinceS + 1, `${text} at ${sinceS.toFixed(1)} s after the command`);
    assert.deepEqual(errors, []);
  });

  it('where the machine blocks autoplay, “Phát cùng lớp” shows, and its click plays with the class', async (t) => {
    await app.control('stand-ins/audio', { id: 'bai-hat', seconds: 300 });
    await app.control(`materials/${TAB}`, { kind: 'AUDIO', assetId: 'bai-hat', fileName: 'bai-hat.wav', durationMs: 300_000 });
    const { page, errors } = await inClass(browser, app, t, {
      // The machine's policy, made strict and certain: no playback without a gesture in progress
      // (Chromium's own lets an element play that loaded during an earlier gesture).
      prepare: (ctx) =>
        ctx.addInitScript(() => {
          const play = HTMLMediaElement.prototype.play;
          HTMLMediaElement.prototype.play = function () {
            if (!navigator.userActivation.isActive) return Promise.reject(new DOMException('play() needs a gesture', 'NotAllowedError'));
            return play.call(this);
          };
        }),
    });
    // Every step of the way in was a gesture: the class plays once this page no longer has one (no Playwright call).
    const cdp = await page.context().newCDPSession(page);
    const read = async (expression) => (await cdp.send('Runtime.evaluate', { expression, returnByValue: true })).result.value;
    const player = await onStage(page);
    await until(() => read('navigator.userActivation.isActive'), (a) => a === false, 15_000);
    await act('playback', { tab: TAB, state: 'PLAYING', positionMs: 20_000 });
    // Playwright's own waits run their scripts as gestures: until the player has asked and been
    // refused, the page is read only over the bare protocol.
    const tapText = `document.querySelector('[data-part="media-stage"][data-board="${TAB}"] [data-part="media-tap"]')?.textContent ?? ''`;
    await until(() => read(tapText), (text) => text.includes('Máy chưa cho tự phát âm thanh'), 30_000);
    // The click goes in over the protocol too: a locator's checks before it would already be
    // the gesture that lets the player's next step start on its own.
    const spot = await read(`(() => {
      const b = [...document.querySelectorAll('[data-part="media-stage"][data-board="${TAB}"] [data-part="media-tap"] button')].find((x) => x.textContent === 'Phát cùng lớp');
      if (!b) return null;
      b.scrollIntoView({ block: 'center' });
      const r = b.getBoundingClientRect();
      return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
    })()`);
    assert.ok(spot, 'the tap notice has its button');
    for (const type of ['mousePressed', 'mouseReleased']) await cdp.send('Input.dispatchMouseEvent', { type, x: spot.x, y: spot.y, button: 'left', clickCount: 1 });
    const tap = player.locator('[data-part="media-tap"]');
    await player.and(page.locator('[data-playing]')).waitFor();
    await tap.waitFor({ state: 'detached' });
    const at = await player.locator('audio').evaluate((a) => a.currentTime);
    assert.ok(at >= 20, `played from ${at} s`);
    assert.deepEqual(errors, []);
  });

  it('an audio file that fails to load is rebuilt after 5, 10, 20 and 30 s, each time with the tabs read again', async (t) => {
    // The file is not in the store yet: its signed address answers 404.
    await app.control(`materials/${TAB}`, { kind: 'AUDIO', assetId: 'bai-nghe', fileName: 'bai-nghe.wav', durationMs: 60_000 });
    await act('playback', { tab: TAB, state: 'PLAYING', positionMs: 0 });
    const { page, errors } = await inClass(browser, app, t, {
      prepare: async (ctx) => {
        // The page's timers run on a clock the test moves; the player's breakdowns and
        // rebuilds are noted on that clock as they happen.
        await ctx.clock.install();
        await ctx.addInitScript(() => {
          window.__mediaLog = [];
          new MutationObserver((list) => {
            for (const m of list) {
              const el = m.target;
              if (el.getAttribute('data-part') !== 'media-stage') continue;
              window.__mediaLog.push({ what: m.attributeName, on: el.hasAttribute(m.attributeName), attempt: el.getAttribute('data-attempt'), at: performance.now() });
            }
          }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-broken', 'data-attempt'] });
        });
      },
    });
    const player = await onStage(page);
    await player.locator('[data-part="media-error"]').getByText('Chưa phát được âm thanh — đang thử lại').waitFor({ timeout: 10_000 });
    const gaps = [5_000, 10_000, 20_000, 30_000];
    for (const [i, gap] of gaps.entries()) {
      await player.and(page.locator('[data-broken]')).waitFor();
      const reads = await tabReads();
      await page.clock.runFor(gap + 100);
      await until(() => player.getAttribute('data-attempt'), (v) => v === String(i + 1));
      assert.ok((await tabReads()) > reads, 'the tabs are read again for a fresh address');
    }
    // On the page's clock: from each breakdown to the rebuild that followed it (the wait, then
    // the tab read for a fresh address, which runs on the network's time).
    const log = await page.evaluate(() => window.__mediaLog);
    const measured = gaps.map((_, i) => {
      const broke = log.find((e) => e.what === 'data-broken' && e.on && e.attempt === String(i));
      const rebuilt = log.find((e) => e.what === 'data-attempt' && e.attempt === String(i + 1));
      return Math.round(rebuilt.at - broke.at);
    });
    t.diagnostic(`rebuilt after ${measured.join(', ')} ms`);
    for (const [i, gap] of gaps.entries()) assert.ok(measured[i] >= gap && measured[i] < gap + 5_000, `rebuild ${i + 1} after ${measured[i]} ms, not ${gap}`);
    // The file arrives: the next rebuild plays it.
    await app.control('stand-ins/audio', { id: 'bai-nghe', seconds: 60 });
    await player.and(page.locator('[data-broken]')).waitFor();
    await page.clock.runFor(30_100);
    await player.and(page.locator('[data-ready]')).waitFor({ timeout: 10_000 });
    await player.locator('[data-part="media-error"]').waitFor({ state: 'detached' });
    assert.deepEqual(errors, []);
  });

  it('a lesson web page loads in its frame, "Về trang đầu" brings it back, and one on our own origin is refused', async (t) => {
    const page1 = `${otherOrigin(app.url)}/__test/stand-ins/page.html`;
    await app.control(`materials/${TAB}`, { kind: 'WEB', sourceUrl: page1, fileName: 'Trang bài học' });
    const { page, errors } = await inClass(browser, app, t);
    const player = await onStage(page);
    const frame = page.frameLocator('[data-part="media-web"]');
    await frame.locator('[data-stand-in-page="Trang bài học"]').waitFor({ timeout: 10_000 });
    assert.equal(await player.locator('iframe').getAttribute('sandbox'), 'allow-scripts allow-same-origin allow-forms allow-presentation');

    // The student follows a link on the page (allowed to act inside it while writing on the class board).
    await act('stage', { accountId: 'u-an' });
    await until(() => player.locator('.media-frame').getAttribute('data-inert'), (v) => v === null);
    await frame.locator('a').click();
    await player.locator('[data-part="media-page-back"]').click({ timeout: 10_000 });
    await frame.locator('[data-stand-in-page="Trang bài học"]').waitFor({ timeout: 10_000 });

    // The same page on the application's own origin never gets a frame.
    await app.control(`materials/${TAB}`, { sourceUrl: `${app.url}/__test/stand-ins/page.html`, status: 'CONVERTING' });
    await app.control(`materials/${TAB}`, { status: 'READY' });
    await player.locator('[data-part="media-page-failed"]').getByText('Trang này chưa mở được trên máy này').waitFor({ timeout: 10_000 });
    assert.equal(await player.locator('iframe').count(), 0);
    assert.deepEqual(errors, []);
  });
});
