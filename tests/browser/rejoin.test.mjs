// A media leave in the class in Debian's Chromium, over the in-page fake room
// scripted by the test school server: a dropped connection asks for a new
// token and is back in the class on a new room; a deleted room ends on the
// ended page; a duplicate identity ends on the switched page; a lesson the
// teacher ends shows the ended page with the day's stars.
//   node --test tests/browser/rejoin.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { demoSchoolSeed, inClass as enter, SESSION, studentSuite, until } from './lib/student.mjs';

// The demo school with its media server on the test school's fake-room socket.
const seed = demoSchoolSeed();

let app;
let browser;
studentSuite((s) => ({ app, browser } = s), { fakeRoom: true, reset: { seed } });

const rooms = () => app.control('media/rooms');
const joins = async () => (await app.control('graphql/log')).filter((e) => e.operationName === 'ClassroomJoinSession').length;

const inClass = (t) => enter(browser, app, t);

const drop = (token, reason) => app.control('media/send', { token, cmd: { op: 'disconnect', reason } });

describe('leaving the media room in Chromium', () => {
  it('a dropped connection asks again and is back in the class on a new token', async (t) => {
    const { page, errors, token } = await inClass(t);
    const asked = await joins();
    await drop(token, 'SIGNAL_CLOSE');
    // One ask, jittered 1.5 to 4.5 s after the leave; the new room connects with its new token.
    const [next] = await until(rooms, (r) => r.length === 1 && r[0] !== token, 12_000);
    assert.notEqual(next, token);
    await page.locator('[data-media="connected"]').waitFor({ state: 'attached', timeout: 10_000 });
    assert.equal(await page.locator('main[data-placeholder]').getAttribute('data-session'), SESSION);
    assert.equal(await page.locator('main[data-screen="notice"]').count(), 0, 'no notice on the way');
    assert.equal((await joins()) - asked, 1, 'one rejoin ask');
    const views = (await app.control('graphql/log')).filter((e) => e.operationName === 'StudentReportClassView');
    assert.ok(views.length >= 2, `the view reported on entry and again after the rejoin (${views.length})`);
    assert.deepEqual(errors, []);
  });

  it('a lesson ended by the teacher in class shows the ended page with the stars', async (t) => {
    const { page, errors } = await inClass(t);
    await app.control(`room/${SESSION}/stars`, { accountId: 'u-an', reason: 'SPOKE_WELL' });
    await app.control(`room/${SESSION}/end`, { reason: 'TEACHER' });
    const ended = page.locator('main[data-screen="notice"][data-notice="ended"]');
    await ended.getByText('Hôm nay bạn nhận 1 sao').waitFor({ timeout: 12_000 });
    assert.equal(await page.locator('[data-media]').count(), 0, 'the media room is gone');
    assert.deepEqual(errors, []);
  });

  it('when no ask gets back in for 60 s, the lost page holds the class board', async (t) => {
    const { page, errors, token } = await inClass(t);
    // Every ask fails from here on: the asks go on until the window closes.
    await app.control('room/join-script', { steps: Array.from({ length: 80 }, () => 'error') });
    await drop(token, 'SIGNAL_CLOSE');
    const lost = page.locator('main[data-screen="notice"][data-notice="lost"]');
    await lost.waitFor({ timeout: 80_000 });
    // The class board stays on the page with the sync that was open in class.
    const held = lost.locator('[data-part="held-board"]');
    await held.locator('.bst-screen').waitFor({ timeout: 10_000 });
    assert.equal(await held.getAttribute('data-board'), 'brd-lop-toan-12');
    assert.deepEqual(errors, []);
  });

  it('a lesson that ends while the lost page holds the board turns it into the ended page and stops asking', async (t) => {
    const { page, errors, token } = await inClass(t);
    await app.control('room/join-script', { steps: Array.from({ length: 80 }, () => 'error') });
    await drop(token, 'SIGNAL_CLOSE');
    const held = page.locator('main[data-screen="notice"][data-notice="lost"] [data-part="held-board"]');
    await held.locator('.bst-screen').waitFor({ timeout: 80_000 });
    // The page asks on its own while it is shown.
    const onLost = await joins();
    await until(joins, (n) => n > onLost, 10_000);
    // The lesson's end closes the board's sockets: the held board hears of it without help.
    await app.control(`room/${SESSION}/end`, { reason: 'TEACHER' });
    await page.locator('main[data-screen="notice"][data-notice="ended"]').waitFor({ timeout: 15_000 });
    const onEnded = await joins();
    // Longer than the slowest retry (4.5 s): no ask follows the end.
    await new Promise((r) => setTimeout(r, 6_000));
    assert.equal(await joins(), onEnded, 'no ask after the lesson ended');
    assert.deepEqual(errors, []);
  });

  for (const [reason, notice] of [
    ['ROOM_DELETED', 'ended'],
    ['DUPLICATE_IDENTITY', 'switched'],
  ]) {
    it(`a leave for ${reason} shows the ${notice} page without asking again`, async (t) => {
      const { page, errors, token } = await inClass(t);
      const asked = await joins();
      // The page's answer may not come back: the notice takes the room's socket with it.
      await drop(token, reason).catch(() => null);
      await page.locator(`main[data-screen="notice"][data-notice="${notice}"]`).waitFor({ timeout: 10_000 });
      assert.equal(await joins(), asked, 'no rejoin ask');
      assert.equal(await page.locator('main[data-placeholder]').count(), 0);
      assert.deepEqual(errors, []);
    });
  }
});
