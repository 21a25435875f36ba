// A formula the teacher writes on the class board, in Debian's Chromium
// against the test school server: the class page fetches the formula
// engine and its faces the first time its board meets one (the renderer
// paints formulas with them; before they are in, as the run's text form).
//   node --test tests/browser/class-formula.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { classSuite, inClass, SESSION } from './lib/student.mjs';

const BOARD = 'brd-lop-toan-12';
let app;
let browser;
classSuite((s) => ({ app, browser } = s));

describe('a formula on the class board', () => {
  it('fetches the formula engine and its faces in class once the teacher writes a formula', async (t) => {
    const { page, errors } = await inClass(browser, app, t);
    const cls = page.locator(`[data-part="class-board"][data-board="${BOARD}"]`);
    await cls.locator('.bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
    const engineAsked = () => page.evaluate(() => performance.getEntriesByType('resource').some((e) => /board_math[^/]*\.wasm/.test(e.name)));
    assert.equal(await engineAsked(), false, 'no formula engine before a formula');

    await app.control(`room/${SESSION}/formula`, {});
    await page.waitForFunction(() => performance.getEntriesByType('resource').some((e) => /board_math[^/]*\.wasm/.test(e.name)), null, { timeout: 20_000 });
    await page.waitForFunction(() => document.fonts.check('20px "Vantor Math"', '∑'), null, { timeout: 20_000 });
    assert.deepEqual(errors, []);
  });

  it('offers the formula tool on a board with no formula, and fetches the engine on its first press', async (t) => {
    const { page, errors } = await inClass(browser, app, t);
    const cls = page.locator(`[data-part="class-board"][data-board="${BOARD}"]`);
    await cls.locator('.bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
    const tool = cls.locator('.bst-rail [data-tool="math"]');
    await tool.waitFor({ timeout: 20_000 });
    const engineAsked = () => page.evaluate(() => performance.getEntriesByType('resource').some((e) => /board_math[^/]*\.wasm/.test(e.name)));
    assert.equal(await engineAsked(), false, 'no formula engine before the tool is pressed');

    await tool.click();
    await cls.locator('.bst-rail [data-tool="math"][aria-pressed="true"]').waitFor({ timeout: 20_000 });
    assert.equal(await engineAsked(), true);
    assert.deepEqual(errors, []);
  });
});
