// Text boxes on the class board in Debian's Chromium against the test school
// server: An types Vietnamese through an input method's composition, pastes
// and undoes inside the box; Bình in another browser sees the draft growing
// on her board, then the committed text; and the committed text breaks
// exactly where the box wrapped while An typed.
//   node --test tests/browser/class-text.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { BINH, onClassBoard, studentSuite, until } from './lib/student.mjs';

const BOARD = 'brd-lop-toan-12';

let app;
let browser;
studentSuite((s) => ({ app, browser } = s));

/** An's text objects on the school's first page. */
const anTexts = async () =>
  (await app.control(`boards/${BOARD}`)).pages[0].objects.filter((o) => o.owner === 'u-an' && String(o.object.type).endsWith('TEXT')).map((o) => o.object.props.text ?? '');

/** Opens a text box at a point of the board (fractions of the figure). */
async function openBox(page, u, v) {
  await page.getByRole('toolbar', { name: 'Công cụ bảng' }).getByRole('button', { name: /^Chữ/ }).first().click();
  const r = await page.locator('main[data-placeholder] .board__touch').boundingBox();
  await page.mouse.click(r.x + u * r.width, r.y + v * r.height);
  const box = page.getByRole('textbox', { name: 'Chữ' });
  await box.waitFor();
  await until(() => box.evaluate((el) => el === document.activeElement), Boolean, 5000);
  return box;
}

// The board's Canvas 2D layers are read below: the board draws with them.
const on2d = { prepare: (ctx) => ctx.addInitScript(() => localStorage.setItem('moravine.boardRender', '2d')) };

/** Ink pixels of a board layer inside the figure's fraction rectangle. */
const inkIn = (page, layer, rect) =>
  page.locator(`main[data-placeholder] .board__layer--${layer}`).evaluate((c, [u0, v0, u1, v1]) => {
    const x = Math.floor(u0 * c.width);
    const y = Math.floor(v0 * c.height);
    const d = c.getContext('2d').getImageData(x, y, Math.max(1, Math.floor((u1 - u0) * c.width)), Math.max(1, Math.floor((v1 - v0) * c.height))).data;
    let n = 0;
    for (let i = 3; i < d.length; i += 4) if (d[i] > 0) n++;
    return n;
  }, rect);

/** The visual lines of the open box, read from the characters' positions. */
const overlayLines = (box) =>
  box.evaluate((el) => {
    const lines = [];
    let cur = '';
    let bottom = -Infinity;
    const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
    const range = document.createRange();
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const t = n.nodeValue;
      for (let i = 0; i < t.length; ) {
        const w = t.codePointAt(i) > 0xffff ? 2 : 1;
        const ch = t.slice(i, i + w);
        if (ch === '\n') {
          lines.push(cur);
          cur = '';
          bottom = -Infinity;
        } else {
          range.setStart(n, i);
          range.setEnd(n, i + w);
          const rs = range.getClientRects();
          const r = rs[rs.length - 1];
          if (r && r.top + r.height / 2 > bottom) {
            if (bottom !== -Infinity) {
              lines.push(cur);
              cur = '';
            }
            bottom = r.bottom;
          }
          cur += ch;
        }
        i += w;
      }
    }
    lines.push(cur);
    return lines;
  });

