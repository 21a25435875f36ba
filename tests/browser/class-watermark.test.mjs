// The session's watermark over the stage in Debian's Chromium against the
// test school server, over the in-page fake media room: drawn over the whole
// stage from the start, under the toast, introduced once by its toast, gone
// when the school turns it off and back when it turns it on again.
//   node --test tests/browser/class-watermark.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { demoSchoolSeed, inClass, SESSION, studentSuite } from './lib/student.mjs';

const seed = demoSchoolSeed();

let app;
let browser;
studentSuite((s) => ({ app, browser } = s), { fakeRoom: true, reset: { seed } });

const act = (what, body) => app.control(`room/${SESSION}/${what}`, body);
const TEXT = 'Nguyễn An · an.nguyen';

describe('the watermark over the stage', () => {
  it('covers the stage under the toast, says why once, and goes and comes back with the school switch', async (t) => {
    await act('class-board', { open: false });
    await act('watermark', { watermark: { mode: 'NAME_USERNAME', text: TEXT } });
    const { page, errors } = await inClass(browser, app, t);
    const stage = page.locator('.sroom[data-room-screen="stage"] [data-screen="S25"]:not([data-hidden])');
    await stage.waitFor();
    const mark = stage.locator('.room-stage-body > [data-component="Comp_Watermark"]');
    await mark.waitFor({ timeout: 15_000 });

    const look = await mark.evaluate((el) => {
      const box = (e) => {
        const r = e.getBoundingClientRect();
        return [r.left, r.top, r.right, r.bottom].map(Math.round).join();
      };
      const toast = document.querySelector('.room-toast');
      return {
        copies: [...el.children].filter((c) => c.textContent === 'Nguyễn An · an.nguyen').length,
        hidden: el.getAttribute('aria-hidden'),
        pointer: getComputedStyle(el).pointerEvents,
        faint: Number(getComputedStyle(el).opacity),
        over: box(el) === box(el.parentElement),
        under: Number(getComputedStyle(el).zIndex) < Number(getComputedStyle(toast).zIndex),
      };
    });
    assert.deepEqual(look, { copies: 96, hidden: 'true', pointer: 'none', faint: 0.08, over: true, under: true });

    // After the welcome, the watermark says why it is there, once on this device.
    await page.locator('[data-part="room-toast"]', { hasText: 'Tên bạn hiện mờ trên màn để giữ bài học của lớp.' }).waitFor({ timeout: 15_000 });
    await page.waitForFunction(() => localStorage.getItem('moravine.edu.watermarkSeen.u-an') === '1');

    // Turned off (a text left behind draws nothing), then on again, then taken away.
    await act('watermark', { watermark: { mode: 'OFF', text: TEXT } });
    await mark.waitFor({ state: 'detached', timeout: 15_000 });
    await act('watermark', { watermark: { mode: 'USERNAME', text: 'an.nguyen' } });
    await stage.locator('[data-component="Comp_Watermark"]', { hasText: 'an.nguyen' }).first().waitFor({ timeout: 15_000 });
    await act('watermark', { watermark: null });
    await stage.locator('[data-component="Comp_Watermark"]').waitFor({ state: 'detached', timeout: 15_000 });
    assert.deepEqual(errors, []);
  });
});
