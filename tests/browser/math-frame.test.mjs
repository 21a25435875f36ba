// The formula editor frame in Debian's Chromium on a student's board
// engine: a column multiplication filled in place through the hidden key
// field (one digit through a Vietnamese input method's composition), the
// column bar's buttons for each kind of calculation, and "Xong" sending the
// formula.
//   node --test tests/browser/math-frame.test.mjs
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { closeLab, openLab } from './lib/lab.mjs';

const BOARD = '#math-frame-board';

async function openFrame(t, latex, commands) {
  const page = await openLab(t, 'math-frame');
  await page.waitForSelector('[data-lab-section="math-frame"][data-ready="true"]');
  const opened = await page.evaluate(([l, c]) => window.mathFrameLab.open({ x: 500, y: 400 }, l, c), [latex, commands]);
  assert.equal(opened, true, 'the formula opened');
  await page.locator(`${BOARD} .mathedit[data-mode="inplace"]`).waitFor();
  return page;
}

const latexNow = (page) => page.evaluate(() => window.mathFrameLab.latex());

describe('formula editor frame in Chromium', { concurrency: 2 }, () => {
  after(closeLab);

  it('fills a column multiplication in place, one digit through an input method, and sends it with "Xong"', async (t) => {
    const page = await openFrame(t, '12\\times3', [{ cmd: 'toColumn' }]);
    const field = page.getByRole('textbox', { name: /^Ô soạn công thức/ });
    // Leaving the box for a calculation puts the focus in the key field.
    await page.waitForFunction(() => document.activeElement?.classList.contains('mathedit__field'));
    assert.equal(await page.getByRole('toolbar', { name: 'Phép đặt tính' }).count(), 1);
    assert.equal(await page.getByRole('status').filter({ hasText: 'Ô 1 trên 2' }).count(), 1);

    await page.keyboard.press('6');
    await page.waitForFunction(() => / & 6 \\end\{array\}$/.test(window.mathFrameLab.latex() ?? ''));
    await page.waitForFunction(() => [...document.querySelectorAll('[role="status"]')].some((s) => s.textContent === 'Ô 2 trên 2'));

    // An input method composing: the physical key's digit goes in, never the composed text.
    await field.evaluate((el) => {
      el.dispatchEvent(new CompositionEvent('compositionstart', { bubbles: true, data: '' }));
      el.dispatchEvent(new KeyboardEvent('keydown', { key: 'Process', code: 'Digit3', keyCode: 229, bubbles: true, cancelable: true }));
      el.value = 'ă';
      el.dispatchEvent(new InputEvent('input', { bubbles: true, data: 'ă', inputType: 'insertCompositionText' }));
      el.dispatchEvent(new CompositionEvent('compositionend', { bubbles: true, data: 'ă' }));
    });
    await page.waitForFunction(() => / & 3 & 6 \\end\{array\}$/.test(window.mathFrameLab.latex() ?? ''));
    assert.equal(await field.inputValue(), '');
    assert.doesNotMatch(await latexNow(page), /ă/);
    await page.getByRole('status').filter({ hasText: 'Đã điền hết các ô' }).waitFor({ state: 'attached' });
    // The field is named after the formula as it is read out, once it settles on the filled
    // formula (an earlier reading, with its empty cell, may still stand for a moment), and the
    // live region says the same.
    await page.waitForFunction(() => {
      const label = document.querySelector('.mathedit__field')?.getAttribute('aria-label') ?? '';
      return /^Ô soạn công thức: \S/.test(label) && !label.includes('ô trống');
    });
    const spoken = await field.getAttribute('aria-label');
    await page.waitForFunction((said) => document.querySelector('.mathedit [aria-live="polite"]')?.textContent === said, spoken.replace('Ô soạn công thức: ', ''));

    await page.getByRole('button', { name: 'Xong' }).click();
    await page.waitForFunction(() => window.mathFrameLab.latex() === null);
    await page.waitForFunction(() => window.mathFrameLab.sentMath().some((m) => /& 3 & 6 \\end\{array\}$/.test(m)));
    assert.equal(await page.locator(`${BOARD} .mathedit`).count(), 0);
    assert.deepEqual(page.problems, []);
  });

  const BARS = [
    { name: 'an addition with carries offers the carry boxes', latex: '4782+8596', keys: [], buttons: ['Ô nhớ', 'Xong'], line: null },
    { name: 'a decimal product, its digits filled, asks where its comma goes', latex: '1,2\\times3', keys: ['6', '3'], buttons: ['Dời dấu phẩy sang trái', 'Dời dấu phẩy sang phải', 'Xong'], line: 'Chọn chỗ đặt dấu phẩy của tích' },
  ];
  for (const c of BARS) {
    it(`column bar: ${c.name}`, async (t) => {
      const page = await openFrame(t, c.latex, [{ cmd: 'toColumn' }]);
      const bar = page.getByRole('toolbar', { name: 'Phép đặt tính' });
      await bar.waitFor();
      for (const k of c.keys) await page.keyboard.press(k);
      if (c.line) await bar.locator('.mathedit__notice').waitFor();
      assert.deepEqual(await bar.getByRole('button').evaluateAll((bs) => bs.map((b) => b.getAttribute('aria-label') ?? b.textContent)), c.buttons);
      if (c.line) assert.equal(await bar.locator('.mathedit__notice').textContent(), c.line);
      if (c.buttons.includes('Ô nhớ')) {
        const carry = bar.getByRole('button', { name: 'Ô nhớ' });
        assert.equal(await carry.getAttribute('aria-pressed'), 'false');
        await carry.click();
        await page.waitForFunction(() => document.querySelector('[data-id="carry"]')?.getAttribute('aria-pressed') === 'true');
        // Every command hands the focus back to the key field.
        await page.waitForFunction(() => document.activeElement?.classList.contains('mathedit__field'));
        // Escape in the bar goes back to the key field; Tab from its last control wraps round to it.
        await carry.focus();
        await page.keyboard.press('Escape');
        await page.waitForFunction(() => document.activeElement?.classList.contains('mathedit__field'));
        await bar.getByRole('button', { name: 'Xong' }).focus();
        await page.keyboard.press('Shift+Tab');
        await page.waitForFunction(() => document.activeElement?.getAttribute('data-id') === 'carry');
        await page.keyboard.press('Shift+Tab');
        await page.waitForFunction(() => document.activeElement?.classList.contains('mathedit__field'));
        assert.notEqual(await page.evaluate(() => window.mathFrameLab.latex()), null, 'still open');
      }
      assert.deepEqual(page.problems, []);
    });
  }
});
