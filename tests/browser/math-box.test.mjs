// The formula box on the kit lab page over a real editor session: typing,
// keypad taps on a touch screen, input-method composition, holes, personal
// templates and column arithmetic.
//   node --test tests/browser/math-box.test.mjs
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { closeLab, lab, LAB_WAIT_MS } from './lib/lab.mjs';
import { newContext } from './lib/context.mjs';

async function openBox(t, query = {}, touch = false, clock = false) {
  const { browser, server } = await lab();
  const context = await newContext(browser, {
    viewport: touch ? { width: 900, height: 800 } : { width: 1280, height: 800 },
    hasTouch: touch,
    isMobile: touch,
    reducedMotion: 'reduce',
  });
  t.after(() => context.close());
  context.setDefaultTimeout(LAB_WAIT_MS);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.problems = problems;
  if (clock) await page.clock.install();
  await page.goto(`${server.url}lab.html?${new URLSearchParams({ only: 'math-box', ...query })}`);
  await page.waitForSelector('[data-testid="math-box"]');
  // A clock that only moves when a test moves it, however slow the machine.
  if (clock) await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1_000);
  return page;
}

const latex = (page) => page.evaluate(() => window.mathBoxLab.latex());
const untilLatex = (page, want) =>
  page.waitForFunction((w) => window.mathBoxLab.latex().replace(/\s+/g, '') === w, want.replace(/\s+/g, ''));
const field = (page) => page.getByTestId('math-box-source');

