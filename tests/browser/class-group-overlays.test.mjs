// The room's overlays inside the group room in Chromium against the test
// school server, over the in-page fake media room: the session's watermark
// lies over the group's stage, the class timer and a star's announcement show
// in the group frame, and the main room's other activity layers stay out; in
// the main room a quiz result at rest steps aside for the group invitation card.
//   node --test tests/browser/class-group-overlays.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { demoSchoolSeed, inClass, SESSION, studentSuite, until } from './lib/student.mjs';

let app;
let browser;
studentSuite((s) => ({ app, browser } = s), { fakeRoom: true, reset: { seed: demoSchoolSeed() } });

const act = (what, body) => app.control(`room/${SESSION}/${what}`, body);
const TEXT = 'Nguyễn An · an.nguyen';

describe('overlays in the group room', () => {
  it('the watermark over the group stage, the timer and the star announcement inside the group frame', async (t) => {
    await act('watermark', { watermark: { mode: 'NAME_USERNAME', text: TEXT } });
    const { page, errors } = await inClass(browser, app, t);
    await act('groups', { op: 'start', groups: [{ name: 'Nhóm Mây', members: ['u-an', 'u-binh'] }], entered: true, durationMinutes: 8 });
    const room = page.locator('[data-part="group-room"]');
    await room.waitFor({ timeout: 20_000 });

    const mark = room.locator('[data-part="group-stage"] > [data-component="Comp_Watermark"]');
    await mark.waitFor({ timeout: 15_000 });
    const look = await mark.evaluate((el) => {
      const a = el.getBoundingClientRect();
      const b = el.parentElement.getBoundingClientRect();
      return { copies: [...el.children].filter((c) => c.textContent === 'Nguyễn An · an.nguyen').length, over: [a.left, a.top, a.right, a.bottom].join() === [b.left, b.top, b.right, b.bottom].join() };
    });
    assert.deepEqual(look, { copies: 96, over: true });

    await act('timer', { durationS: 300, label: 'Làm bài 2' });
    await room.locator('[data-part="timer-face"]').waitFor({ timeout: 15_000 });
    await act('stars', { accountId: 'u-an', reason: 'SPOKE_WELL' });
    await room.locator('[data-part="star-ann"]', { hasText: 'tặng bạn 1 sao — Phát biểu hay' }).waitFor({ timeout: 15_000 });
    // One activities layer, the group frame's.
    assert.equal(await page.locator('[data-part="activities"]').count(), 1);
    assert.deepEqual(errors, []);
  });

  it('a quiz result at rest steps aside for the group invitation card', async (t) => {
    const { page, errors } = await inClass(browser, app, t);
    const quiz = (body) => app.control(`room/${SESSION}/quiz-run`, body);
    await quiz({ action: 'start', limitS: 600 });
    await page.locator('[data-part="quiz-layer"] [data-quiz-screen="answering"]').waitFor({ timeout: 20_000 });
    await page.locator('.qz-choice').first().click();
    await until(async () => (await quiz({ action: 'state' })).answered['u-an'] ?? 0, (n) => n === 1);
    // Ended, the answer is collected; the result opens from the toast and stays at rest.
    await quiz({ action: 'end' });
    await page.getByRole('button', { name: 'Xem kết quả' }).click({ timeout: 20_000 });
    await page.locator('[data-part="quiz-layer"] [data-quiz-screen="result"]').waitFor({ timeout: 20_000 });

    await act('groups', { op: 'start', groups: [{ name: 'Nhóm Mây', members: ['u-an', 'u-binh'] }], durationMinutes: 8 });
    await page.locator('[data-part="group-invite"]').waitFor({ timeout: 15_000 });
    assert.equal(await page.locator('[data-part="quiz-layer"]').count(), 0);
    assert.deepEqual(errors, []);
  });
});
