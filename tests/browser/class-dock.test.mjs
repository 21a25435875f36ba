// The room dock in Chromium against the test school server over the in-page
// fake media room: a grade-2 student's dock (words, no keys, no palette) and
// a grade-10 student's (icon-only media with key tips); the palette opened
// with Ctrl+K running a command; the shortcut sheet on "?"; the dock used
// with the keyboard alone (one tab stop, arrow keys; the own keys stopped
// in the open palette's search box, like every key there).
//   node --test tests/browser/class-dock.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { demoSchoolSeed, inClass, SESSION, studentSuite } from './lib/student.mjs';

const base = demoSchoolSeed();

/** The demo school with Toán 3A taught to the given grade. */
function seedOfGrade(grade) {
  const seed = structuredClone(base);
  for (const s of seed.subjects) if (s.id === 'sub-toan-3a') s.grade = grade;
  return seed;
}

let app;
let browser;
studentSuite((s) => ({ app, browser } = s), { fakeRoom: true, reset: { seed: base } });

const act = (what, body) => app.control(`room/${SESSION}/${what}`, body);
const dock = (page) => page.locator('[data-screen="S25"] [data-part="student-dock"]');

/** In class on the stage, taught to `grade`. */
async function onStage(t, grade) {
  await app.control('reset', { seed: seedOfGrade(grade) });
  await act('class-board', { open: false });
  const c = await inClass(browser, app, t);
  await c.page.locator('[data-screen="S25"]:not([data-hidden]) [data-part="student-dock"]').waitFor();
  return c;
}

