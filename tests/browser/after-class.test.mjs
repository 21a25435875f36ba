// The blocked screens and the page after a class in Debian's Chromium against
// the test school server: the locked class opening up, a removed student let
// back in, and a lesson that ends with the student's stars and quiz score.
//   node --test tests/browser/after-class.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { intoLobby, SESSION, signedIn, SUBJECT, studentSuite } from './lib/student.mjs';

let app;
let browser;
studentSuite((s) => ({ app, browser } = s));

/** Signed in as An, waiting in the lobby of Toán 3A, with the lobby watching the class. */
async function inLobby(t) {
  const { page, errors } = await signedIn(browser, app, t);
  await intoLobby(page, app);
  return { page, errors };
}

describe('after and outside the class in Chromium', () => {
  it('an ended lesson shows the ended page with the day’s stars and the quiz score', async (t) => {
    const { page, errors } = await inLobby(t);
    await app.control(`room/${SESSION}/stars`, { accountId: 'u-an', reason: 'SPOKE_WELL' });
    await app.control(`room/${SESSION}/stars`, { accountId: 'u-an', reason: 'HELPED_PEER' });
    await app.control(`room/${SESSION}/quiz`, { title: 'Phép nhân', items: 4, submitted: { 'u-an': 3 } });
    await app.control(`room/${SESSION}/end`, { reason: 'TEACHER' });
    const ended = page.locator('main[data-screen="notice"][data-notice="ended"]');
    await ended.waitFor({ timeout: 20_000 });
    await ended.getByText('Hôm nay bạn nhận 2 sao').waitFor({ timeout: 8_000 });
    await ended.getByText('Phát biểu hay').waitFor();
    await ended.getByText('Quiz “Phép nhân”: bạn đúng 3/4 câu').waitFor();
    assert.equal(await ended.locator('[data-stars] svg').count(), 2);
    await ended.getByRole('button', { name: 'Về Lớp của tôi' }).click();
    await page.waitForURL((u) => u.pathname === '/');
    assert.deepEqual(errors, []);
  });

  it('a locked class: the title changes within the poll once unlocked, and asking puts the student back in the lobby', async (t) => {
    const { page, errors } = await inLobby(t);
    await app.control(`room/${SESSION}/lock`, { locked: true });
    const locked = page.locator('main[data-screen="blocked"][data-block="ROOM_LOCKED"]');
    await locked.waitFor({ timeout: 20_000 });
    await locked.getByRole('heading', { name: 'Lớp đang khoá' }).waitFor();
    assert.equal(await locked.getByRole('button', { name: 'Xin vào lớp' }).count(), 0, 'no ask while known locked');
    await app.control(`room/${SESSION}/lock`, { locked: false });
    await locked.getByRole('heading', { name: 'Giáo viên đã mở khoá lớp' }).waitFor({ timeout: 8_000 });
    await locked.getByRole('button', { name: 'Xin vào lớp' }).click();
    await page.locator('main[data-screen="lobby"]').waitFor({ timeout: 8_000 });
    assert.equal(await page.evaluate(() => location.pathname), `/lop/${SUBJECT}`);
    assert.deepEqual(errors, []);
  });

  it('a removed student waits, turns green once readmitted, and rejoins straight into the class', async (t) => {
    const { page, errors } = await inLobby(t);
    await app.control(`room/${SESSION}/remove`, { accountId: 'u-an' });
    const removed = page.locator('main[data-screen="blocked"][data-block="REMOVED"]');
    // Realtime notice, the blocked route, then its room-entry read: slow on a busy machine.
    await removed.getByText('Bạn có thể vào lại khi giáo viên cho phép.').waitFor({ timeout: 20_000 });
    // A signed-in student keeps the app bar on the removed screen.
    const bar = removed.locator('nav.np-bar');
    assert.deepEqual(await bar.getByRole('button').allTextContents(), ['Lớp của tôi', 'Bài đã lưu']);
    await app.control(`room/${SESSION}/readmit`, { accountId: 'u-an' });
    await removed.getByRole('heading', { name: 'Giáo viên đã cho bạn vào lại' }).waitFor({ timeout: 8_000 });
    await removed.getByRole('button', { name: 'Vào lại' }).click();
    await removed.waitFor({ state: 'detached', timeout: 8_000 });
    assert.equal(await page.evaluate(() => location.pathname), `/lop/${SUBJECT}`);
    const seats = await app.control('focus');
    assert.ok(seats.seats.some((s) => s.sessionId === SESSION && s.accountId === 'u-an'), 'seated again');
    assert.deepEqual(errors, []);
  });
});
