// The direct editing bar of a formula in a small window, in Debian's
// Chromium against the test school server: at the window's smallest size
// and at the screenshot suites' size, a formula opened in place in the
// middle of the board, at its right edge and near its bottom keeps its bar
// whole inside the board frame and off the formula being edited.
//   node --test tests/browser/board-math-direct-bar.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { onClassBoard, studentSuite, until } from './lib/student.mjs';

const BOARD = 'brd-lop-toan-12';
const FORMULA = 'f-an-direct-bar';

let app;
let browser;
studentSuite((s) => ({ app, browser } = s));

const boardFrame = (page) => page.locator('main[data-placeholder] .board');

/** Board units (1600 × 900) to page px of the board's touch layer. */
async function toPx(page) {
  const r = await page.locator('main[data-placeholder] .board__touch').boundingBox();
  return (x, y) => [r.x + (x / 1600) * r.width, r.y + (y / 900) * r.height];
}

const onSchool = async () => (await app.control(`boards/${BOARD}`)).pages[0].objects.some((x) => x.object.id === FORMULA);

/** An's formula at a board point of the class board's first page, as her client would commit it. */
async function anFormula(latex, [x, y]) {
  const pageId = (await app.control(`boards/${BOARD}`)).pages[0].id;
  const run = { text: latex, color: '#1f2a44', fontSize: 60, math: latex };
  await app.control(`boards/${BOARD}/op`, {
    as: 'u-an',
    op: { opId: `op-an-bar-${x}-${y}`, pageId, addObject: { object: { id: FORMULA, type: 'OBJECT_TYPE_TEXT', zKey: 'zz-an', props: { color: run.color, fontSize: 60, points: [x * 10, y * 10], text: latex, runs: { items: [run] } } } } },
  });
  await until(onSchool, (v) => v);
}

const inside = (a, b) => a.x >= b.x - 0.5 && a.y >= b.y - 0.5 && a.x + a.width <= b.x + b.width + 0.5 && a.y + a.height <= b.y + b.height + 0.5;
const apart = (a, b) => a.x + a.width <= b.x + 0.5 || b.x + b.width <= a.x + 0.5 || a.y + a.height <= b.y + 0.5 || b.y + b.height <= a.y + 0.5;

const SIZES = [
  { width: 1024, height: 700 },
  { width: 1024, height: 640 },
];
// Where the formula stands, in board units, and where a double click lands on it.
const PLACES = [
  { name: 'in the middle of the board', at: [400, 300], hit: [420, 305] },
  { name: 'at the right edge', at: [1420, 300], hit: [1440, 305] },
  { name: 'near the bottom of the frame', at: [500, null], hit: [520, null] },
  { name: 'in the bottom right corner', at: [1420, null], hit: [1440, null] },
];

describe('the direct editing bar in a small window', () => {
  for (const size of SIZES) {
    for (const place of PLACES) {
      it(`${size.width} × ${size.height}, a formula ${place.name}: the bar lies inside the board frame, off the formula`, async (t) => {
        const { page, errors } = await onClassBoard(browser, app, t);
        await page.setViewportSize(size);
        await page.waitForFunction(() => document.fonts.check('20px "Vantor Math"', '∑'), null, { timeout: 20_000 });
        // Near the bottom: as low as the frame shows the page (a frame squeezed lower than 16:9 cuts it off).
        const frame0 = await boardFrame(page).boundingBox();
        const touch = await page.locator('main[data-placeholder] .board__touch').boundingBox();
        const seen = Math.min(900, ((frame0.y + frame0.height - touch.y) / touch.height) * 900);
        const y = place.at[1] ?? Math.floor(seen - 110);
        await anFormula('\\frac{12}{35}+x', [place.at[0], y]);
        const px = await toPx(page);
        await page.getByRole('toolbar', { name: 'Công cụ bảng' }).getByRole('button', { name: /^Chọn/ }).first().click();
        const bar = page.getByRole('toolbar', { name: 'Sửa trực tiếp công thức' });
        // The engine may still be getting ready after the faces: double-click until the formula opens.
        await until(
          async () => {
            await page.mouse.dblclick(...px(place.hit[0], place.hit[1] ?? y + 5));
            return bar.waitFor({ timeout: 2_000 }).then(
              () => true,
              () => false,
            );
          },
          (v) => v,
        );
        // The bar is placed once it has measured itself: wait until it rests.
        let last = null;
        const box = await until(
          async () => {
            const b = await bar.boundingBox();
            const same = last && JSON.stringify(b) === JSON.stringify(last);
            last = b;
            return same ? b : null;
          },
          (b) => b !== null,
        );
        const frame = await boardFrame(page).boundingBox();
        const formula = await page.locator('.mdirect__formula').boundingBox();
        assert.ok(inside(box, frame), `bar ${JSON.stringify(box)} inside the frame ${JSON.stringify(frame)}`);
        assert.ok(apart(box, formula), `bar ${JSON.stringify(box)} off the formula ${JSON.stringify(formula)}`);
        // Every control of the bar is whole and can be reached.
        for (const c of await bar.locator('button, input').all()) assert.ok(inside(await c.boundingBox(), frame), 'a control of the bar inside the frame');
        await bar.getByRole('textbox', { name: 'LaTeX của công thức' }).waitFor();
        assert.deepEqual(errors, []);
      });
    }
  }
});