describe('the room dock in Chromium', () => {
  it('a grade-2 student: worded buttons without key tips; Ctrl+Shift+M and Ctrl+K do nothing in the room', async (t) => {
    const { page, errors } = await onStage(t, 2);
    assert.equal(await page.locator('.sroom').getAttribute('data-age-band'), 'LITTLE');
    const mic = dock(page).getByRole('button', { name: 'Mic', exact: true });
    assert.equal(await mic.locator('.room-tool-label').textContent(), 'Mic');
    assert.equal(await mic.getAttribute('aria-keyshortcuts'), null);
    assert.equal(await mic.getAttribute('title'), null);
    assert.equal(await dock(page).getByRole('button', { name: 'Ra khỏi lớp' }).count(), 1);
    const pressed = await mic.getAttribute('aria-pressed');
    await page.keyboard.press('Control+Shift+M');
    await page.keyboard.press('Control+k');
    await page.keyboard.press('Shift+?');
    assert.equal(await page.getByRole('dialog').count(), 0);
    assert.equal(await mic.getAttribute('aria-pressed'), pressed);
    assert.deepEqual(errors, []);
  });

  it('a grade-10 student: icon-only media with key tips; the palette turns the camera off; the sheet on "?"', async (t) => {
    const { page, errors } = await onStage(t, 10);
    assert.equal(await page.locator('.sroom').getAttribute('data-age-band'), 'SENIOR');
    const cam = dock(page).getByRole('button', { name: 'Camera', exact: true });
    assert.equal(await cam.locator('.room-tool-label').count(), 0);
    assert.equal(await cam.getAttribute('aria-keyshortcuts'), 'Control+Shift+O');
    await cam.hover();
    const tip = dock(page).locator('[data-part="dock-cam"] [role="tooltip"][data-shown]');
    await tip.waitFor();
    assert.equal(await tip.textContent(), 'Camera: đang bật · Ctrl Shift O');
    await page.mouse.move(5, 5);

    await page.keyboard.press('Control+k');
    const palette = page.getByRole('dialog', { name: 'Tìm nhanh' });
    await palette.waitFor();
    assert.equal(await palette.getByRole('combobox').getAttribute('placeholder'), 'Tìm lệnh…');
    await page.keyboard.type('tat camera');
    await page.getByRole('option', { selected: true }).filter({ hasText: 'Tắt camera' }).waitFor();
    await page.keyboard.press('Enter');
    await palette.waitFor({ state: 'detached' });
    await dock(page).locator('[data-part="dock-cam"][data-state="off"]').waitFor();

    await page.keyboard.press('Shift+?');
    const sheet = page.getByRole('dialog', { name: 'Phím tắt' });
    await sheet.waitFor();
    const rows = await sheet.locator('.kit-keys-row').allTextContents();
    assert.ok(rows.includes('CtrlShiftMBật / tắt mic'), JSON.stringify(rows));
    assert.ok(rows.includes('?Phím tắt'), JSON.stringify(rows));
    await page.keyboard.press('Escape');
    await sheet.waitFor({ state: 'detached' });
    assert.deepEqual(errors, []);
  });

  it('keyboard only: the dock is one tab stop whose arrow keys reach every button; Enter and Space press them; the open palette keeps the own keys', async (t) => {
    const { page, errors } = await onStage(t, 8);
    const focused = () => page.evaluate(() => (document.activeElement?.closest('[data-part="student-dock"]') ? document.activeElement.getAttribute('aria-label') : null));
    await page.locator('body').focus();
    let at = null;
    for (let i = 0; i < 40 && !at; i++) {
      await page.keyboard.press('Tab');
      at = await focused();
    }
    assert.equal(at, 'Mic');
    const names = [at];
    for (let i = 0; i < 10; i++) {
      await page.keyboard.press('ArrowRight');
      const next = await focused();
      if (next === 'Mic') break;
      names.push(next);
    }
    // The dock's order: mic, camera, hand, reactions, chat, leave; Right wraps round to the mic.
    assert.deepEqual(names, ['Mic', 'Camera', 'Giơ tay', 'Cảm xúc', 'Nhắn tin', 'Rời lớp']);
    // One tab stop: Tab leaves the dock at once.
    await page.keyboard.press('Tab');
    assert.equal(await focused(), null);
    await page.keyboard.press('Shift+Tab');
    assert.equal(await focused(), 'Mic');
    // Space turns the mic on, Enter off again; the real track follows.
    await page.keyboard.press('Space');
    await dock(page).locator('[data-part="dock-mic"][data-state="on"]').waitFor();
    await page.keyboard.press('Enter');
    await dock(page).locator('[data-part="dock-mic"][data-state="off"]').waitFor();

    // The palette open: Ctrl+Shift+M stays in its search box. Closed again,
    // the same key turns the mic on: had the first reached the room, this
    // one would have turned it off.
    await page.keyboard.press('Control+k');
    const palette = page.getByRole('dialog', { name: 'Tìm nhanh' });
    await palette.waitFor();
    await page.keyboard.press('Control+Shift+M');
    assert.equal(await palette.count(), 1);
    await page.keyboard.press('Escape');
    await palette.waitFor({ state: 'detached' });
    assert.equal(await focused(), 'Mic');
    await page.keyboard.press('Control+Shift+M');
    await dock(page).locator('[data-part="dock-mic"][data-state="on"]').waitFor();

    // Leave from the keyboard opens the dialog, Escape keeps the class.
    await page.keyboard.press('End');
    assert.equal(await focused(), 'Rời lớp');
    await page.keyboard.press('Enter');
    const dialog = page.getByRole('dialog', { name: 'Rời lớp?' });
    await dialog.waitFor();
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    assert.deepEqual(errors, []);
  });

  it("a grade-2 student reaches the chat through the dock's message button, the one chat button there", async (t) => {
    const { page, errors } = await onStage(t, 2);
    const message = dock(page).locator('[data-part="dock-message"]');
    await message.waitFor({ timeout: 15_000 });
    assert.equal(await dock(page).getByRole('button', { name: /^Nhắn tin/ }).count(), 1);
    await message.click();
    await page.locator('aside.chat-panel').waitFor();
    assert.equal(await message.getAttribute('aria-expanded'), 'true');
    assert.deepEqual(errors, []);
  });

  it('a grade-8 student opens the chat with Ctrl+Shift+C', async (t) => {
    const { page, errors } = await onStage(t, 8);
    await page.locator('body').focus();
    await page.keyboard.press('Control+Shift+C');
    await page.locator('aside.chat-panel').waitFor({ timeout: 15_000 });
    assert.deepEqual(errors, []);
  });
});
