// The holes of a formula written in the box, pressed where the formula is
// drawn on the class board, in Debian's Chromium against the test school
// server: each press selects its hole in the box's formula code.
//   node --test tests/browser/class-math-holes.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { classSuite, onClassBoard, SESSION, until } from './lib/student.mjs';

let app;
let browser;
classSuite((s) => ({ app, browser } = s));

const listed = (page) => page.locator('main[data-placeholder] ul[aria-label="Công thức trên bảng"] li').allTextContents();

describe('holes of the formula on the board', () => {
  it('a press on a hole drawn on the board selects it in the formula code', async (t) => {
    const { page, errors } = await onClassBoard(browser, app, t);
    // The teacher's formula brings the formula module in, and with it the formula tool.
    await app.control(`room/${SESSION}/formula`, {});
    await until(() => listed(page), (l) => l.length === 1, 20_000);
    const tool = page.getByRole('toolbar', { name: 'Công cụ bảng' }).locator('button[data-tool="math"]');
    await tool.waitFor({ timeout: 20_000 });
    await tool.click();
    const box = page.getByRole('dialog', { name: 'Chèn công thức' });
    await box.waitFor();
    const field = box.getByRole('textbox', { name: 'Mã công thức' });
    await field.fill('□+□');
    const canvas = page.locator('main[data-placeholder] .mathedit__canvas');
    // The frame paints the new formula once its drawing has grown to three characters.
    const drawn = await until(() => canvas.boundingBox(), (b) => b !== null && b.width > 60, 10_000);
    const selected = () => field.evaluate((el) => (el === document.activeElement ? [el.selectionStart, el.selectionEnd] : null));
    await field.evaluate((el) => el.setSelectionRange(1, 2));

    // The canvas has 8 px of padding round the formula; the holes are its first and last characters.
    const y = drawn.y + drawn.height / 2;
    for (const [x, want] of [
      [drawn.x + drawn.width - 14, [2, 3]],
      [drawn.x + 14, [0, 1]],
    ]) {
      await page.mouse.click(x, y);
      assert.deepEqual(await until(selected, (s) => s !== null && s[0] === want[0], 5_000), want);
    }
    assert.equal(await box.isVisible(), true, 'the box stays open');
    assert.deepEqual(errors, []);
  });
});
