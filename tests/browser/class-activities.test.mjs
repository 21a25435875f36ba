// Quick activities and stars in Chromium against the test school server,
// over the in-page fake media room: the timer face floats inside the board
// and off a keep-clear button; a quick check answered with a key; the shared
// class chart following live counts without a read; the pick card with and
// without reduced motion, shuffling through the media room's classmates by
// name, and the "called" pill while it stands, giving way
// to the speaking pill; a star given, with its pill, list and announcement.
//   node --test tests/browser/class-activities.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { demoSchoolSeed, inClass, SESSION, studentSuite, until } from './lib/student.mjs';

const seed = demoSchoolSeed();

let app;
let browser;
studentSuite((s) => ({ app, browser } = s), { fakeRoom: true, reset: { seed } });

const act = (what, body) => app.control(`room/${SESSION}/${what}`, body);

/** In class with the teacher's board shown and synced. */
async function onBoard(t) {
  const c = await inClass(browser, app, t);
  await c.page.locator('.sroom[data-view="board"] [data-part="class-board"] .bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
  return c;
}

const rectOf = (page, sel) =>
  page.evaluate((s) => {
    const r = document.querySelector(s)?.getBoundingClientRect();
    return r ? { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height } : null;
  }, sel);

const boardRect = (page) =>
  page.evaluate(() => {
    const b = [...document.querySelectorAll('.board')].find((el) => el.getBoundingClientRect().width > 0);
    const r = b.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
  });

const inside = (a, b, m) => a.left >= b.left + m - 0.5 && a.top >= b.top + m - 0.5 && a.right <= b.right - m + 0.5 && a.bottom <= b.bottom - m + 0.5;
const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

describe('quick activities in Chromium', () => {
  it('the timer face sits inside the visible board and moves off a keep-clear button', async (t) => {
    const { page, errors } = await onBoard(t);
    await act('timer', { durationS: 300, label: 'Làm bài 2' });
    const face = page.locator('[data-part="timer-face"]');
    await face.waitFor();
    assert.equal(await face.getAttribute('aria-label'), 'Đếm giờ — Làm bài 2');
    // Toán 3A is a class of the youngest band: whole minutes, rounded up.
    assert.equal(await face.textContent(), 'Còn 5 phút');
    const board = await boardRect(page);
    const first = await until(() => rectOf(page, '[data-part="timer-face"]'), (r) => r && inside(r, board, 8));
    // The default place: top centre of the board.
    assert.ok(Math.abs((first.left + first.right) / 2 - (board.left + board.right) / 2) <= 1, JSON.stringify({ first, board }));

    // A button marked keep-clear right where the face is: the face moves just below it.
    await page.evaluate((r) => {
      const b = document.createElement('button');
      b.dataset.keepClear = '';
      b.textContent = 'Nộp bài';
      Object.assign(b.style, { position: 'fixed', left: `${r.left - 20}px`, top: `${r.top - 4}px`, width: `${r.width + 40}px`, height: '56px', zIndex: 1 });
      document.body.append(b);
    }, first);
    const button = await rectOf(page, '[data-keep-clear]');
    const moved = await until(() => rectOf(page, '[data-part="timer-face"]'), (r) => r && !overlaps(r, button));
    assert.ok(inside(moved, board, 8), JSON.stringify({ moved, board }));
    assert.ok(moved.top >= button.bottom && moved.top <= button.bottom + 9, JSON.stringify({ moved, button }));

    // The teacher stops it: gone at once, and the screen reader hears it.
    await act('timer', { action: 'stop' });
    await face.waitFor({ state: 'detached' });
    await page.locator('[data-part="timer-ann"]', { hasText: 'Giáo viên đã dừng đếm giờ' }).waitFor();
    assert.deepEqual(errors, []);
  });

  it('a quick check answered with a key collapses to the sent chip; the school has the answer', async (t) => {
    const { page, errors } = await onBoard(t);
    await act('quick-check', { kind: 'LETTER', optionCount: 4, question: 'Đáp án nào đúng?' });
    const card = page.locator('[data-part="qc-card"]');
    await card.locator('[data-part="qc-option"]').nth(3).waitFor();
    assert.equal(await card.locator('h2').textContent(), 'Đáp án nào đúng?');
    await page.keyboard.press('5');
    await page.keyboard.press('Control+3');
    assert.equal(await card.getAttribute('data-kind'), 'choose');
    await page.keyboard.press('3');
    await page.locator('[data-part="qc-card"][data-kind="chip"]').waitFor();
    assert.match(await card.textContent(), /Đã gửi.*C.*Đổi/);
    // A classmate answers too; the school counts An's C.
    const seen = await act('quick-check', { action: 'answer', accountId: 'u-binh', value: 1 });
    assert.deepEqual(seen.counts, [1, 0, 1, 0]);
    // Change reopens the card with the choice marked.
    await card.locator('[data-part="qc-change"]').click();
    await page.locator('[data-part="qc-card"][data-kind="choose"]').waitFor();
    assert.equal(await card.getByRole('button', { name: 'C' }).getAttribute('aria-pressed'), 'true');
    assert.deepEqual(errors, []);
  });

  it('the shared chart follows live counts without a read, and thanks the student when the check ends', async (t) => {
    const { page, errors } = await onBoard(t);
    await act('quick-check', { kind: 'EMOJI3', question: 'Các em hiểu bài chưa?', shared: true });
    await page.locator('[data-part="qc-card"][data-kind="choose"]').waitFor();
    await page.keyboard.press('1');
    const live = page.locator('[data-part="qc-card"][data-kind="live"]');
    await live.waitFor();
    const bar = (i) => live.locator('[data-part="qc-bar"]').nth(i);
    assert.equal(await bar(0).getAttribute('aria-label'), 'Hiểu rồi: 1 bạn (100%)');

    const reads = async () => (await app.control('graphql/counts')).ClassroomSessionActivities ?? 0;
    const before = await reads();
    await act('quick-check', { action: 'answer', accountId: 'u-binh', value: 2 });
    await act('quick-check', { action: 'answer', accountId: 'u-chi', value: 2 });
    await page.waitForFunction(() => document.querySelectorAll('[data-part="qc-bar"]')[1]?.getAttribute('aria-label') === 'Chưa chắc: 2 bạn (67%)');
    assert.equal(await reads(), before);
    assert.equal(await bar(0).getAttribute('data-mine'), '');

    await act('quick-check', { action: 'end' });
    const thanks = page.locator('[data-part="qc-card"][data-kind="shared"]');
    await thanks.waitFor();
    assert.equal(await thanks.locator('h2').textContent(), 'Cảm ơn bạn!');
    assert.equal(await thanks.locator('[data-part="qc-foot"]').textContent(), 'Cả lớp: đa số Chưa chắc · không hiện tên ai');
    await page.locator('[data-part="qc-ann"]', { hasText: 'Hỏi nhanh đã kết thúc' }).waitFor();
    assert.deepEqual(errors, []);
  });

  for (const reduced of [false, true]) {
    it(`the pick card ${reduced ? 'lands at once under reduced motion' : 'shuffles through the class, then lands'}`, async (t) => {
      const { page, errors } = await onBoard(t);
      if (reduced) await page.emulateMedia({ reducedMotion: 'reduce' });
      // A classmate known to the room, so there are two names to shuffle.
      await act('hands', { accountId: 'u-binh', up: true });
      await page.locator('[data-part="activities"][data-classmates="1"]').waitFor({ state: 'attached' });
      await page.evaluate(() => {
        window.__pickSeen = [];
        new MutationObserver(() => {
          const c = document.querySelector('[data-part="pick-card"]');
          if (c) window.__pickSeen.push(c.hasAttribute('data-landed') ? 'landed' : 'picking');
        }).observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
      });
      await act('pick', { accountId: 'u-an' });
      const card = page.locator('[data-part="pick-card"][data-landed]');
      await card.waitFor();
      // Toán 3A is a class of the youngest band.
      assert.equal(await card.textContent(), 'Giáo viên gọi bạn!Bạn trả lời nhé');
      const seen = await page.evaluate(() => window.__pickSeen);
      assert.equal(seen.includes('picking'), !reduced, JSON.stringify(seen));
      await page.locator('[data-part="called-pill"]').first().waitFor({ state: 'attached' });
      // Gone after its hold; the pill stays while the pick stands, and goes with its dismissal.
      await page.locator('[data-part="pick-card"]').waitFor({ state: 'detached' });
      await act('pick', { dismiss: true });
      await page.locator('[data-part="called-pill"]').first().waitFor({ state: 'detached' });
      assert.deepEqual(errors, []);
    });
  }

  it('the pick shuffles through the media room’s classmates under their names, staff left out, and lands on the picked one', async (t) => {
    const { page, errors } = await onBoard(t);
    const [token] = await until(() => app.control('media/rooms'), (r) => r.length === 1);
    for (const accountId of ['u-gv-lan', 'u-binh', 'u-chi']) await app.control('media/people', { token, op: 'join', accountId });
    await page.locator('[data-part="activities"][data-classmates="2"]').waitFor({ state: 'attached' });
    await page.evaluate(() => {
      window.__pickNames = new Set();
      new MutationObserver(() => {
        const c = document.querySelector('[data-part="pick-card"]:not([data-landed]) [data-part="pick-name"]');
        if (c) window.__pickNames.add(c.textContent);
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    await act('pick', { accountId: 'u-chi' });
    const card = page.locator('[data-part="pick-card"][data-landed]');
    await card.waitFor();
    assert.equal(await card.textContent(), 'Giáo viên gọiLê Minh Chi');
    const names = await page.evaluate(() => [...window.__pickNames].sort());
    assert.deepEqual(names, ['Lê Minh Chi', 'Nguyễn Văn An', 'Trần Thị Bình']);
    assert.deepEqual(errors, []);
  });

  it('the "called" pill gives way to the speaking pill while the called student’s turn is open', async (t) => {
    const { page, errors } = await onBoard(t);
    const called = page.locator('[data-part="called-pill"]');
    const speaking = page.locator('[data-part="speak-pill"]');
    await act('pick', { accountId: 'u-an' });
    await called.first().waitFor({ state: 'attached' });
    await act('speak-invite', { accountId: 'u-an' });
    await speaking.first().waitFor({ state: 'attached', timeout: 15_000 });
    assert.equal(await called.count(), 0);
    await act('speak-end', {});
    await speaking.first().waitFor({ state: 'detached' });
    await called.first().waitFor({ state: 'attached' });
    assert.deepEqual(errors, []);
  });

  it('a star given: the pill, the list and the announcement', async (t) => {
    const { page, errors } = await onBoard(t);
    await act('stars', { accountId: 'u-an', reason: 'SPOKE_WELL' });
    const pill = page.locator('[data-part="star-pill"]:visible');
    await pill.waitFor();
    assert.match(await pill.textContent(), /1/);
    await page.locator('[data-part="star-ann"]', { hasText: 'tặng bạn 1 sao — Phát biểu hay' }).waitFor();
    await pill.click();
    const list = page.locator('[data-part="star-list"]');
    await list.waitFor();
    assert.match(await list.textContent(), /Sao của bạn hôm nay.*Phát biểu hay.*\d\d:\d\d/);
    await page.keyboard.press('Escape');
    await list.waitFor({ state: 'detached' });
    assert.equal(await page.evaluate(() => document.activeElement?.dataset.part), 'star-pill');
    assert.deepEqual(errors, []);
  });
});