describe('text boxes on the class board in Chromium', () => {
  it('types Vietnamese with an input method, pastes and undoes; a classmate sees the draft, then the text', async (t) => {
    const binh = await onClassBoard(browser, app, t, { ...BINH, ...on2d });
    const { page, errors } = await onClassBoard(browser, app, t, on2d);
    const cdp = await page.context().newCDPSession(page);
    const box = await openBox(page, 0.2, 0.3);

    // Telex: "Vieetj" composes to "Việt" before it is committed.
    for (const step of ['V', 'Vi', 'Vie', 'Viê', 'Viêt', 'Việt']) await cdp.send('Input.imeSetComposition', { text: step, selectionStart: step.length, selectionEnd: step.length });
    await cdp.send('Input.insertText', { text: 'Việt' });
    await cdp.send('Input.insertText', { text: ' Nam' });
    assert.equal(await box.innerText(), 'Việt Nam');

    // A classmate's board shows the draft on its live layer.
    const sentAt = Date.now();
    await until(() => inkIn(binh.page, 'live', [0.15, 0.2, 0.45, 0.4]), (n) => n > 50, 10_000);
    t.diagnostic(`draft shown on the classmate's board ${Date.now() - sentAt} ms after typing (polling included)`);

    // Pasting, then undoing the paste.
    await box.evaluate((el) => {
      const dt = new DataTransfer();
      dt.setData('text/plain', ' ơi\r\nxin chào');
      el.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));
    });
    assert.equal(await box.evaluate((el) => el.textContent), 'Việt Nam ơi\nxin chào');
    await page.keyboard.press('Control+z');
    assert.equal(await box.evaluate((el) => el.textContent), 'Việt Nam');
    await page.keyboard.press('Control+Shift+z');
    assert.equal(await box.evaluate((el) => el.textContent), 'Việt Nam ơi\nxin chào');

    await page.keyboard.press('Escape');
    await until(anTexts, (l) => l.length === 1, 10_000);
    assert.deepEqual(await anTexts(), ['Việt Nam ơi\nxin chào']);
    // The committed text is painted on the classmate's static layer and the draft is gone from the live one.
    await until(() => inkIn(binh.page, 'static', [0.15, 0.2, 0.45, 0.45]), (n) => n > 50, 10_000);
    await until(() => inkIn(binh.page, 'live', [0.15, 0.2, 0.45, 0.45]), (n) => n === 0, 10_000);

    // A tap on the own box opens it in place; the edit is one SetProps.
    const again = await openBox(page, 0.21, 0.3);
    assert.equal(await again.evaluate((el) => el.textContent), 'Việt Nam ơi\nxin chào');
    await page.keyboard.press('Control+End');
    await cdp.send('Input.insertText', { text: '!' });
    await page.keyboard.press('Escape');
    await until(anTexts, (l) => l[0] === 'Việt Nam ơi\nxin chào!', 10_000);
    assert.equal((await anTexts()).length, 1);
    assert.deepEqual(errors, []);
    assert.deepEqual(binh.errors, []);
  });

  const WRAPS = [
    { name: 'a Vietnamese sentence', text: 'Hôm nay chúng em học bài phương trình bậc hai và cách giải bằng công thức nghiệm, các bạn nhớ làm bài tập về nhà nhé' },
    { name: 'mixed letters, digits and emoji', text: 'Bài 3 😀 có 12 câu hỏi: 1) tính 25 × 4 = 100; 2) viết số 3,14159 🇻🇳 thành phân số gần đúng nhất' },
    { name: 'one long word breaking anywhere', text: 'Nghiêngnghiêngnghiêngnghiêngnghiêngnghiêngnghiêngnghiêngnghiêngnghiêngnghiêngnghiêng' },
  ];
  for (const c of WRAPS) {
    it(`commits ${c.name} with the line breaks the box showed`, async (t) => {
      const { page, errors } = await onClassBoard(browser, app, t, on2d);
      const cdp = await page.context().newCDPSession(page);
      const before = (await anTexts()).length;
      // Near the right edge, so the box is narrow and wraps.
      const box = await openBox(page, 0.72, 0.3);
      await cdp.send('Input.insertText', { text: c.text });
      const lines = await overlayLines(box);
      assert.ok(lines.length >= 2, `the box wraps: ${JSON.stringify(lines)}`);
      await page.keyboard.press('Escape');
      const [text] = (await until(anTexts, (l) => l.length > before, 10_000)).slice(before);
      // A space at a wrap becomes the break; trailing spaces of a line are not shown text.
      assert.deepEqual(text.split('\n'), lines.map((l) => l.trimEnd()).filter((l) => l !== ''));
      assert.deepEqual(errors, []);
    });
  }
});
