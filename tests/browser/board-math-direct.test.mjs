// A formula of the student's own edited where it stands on the class board,
// in Debian's Chromium against the test school server: a double click with
// the select tool opens it in place, a press on a number opens a small
// field over it, and the new number reaches the school once Done is pressed;
// a broken source is never lost without a word, however the editor closes.
//   node --test tests/browser/board-math-direct.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { onClassBoard, studentSuite, until } from './lib/student.mjs';

const BOARD = 'brd-lop-toan-12';
const FORMULA = 'f-an-direct';

let app;
let browser;
studentSuite((s) => ({ app, browser } = s));

/** Board units (1600 × 900) to page px of the board's touch layer. */
async function toPx(page) {
  const r = await page.locator('main[data-placeholder] .board__touch').boundingBox();
  return (x, y) => [r.x + (x / 1600) * r.width, r.y + (y / 900) * r.height];
}

const latexOnSchool = async () => {
  const o = (await app.control(`boards/${BOARD}`)).pages[0].objects.find((x) => x.object.id === FORMULA);
  return o?.object.props.runs?.items?.[0]?.math ?? null;
};

/** An's formula put on the class board's first page, as her client would commit it. */
async function anFormula(latex, n) {
  const pageId = (await app.control(`boards/${BOARD}`)).pages[0].id;
  await app.control(`boards/${BOARD}/op`, {
    as: 'u-an',
    op: {
      opId: `op-an-direct-${n}`,
      pageId,
      addObject: {
        object: {
          id: FORMULA,
          type: 'OBJECT_TYPE_TEXT',
          zKey: 'zz-an',
          props: { color: '#1f2a44', fontSize: 60, points: [4000, 3000], text: latex, runs: { items: [{ text: latex, color: '#1f2a44', fontSize: 60, math: latex }] } },
        },
      },
    },
  });
  assert.equal(await until(latexOnSchool, (l) => l !== null), latex);
}

/** On the class board with An's formula, opened in place by a double click with the select tool: the page, its errors, the bar and its source line. */
async function openedInPlace(t, latex) {
  const { page, errors } = await onClassBoard(browser, app, t);
  await anFormula(latex, t.name.length);
  // The board paints formulas once the engine and its faces are in.
  await page.waitForFunction(() => document.fonts.check('20px "Vantor Math"', '∑'), null, { timeout: 20_000 });
  const px = await toPx(page);
  await page.getByRole('toolbar', { name: 'Công cụ bảng' }).getByRole('button', { name: /^Chọn/ }).first().click();
  const bar = page.getByRole('toolbar', { name: 'Sửa trực tiếp công thức' });
  const line = bar.getByRole('textbox', { name: 'LaTeX của công thức' });
  // The engine may still be getting ready after the faces: double-click until the formula opens.
  await until(
    async () => {
      await page.mouse.dblclick(...px(420, 305));
      return bar.waitFor({ timeout: 2_000 }).then(
        () => true,
        () => false,
      );
    },
    (v) => v,
  );
  assert.equal(await line.inputValue(), latex);
  return { page, errors, bar, line, px };
}

describe('direct formula editing in Chromium', () => {
  it('replaces a number in place and commits the new formula', async (t) => {
    const { page, errors, bar, line } = await openedInPlace(t, '\\frac{12}{35}+x');

    // Every token glows for a moment after opening; then only the one under the pointer.
    await page.mouse.move(1, 1);
    await page.waitForFunction(() => document.querySelectorAll('.mdirect__tok').length === 0, null, { timeout: 10_000 });
    const formula = page.locator('.mdirect__formula');
    const box = await formula.boundingBox();
    // Sweep the pointer over the formula until the denominator lights up, then press there.
    let at = null;
    for (let fy = 0.1; fy < 1 && !at; fy += 0.05) {
      for (let fx = 0.05; fx < 1 && !at; fx += 0.05) {
        const p = [box.x + fx * box.width, box.y + fy * box.height];
        await page.mouse.move(...p);
        if ((await page.locator('.mdirect__tok[data-token="35"]').count()) === 1 && (await page.locator('.mdirect__tok').count()) === 1) at = p;
      }
    }
    assert.ok(at, 'the denominator lights under the pointer');
    await page.mouse.down();
    await page.mouse.up();
    const field = page.getByRole('textbox', { name: 'Thay 35' });
    await field.waitFor();
    assert.equal(await field.evaluate((el) => el.selectionStart === 0 && el.selectionEnd === 2), true, 'the old number is selected');
    await page.keyboard.type('36');
    await page.keyboard.press('Enter');
    await field.waitFor({ state: 'detached' });
    assert.equal(await line.inputValue(), '\\frac{12}{36}+x');

    await bar.getByRole('button', { name: 'Xong' }).click();
    await bar.waitFor({ state: 'detached' });
    assert.equal(await until(latexOnSchool, (l) => l === '\\frac{12}{36}+x'), '\\frac{12}{36}+x');
    assert.deepEqual(errors, []);
  });

  it('keeps a broken source open when the student taps elsewhere, and Escape restores the formula', async (t) => {
    const { page, errors, bar, line, px } = await openedInPlace(t, 'x+1');
    await line.fill('\\frac{1}{2');
    await page.mouse.click(...px(1200, 700));
    await page.waitForFunction(() => /Sửa lại hoặc nhấn Esc để trả như cũ\./.test(document.querySelector('.mdirect__msg')?.textContent ?? ''), null, { timeout: 10_000 });
    assert.equal(await bar.isVisible(), true, 'still open');
    assert.equal(await line.inputValue(), '\\frac{1}{2', 'the change is still there');
    await line.focus();
    await page.keyboard.press('Escape');
    await bar.waitFor({ state: 'detached' });
    assert.equal(await latexOnSchool(), 'x+1');
    assert.deepEqual(errors, []);
  });

  it('a change of tool with a broken source keeps the last correct formula and says so', async (t) => {
    const { page, errors, bar, line } = await openedInPlace(t, 'x+1');
    await line.fill('x+2');
    await line.fill('\\frac{1}{2');
    await page.getByRole('toolbar', { name: 'Công cụ bảng' }).getByRole('button', { name: /^Chữ/ }).first().click();
    await bar.waitFor({ state: 'detached' });
    await page.locator('[data-part="board-toast"]', { hasText: 'Công thức còn lỗi nên chỗ đang sửa chưa được lưu' }).waitFor({ timeout: 10_000 });
    assert.equal(await until(latexOnSchool, (l) => l === 'x+2'), 'x+2', 'the last correct formula reaches the school');
    assert.deepEqual(errors, []);
  });
});
