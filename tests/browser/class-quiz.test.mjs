// A whole in-class quiz in Chromium against the test school server, over the
// in-page fake media room: answered question by question, some answers given
// offline and sent once the network is back, handed in, the teacher's end
// with its toast and the result; then the correction deck while the teacher
// goes over it, in the teacher's board and, with the board closed, in the
// overlay. Keystrokes in the short answer are timed to the next paint.
//   node --test tests/browser/class-quiz.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { demoSchoolSeed, inClass, SESSION, studentSuite, until } from './lib/student.mjs';

const seed = demoSchoolSeed();

let app;
let browser;
studentSuite((s) => ({ app, browser } = s), { fakeRoom: true, reset: { seed } });

const quiz = (body) => app.control(`room/${SESSION}/quiz-run`, body);
const screen = (page, name) => page.locator(`[data-part="quiz-layer"] [data-quiz-screen="${name}"]`);
/** Answers of An the school holds. */
const saved = async () => (await quiz({ action: 'state' })).answered['u-an'] ?? 0;

/**
 * To question k: the next button ignores presses just after a move made from it (a double
 * tap moves once), so it is pressed until the question opens.
 */
async function nextTo(page, k) {
  const title = page.locator('.qz-title');
  await until(async () => {
    if ((await title.textContent()) !== `Câu ${k}/4`) await page.locator('[data-part="quiz-next"]').click({ timeout: 2_000 }).catch(() => {});
    return title.textContent();
  }, (s) => s === `Câu ${k}/4`);
}

/** Milliseconds from each key press in the short-answer field to the paint after its redraw. */
async function keyToPaint(page, keys) {
  await page.evaluate(() => {
    window.__paints = [];
    const field = document.querySelector('.qz-field');
    field.addEventListener('keydown', (e) => {
      const t0 = e.timeStamp;
      requestAnimationFrame(() => setTimeout(() => window.__paints.push(performance.now() - t0), 0));
    });
  });
  for (const k of keys) {
    const before = await page.evaluate(() => window.__paints.length);
    await page.keyboard.type(k);
    await page.waitForFunction((n) => window.__paints.length > n, before);
  }
  return page.evaluate(() => window.__paints);
}