describe('the formula box in Chromium', { concurrency: true }, () => {
  after(closeLab);

  it('writes a fraction and a root by typing, with the command list', async (t) => {
    const page = await openBox(t);
    await field(page).press('1');
    await field(page).press('/');
    await field(page).press('2');
    await untilLatex(page, '\\frac{1}{2}');
    await page.keyboard.press('End');
    await field(page).pressSequentially(' + \\sqr');
    await page.getByRole('listbox').waitFor();
    await page.keyboard.press('Enter');
    await page.keyboard.type('9');
    await page.waitForFunction(() => /\\sqrt\{9\}/.test(window.mathBoxLab.latex()));
    assert.equal((await latex(page)).replace(/\s+/g, ''), '\\frac{1}{2}+\\sqrt{9}');
    assert.deepEqual(page.problems, []);
  });

  it('tabs through the holes, and Done names the holes left', async (t) => {
    const page = await openBox(t);
    await field(page).pressSequentially('\\frac');
    await page.getByRole('option').filter({ has: page.locator('.mbx-ac-label', { hasText: /^Phân số$/ }) }).click();
    await page.keyboard.press('Control+Enter');
    await page.getByTestId('math-box-msg').filter({ hasText: 'Còn 2 ô trống □' }).waitFor();
    await page.keyboard.type('3');
    await page.keyboard.press('Tab');
    await page.keyboard.type('4');
    await untilLatex(page, '\\frac{3}{4}');
    await page.keyboard.press('Control+Enter');
    await page.getByTestId('math-box-closed').filter({ hasText: 'finish note:put' }).waitFor();
  });

  it('keeps a composed letter and offers a missing brace on Done', async (t) => {
    const page = await openBox(t);
    await field(page).pressSequentially('\\text{');
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Input.imeSetComposition', { text: 'a', selectionStart: 1, selectionEnd: 1 });
    await cdp.send('Input.imeSetComposition', { text: 'ă', selectionStart: 1, selectionEnd: 1 });
    await cdp.send('Input.insertText', { text: 'ă' });
    assert.equal(await field(page).inputValue(), '\\text{ă}');
    await untilLatex(page, '\\text{ă}');
    await field(page).fill('x^{2');
    await page.keyboard.press('Control+Enter');
    await page.getByTestId('math-box-msg').filter({ hasText: 'Thiếu dấu } — mỗi dấu { cần một dấu } đóng. Sửa xong mới đưa lên được.' }).waitFor();
    await page.getByRole('button', { name: 'Thêm dấu }' }).click();
    assert.equal(await field(page).inputValue(), 'x^{2}');
    await untilLatex(page, 'x^{2}');
  });

  it('saves a personal template and brings it back by its shortcut', async (t) => {
    const page = await openBox(t);
    await field(page).pressSequentially('a^2 + b^2');
    await page.waitForFunction(() => /a\^\{?2\}?\+b\^\{?2\}?/.test(window.mathBoxLab.latex().replace(/\s+/g, '')));
    const saved = await latex(page);
    await page.getByRole('tab', { name: 'Mẫu công thức' }).click();
    await page.getByRole('button', { name: 'Lưu làm mẫu' }).click();
    await page.getByLabel('Tên mẫu').fill('Tổng bình phương');
    await page.getByLabel('Mã tắt').fill('TBP');
    await page.getByRole('button', { name: 'Lưu mẫu' }).click();
    await page.getByRole('status').filter({ hasText: 'Đã lưu mẫu “Tổng bình phương” · gõ tbp rồi Tab để gọi' }).waitFor();
    await field(page).fill('');
    await field(page).pressSequentially('tbp');
    await page.getByTestId('math-box-snip').filter({ hasText: 'mẫu của bạn' }).waitFor();
    await page.keyboard.press('Tab');
    await untilLatex(page, saved);
    // A second template with the same shortcut is refused with its reason.
    await page.getByRole('button', { name: 'Lưu làm mẫu' }).click();
    await page.getByLabel('Tên mẫu').fill('Lần hai');
    await page.getByLabel('Mã tắt').fill('tbp');
    await page.getByRole('button', { name: 'Lưu mẫu' }).click();
    await page.getByRole('alert').filter({ hasText: 'Mã “tbp” đã có mẫu dùng — chọn mã khác.' }).waitFor();
  });

  it('turns a typed sum into column arithmetic', async (t) => {
    const page = await openBox(t, { band: 'G3_5' });
    await page.getByRole('button', { name: 'Đặt tính', exact: true }).click();
    await page.getByTestId('math-box-msg').filter({ hasText: 'Gõ 27+45 rồi bấm Đặt tính' }).waitFor();
    await field(page).pressSequentially('27+45');
    await page.getByRole('button', { name: 'Đặt tính', exact: true }).click();
    await page.waitForFunction(() => window.mathBoxLab.calc() !== null);
  });

  it('writes a fraction and a root from the keypad on a touch screen', async (t) => {
    const page = await openBox(t, { sheet: '1' }, true);
    const key = (name) => page.locator('.mbx-pad').getByRole('button', { name, exact: true }).tap();
    await key('7');
    await key('Phân số: số vừa bấm thành tử số');
    await key('8');
    await untilLatex(page, '\\frac{7}{8}');
    await key('Cộng');
    await key('Căn bậc hai');
    await key('9');
    await untilLatex(page, '\\frac{7}{8}+\\sqrt{9}');
    // The control bar's Backspace takes the 9, then the root's hole stays.
    await page.getByRole('toolbar', { name: 'Phím điều khiển' }).getByRole('button', { name: 'Xoá lùi' }).tap();
    assert.doesNotMatch(await field(page).inputValue(), /9/);
    assert.equal(await field(page).getAttribute('inputmode'), 'none');
  });

  it('pastes one formula without its dollar signs and leaves other text to the browser', async (t) => {
    const page = await openBox(t);
    const paste = (text) =>
      field(page).evaluate((el, txt) => {
        const data = new DataTransfer();
        data.setData('text/plain', txt);
        const e = new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true });
        el.dispatchEvent(e);
        return e.defaultPrevented;
      }, text);
    assert.equal(await paste('$x^{2}$'), true);
    assert.equal(await field(page).inputValue(), 'x^{2}');
    assert.equal(await paste('$a$ và $b$'), false);
    assert.equal(await field(page).inputValue(), 'x^{2}');
  });

  it('types "*" as times after a digit', async (t) => {
    const page = await openBox(t);
    await field(page).pressSequentially('2*3');
    assert.equal(await field(page).inputValue(), '2 \\times 3');
  });

  for (const [what, act, call] of [
    ['a click outside commits', (page) => page.getByTestId('outside').click(), 'finish'],
    ['Escape cancels', (page) => page.keyboard.press('Escape'), 'cancel'],
    ['the close button cancels', (page) => page.getByRole('button', { name: 'Đóng' }).click(), 'cancel'],
  ]) {
    it(what, async (t) => {
      const page = await openBox(t);
      await field(page).pressSequentially('x');
      await untilLatex(page, 'x');
      await act(page);
      assert.equal(await page.getByTestId('math-box-closed').textContent(), call);
    });
  }

  it('checks the source only once typing has stopped for 700 ms', async (t) => {
    const page = await openBox(t, {}, false, true);
    await field(page).fill('x^{2');
    await page.clock.runFor(600);
    await field(page).pressSequentially(' ');
    await page.clock.runFor(600);
    assert.equal(await page.getByTestId('math-box-msg').count(), 0);
    await page.clock.runFor(100);
    await page.getByTestId('math-box-msg').filter({ hasText: 'Thiếu dấu }' }).waitFor();
  });

  it('selects a hole tapped in the preview', async (t) => {
    const page = await openBox(t);
    await field(page).pressSequentially('\\frac');
    await page.getByRole('option').filter({ has: page.locator('.mbx-ac-label', { hasText: /^Phân số$/ }) }).click();
    await page.keyboard.type('1');
    const preview = page.getByTestId('math-box-preview');
    await page.waitForFunction(() => /\\frac\{1\}\{\\square\}/.test(window.mathBoxLab.latex()));
    const box = await preview.boundingBox();
    // The denominator's hole sits in the lower half, across the middle.
    await preview.click({ position: { x: box.width / 2, y: box.height * 0.78 } });
    const [a, b] = await field(page).evaluate((el) => [el.selectionStart, el.selectionEnd]);
    assert.equal((await field(page).inputValue()).slice(a, b), '□');
  });

  it('keeps a picked symbol on the recent tab', async (t) => {
    const page = await openBox(t);
    await page.getByRole('tab', { name: 'Gần đây' }).click();
    await page.getByText('Công thức bạn vừa đưa lên Bài của bạn sẽ hiện ở đây để dùng lại.').waitFor();
    await page.getByRole('tab', { name: 'Thường dùng' }).click();
    await page.getByRole('button', { name: 'Căn bậc hai', exact: true }).click();
    await page.getByRole('tab', { name: 'Gần đây' }).click();
    await page.getByRole('tabpanel').getByRole('button', { name: 'Căn bậc hai', exact: true }).waitFor();
    assert.equal(await field(page).inputValue(), '\\sqrt{□}');
  });

  it('edits an existing formula, follows undo from the session, and deletes it', async (t) => {
    const page = await openBox(t, { latex: '\\frac{1}{2}' });
    assert.equal(await field(page).inputValue(), '\\frac{1}{2}');
    assert.equal(await page.getByRole('dialog').getAttribute('aria-label'), 'Sửa công thức');
    await field(page).press('End');
    await field(page).pressSequentially('+x');
    await page.waitForFunction(() => window.mathBoxLab.latex().includes('x'));
    await page.keyboard.press('Control+z');
    await page.waitForFunction(() => !window.mathBoxLab.latex().includes('x'));
    assert.doesNotMatch(await field(page).inputValue(), /x/);
    await page.getByRole('button', { name: 'Xoá công thức' }).click();
    assert.equal(await page.getByTestId('math-box-closed').textContent(), 'delete note:deleted');
  });

  it('moves through the holes with "Ô tiếp" on a touch screen', async (t) => {
    const page = await openBox(t, { sheet: '1' }, true);
    const key = (name) => page.locator('.mbx-pad').getByRole('button', { name, exact: true }).tap();
    await key('Phân số');
    await key('5');
    await page.getByRole('toolbar', { name: 'Phím điều khiển' }).getByRole('button', { name: 'Ô tiếp' }).tap();
    await key('6');
    await untilLatex(page, '\\frac{5}{6}');
  });

  it('commits 80 ms after focus falls to nothing, unless it came back', async (t) => {
    const page = await openBox(t, {}, false, true);
    await field(page).pressSequentially('x');
    await field(page).evaluate((el) => el.blur());
    await page.clock.runFor(40);
    await field(page).focus();
    await page.clock.runFor(80);
    assert.equal(await page.getByTestId('math-box').count(), 1);
    await field(page).evaluate((el) => el.blur());
    await page.clock.runFor(79);
    assert.equal(await page.getByTestId('math-box').count(), 1);
    await page.clock.runFor(1);
    assert.equal(await page.getByTestId('math-box-closed').textContent(), 'finish');
  });

  it('writes a sum from the keypad of the youngest level, without a code field', async (t) => {
    const page = await openBox(t, { sheet: '1', band: 'G1_2' }, true);
    await page.getByText('Chạm số bên dưới để viết phép tính.').waitFor();
    const key = (name) => page.locator('.mbx-pad').getByRole('button', { name, exact: true }).tap();
    for (const k of ['1', '2', 'Cộng', '3', 'Dấu phẩy thập phân', '5']) await key(k);
    await untilLatex(page, '12+3{,}5');
    await page.getByRole('button', { name: 'Xong' }).tap();
    assert.equal(await page.getByTestId('math-box-closed').textContent(), 'finish note:put');
  });

  for (const [band, before, after] of [
    ['G1_2', false, false],
    ['G3_5', false, true],
    ['G6_12', true, true],
  ]) {
    it(`shows the code field on a ${band} touch screen: ${before}, after "Xem mã": ${after}`, async (t) => {
      const page = await openBox(t, { sheet: '1', band }, true);
      assert.equal(await field(page).isVisible(), before);
      const show = page.getByRole('button', { name: 'Xem mã' });
      if ((await show.count()) > 0) await show.tap();
      assert.equal(await field(page).isVisible(), after);
    });
  }
});
