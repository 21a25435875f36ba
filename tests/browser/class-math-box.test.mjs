// The formula box in class, in Debian's Chromium against the test school
// server: An opens the box from the tool column's formula button, types a
// fraction in the formula code and presses Done; the formula goes up to the
// school's class board and shows on Bình's board in another browser.
//   node --test tests/browser/class-math-box.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { BINH, classSuite, onClassBoard, SESSION, until } from './lib/student.mjs';

const BOARD = 'brd-lop-toan-12';

let app;
let browser;
classSuite((s) => ({ app, browser } = s));

/** The properties of An's objects on the school's class board, as JSON. */
const anObjects = async () =>
  (await app.control(`boards/${BOARD}`)).pages[0].objects.filter((o) => o.owner === 'u-an').map((o) => JSON.stringify(o.object.props));

/** The formulas a page's class board lists for screen readers. */
const listed = (page) => page.locator('main[data-placeholder] ul[aria-label="Công thức trên bảng"] li').allTextContents();

describe('the formula box in class', () => {
  it('writes a fraction in the box; Done puts it on the school board and on a classmate’s board', async (t) => {
    const binh = await onClassBoard(browser, app, t, BINH);
    const { page, errors } = await onClassBoard(browser, app, t);
    // The teacher's formula brings the formula module in, and with it the formula tool.
    await app.control(`room/${SESSION}/formula`, {});
    await until(() => listed(binh.page), (l) => l.length === 1, 20_000);
    const tool = page.getByRole('toolbar', { name: 'Công cụ bảng' }).locator('button[data-tool="math"]');
    await tool.waitFor({ timeout: 20_000 });
    await tool.click();

    const box = page.getByRole('dialog', { name: 'Chèn công thức' });
    await box.waitFor();
    // Desktop: the box stands in the room frame, beside the board.
    const at = await box.evaluate((el) => {
      const room = el.parentElement.getBoundingClientRect();
      const board = document.querySelector('main[data-placeholder] .board').getBoundingClientRect();
      const me = el.getBoundingClientRect();
      return { inRoom: el.parentElement.classList.contains('sroom'), top: me.top - room.top, wantTop: Math.max(board.top - room.top + 16, 16), right: room.right - me.right };
    });
    assert.equal(at.inRoom, true);
    assert.ok(Math.abs(at.top - at.wantTop) < 1 && Math.abs(at.right - 16) < 1, JSON.stringify(at));
    const field = box.getByRole('textbox', { name: 'Mã công thức' });
    await until(() => field.evaluate((el) => el === document.activeElement), Boolean, 5000);
    await page.keyboard.type('1/2');
    assert.match(await field.inputValue(), /^\\frac\{1\}\{2\}$/);
    await box.getByRole('button', { name: 'Xong' }).click();
    await box.waitFor({ state: 'detached' });
    // Focus falls back to the formula tool, still held.
    await until(() => tool.evaluate((el) => el === document.activeElement && el.getAttribute('aria-pressed')), (v) => v === 'true', 5000);

    const [put] = await until(anObjects, (l) => l.length === 1, 10_000);
    // JSON doubles the backslash of the command.
    assert.ok(put.includes(String.raw`\\frac{1}{2}`), put);
    await until(() => listed(binh.page), (l) => l.length === 2, 10_000);
    assert.deepEqual(errors, []);
  });
});
