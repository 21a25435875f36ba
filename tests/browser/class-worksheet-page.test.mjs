// A worksheet page of the class board shows its picture, in Debian's
// Chromium against the test school server, whether the teacher added it
// before the student came in (the board's read names its signed address) or
// while she is in class (only the page's operation reaches her board, which
// then asks the school for the picture's address).
//   node --test tests/browser/class-worksheet-page.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { classSuite, inClass, SESSION, until } from './lib/student.mjs';
import { printDrawn } from './lib/worksheet.mjs';

const BOARD = 'brd-lop-toan-12';
const addWorksheet = async () => {
  const ws = await app.control(`room/${SESSION}/worksheet`, {});
  await app.control(`room/${SESSION}/view`, { followTeacher: true, pageId: ws.pageId });
  return ws;
};

describe('a worksheet page of the class board', () => {
  for (const { added, name } of [
    { added: 'before', name: 'shows its picture when it was there before the student came in' },
    { added: 'live', name: 'shows its picture when the teacher adds it while the student is in class' },
  ]) {
    it(name, async (t) => {
      let ws = added === 'before' ? await addWorksheet() : null;
      // The print is read back from the static layer: the board is opened on Canvas 2D, whose pixels a page can read.
      const { page, errors } = await inClass(browser, app, t, { prepare: (ctx) => ctx.addInitScript(() => localStorage.setItem('moravine.boardRender', '2d')) });
      const cls = page.locator(`[data-part="class-board"][data-board="${BOARD}"]`);
      await cls.locator('.bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
      ws ??= await addWorksheet();
      // The student's board turns to the new page with the teacher and draws its picture.
      await until(() => printDrawn(cls), Boolean, 20_000);
      const served = await app.control(`objects/${ws.assetId}`);
      assert.ok(served.gets > 0 && served.bytesServed > 0, JSON.stringify(served));
      assert.deepEqual(errors, []);
    });
  }
});

let app;
let browser;
classSuite((s) => ({ app, browser } = s));