describe('an in-class quiz in Chromium', () => {
  it('answers, keeps answers given offline, hands in, shows the result and follows the deck', async (t) => {
    const { page, errors } = await inClass(browser, app, t);
    await page.locator('.sroom[data-view="board"] [data-part="class-board"] .bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
    const { quizRunId } = await quiz({ action: 'start', limitS: 600 });
    await screen(page, 'answering').waitFor({ timeout: 20_000 });
    const title = page.locator('.qz-title');
    // The class is of the little ones: the short title and the minutes left.
    assert.equal(await page.locator('.sroom').getAttribute('data-age-band'), 'LITTLE');
    await until(() => title.textContent(), (s) => s === 'Câu 1/4');
    assert.equal(await page.locator('.qz-left > span').first().textContent(), 'Còn 10 phút');

    // Question 1, single choice: saved at once.
    await page.locator('.qz-choice').first().click();
    await until(saved, (n) => n === 1);
    await nextTo(page, 2);

    // The browser reports offline before the media notices, and the school is out of reach:
    // the chip shows, answers stay on the device.
    const down = await app.control('fault', { kind: 'gql-status', status: 503, operation: 'ClassroomSaveQuizAnswer' });
    await page.evaluate(() => window.dispatchEvent(new Event('offline')));
    await page.locator('.qz-offline').waitFor();
    await page.locator('.qz-choice').nth(0).click();
    await page.locator('.qz-choice').nth(2).click();
    await nextTo(page, 3);
    await page.locator('.qz-choice[data-tf="true"]').click();
    await nextTo(page, 4);
    assert.equal(await saved(), 1, 'nothing reached the school while offline');

    // Back online: the outbox goes out and the band says where to go on.
    await fetch(`${app.url}/__test/fault/${down.id}`, { method: 'DELETE' });
    await page.evaluate(() => window.dispatchEvent(new Event('online')));
    await page.locator('[data-part="quiz-resumed"]').waitFor();
    assert.equal(await page.locator('[data-part="quiz-resumed"]').textContent(), 'Đã nối lại — câu trả lời vẫn còn, làm tiếp câu 4');
    await until(saved, (n) => n === 3);
    await page.locator('.qz-offline').waitFor({ state: 'detached' });

    // Question 4, short answer, typed; each key is timed to its paint.
    await page.locator('.qz-field').focus();
    const paints = await keyToPaint(page, ['1', '/', '2']);
    t.diagnostic(`keystroke to paint (ms): ${paints.map((v) => v.toFixed(1)).join(', ')}`);
    // Pressed until it takes: a press just after the move to this question is ignored.
    await until(async () => {
      if (await screen(page, 'answering').count()) await page.locator('[data-part="quiz-submit"]').click({ timeout: 2_000 }).catch(() => {});
      return screen(page, 'sent').count();
    }, (n) => n === 1);
    assert.match(await page.locator('[data-part="quiz-wait-count"]').textContent(), /^1\/4 bạn đã nộp · còn 3 bạn/);

    // The teacher ends the quiz: the overlay closes, the toast offers the result.
    await quiz({ action: 'end' });
    const see = page.getByRole('button', { name: 'Xem kết quả' });
    await see.waitFor({ timeout: 20_000 });
    assert.equal(await page.locator('[data-part="quiz-layer"]').count(), 0);
    await see.click();
    await screen(page, 'result').waitFor();
    assert.equal(await page.locator('[data-part="quiz-score"]').textContent(), '4/4');
    assert.deepEqual(await page.locator('.qz-review > li').evaluateAll((els) => els.map((e) => e.dataset.mark)), ['right', 'right', 'right', 'right']);
    await page.getByRole('button', { name: 'Về lớp' }).click();
    await screen(page, 'result').waitFor({ state: 'detached' });

    // The teacher goes over it: the deck lies in the teacher's board.
    await quiz({ action: 'show' });
    const inBoard = page.locator('[data-part="class-board"] .board > [data-part="quiz-deck"]');
    await inBoard.waitFor({ timeout: 20_000 });
    assert.equal(await inBoard.locator('[data-part="deck-score"]').textContent(), 'Bạn: 4/4 câu đúng');
    // The class's timer docks on the deck's bar.
    await app.control(`room/${SESSION}/timer`, { durationS: 120 });
    const centre = (r) => r && [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];
    await until(
      async () => [centre(await page.locator('[data-part="timer-face"]').boundingBox()), centre(await inBoard.locator('.qd-head').boundingBox())],
      ([a, b]) => !!a && !!b && Math.abs(a[0] - b[0]) <= 1 && Math.abs(a[1] - b[1]) <= 1,
    );
    // The activities reads from here on, with the page each answer names: a
    // wait that times out says whether the read came and what it held.
    const reads = [];
    page.on('response', async (res) => {
      if (!(res.request().postData() ?? '').includes('ClassroomSessionActivities')) return;
      const body = await res.json().catch(() => null);
      reads.push(body?.data?.classSession?.activities?.quizRun?.aggFocus ?? 'none');
    });
    await quiz({ action: 'show', focus: 2 });
    await until(() => inBoard.locator('.qd-foot').textContent(), (s) => s === 'Câu 3/4').catch((e) => {
      throw new Error(`${e.message}; activities reads since the show: ${JSON.stringify(reads)}`);
    });
    assert.equal(await inBoard.locator('[data-part="deck-right-of"]').textContent(), 'đúng 1/1 bài đã nộp');
    assert.equal(await inBoard.locator('[data-verdict]').textContent(), 'Bạn làm đúng câu này');

    // Without the teacher's board, the deck fills the overlay.
    await app.control(`room/${SESSION}/class-board`, { open: false });
    const inOverlay = page.locator('.qz-layer--deck [data-part="quiz-deck"]');
    await inOverlay.waitFor({ timeout: 20_000 });
    assert.equal(await inBoard.count(), 0);
    await quiz({ action: 'show', show: false });
    await inOverlay.waitFor({ state: 'detached', timeout: 20_000 });
    assert.equal(quizRunId.startsWith('qr-'), true);
    assert.deepEqual(errors, []);
  });
});
