// Where a formula pasted onto the class board lands when the page's
// background is a worksheet picture, in Debian's Chromium against the test
// school server: beside the printed exercise when the picture can be read,
// in the middle of the view when it comes from another origin and cannot.
//   node --test tests/browser/class-formula-place.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { classSuite, inClass, SESSION, until } from './lib/student.mjs';
import { PRINTED, printDrawn as backgroundDrawn } from './lib/worksheet.mjs';

const BOARD = 'brd-lop-toan-12';
// Six exercises with their formulas: centred in the view, their box
// reaches up into the printed lines.
const LINES = ['Bài 1: $x^2+1$', 'Bài 2: $y-3$', 'Bài 3: $2z$', 'Bài 4: $t+t$', 'Bài 5: $u^3$', 'Bài 6: $v/2$'];
const PASTE = LINES.join('\n');
/** The pasted box as the board estimates it at a text size. */
const boxAt = (size) => ({ w: Math.max(...LINES.map((l) => l.length)) * size * 0.6, h: LINES.length * size * 1.25 });

const meets = (a, b) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;

/** An's objects on a page of the class board. */
const anOn = async (app, pageId) => ((await app.control(`boards/${BOARD}`)).pages.find((p) => p.id === pageId)?.objects ?? []).filter((o) => o.owner === 'u-an');

describe('a formula pasted onto a worksheet page', () => {
  for (const { cors, name } of [
    { cors: true, name: 'goes beside the printed exercise when the picture can be read' },
    { cors: false, name: 'goes to the middle of the view when the picture cannot be read' },
  ]) {
    it(name, async (t) => {
      // The worksheet page is there before An comes in: her board's read signs its picture.
      const ws = await app.control(`room/${SESSION}/worksheet`, { cors });
      await app.control(`room/${SESSION}/view`, { followTeacher: true, pageId: ws.pageId });
      // The print is read back from the board's static layer: the board is opened on Canvas 2D,
      // whose pixels a page can read.
      const { page, errors } = await inClass(browser, app, t, { prepare: (ctx) => ctx.addInitScript(() => localStorage.setItem('moravine.boardRender', '2d')) });
      const cls = page.locator(`[data-part="class-board"][data-board="${BOARD}"]`);
      await cls.locator('.bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
      // A readable picture is drawn; one of another origin without CORS is only fetched.
      if (cors) await until(() => backgroundDrawn(cls), Boolean, 20_000);
      else await until(() => app.control(`objects/${ws.assetId}`), (st) => st.gets > 0 && st.bytesServed > 0, 20_000);

      // The formula module comes with the formula tool; the select tool pastes onto the board.
      const rail = cls.locator('.bst-rail');
      await rail.locator('[data-tool="math"]').click();
      await rail.locator('[data-tool="math"][aria-pressed="true"]').waitFor({ timeout: 20_000 });
      await rail.locator('[data-tool="select"]').click();
      await rail.locator('[data-tool="select"][aria-pressed="true"]').waitFor();
      await page.evaluate((text) => {
        const dt = new DataTransfer();
        dt.setData('text/plain', text);
        document.body.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));
      }, PASTE);

      const [o] = await until(() => anOn(app, ws.pageId), (l) => l.length === 1, 20_000);
      const props = o.object.props;
      assert.deepEqual(props.runs?.items?.filter((r) => r.math).map((r) => r.math), ['x^2+1', 'y-3', '2z', 't+t', 'u^3', 'v/2'], JSON.stringify(props));
      // Board units travel in tenths.
      const [x, y] = props.points.map((v) => v / 10);
      const box = boxAt(props.fontSize);
      const centred = { x: 800 - box.w / 2, y: 450 - box.h / 2, ...box };
      assert.equal(meets(centred, PRINTED), true, `the middle of the view is over the print: ${JSON.stringify([centred, x, y, props.fontSize])}`);
      if (cors) {
        assert.equal(meets({ x: x - 16, y: y - 16, w: box.w + 32, h: box.h + 32 }, PRINTED), false, `placed at ${x}, ${y}`);
      } else {
        assert.deepEqual([x, y].map(Math.round), [centred.x, centred.y].map(Math.round));
      }
      assert.deepEqual(errors, []);
    });
  }
});

let app;
let browser;
classSuite((s) => ({ app, browser } = s));
