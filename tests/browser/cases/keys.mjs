// The command palette's keys in a real browser, its recent list, the
// shortcut sheet, and the student's own keys while typing.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { openLab, SIDE_BY_SIDE } from '../lib/lab.mjs';

const BOX = '[data-component="Comp_CommandPalette"]';
const activeId = (page) => page.evaluate(() => document.activeElement?.id ?? '');
const ran = (page) => page.locator('#keys-ran').textContent();
const selected = (page) => page.locator(`${BOX} [role="option"][aria-selected="true"] .kit-cmdk-label`).textContent();
const labels = (page) => page.locator(`${BOX} [role="option"] .kit-cmdk-label`).allTextContents();
const heads = (page) => page.locator(`${BOX} .kit-cmdk-head`).allTextContents();
const isOpen = (page) => page.locator(BOX).count().then((n) => n > 0);

async function openFromChat(page) {
  await page.focus('#keys-chat');
  await page.keyboard.press('Control+k');
  await page.waitForSelector(BOX);
  assert.equal(await page.evaluate(() => document.activeElement?.classList.contains('kit-cmdk-input')), true, 'focus in the search box');
}

export function keyCases() {
  describe('command palette', SIDE_BY_SIDE, () => {
    it('opens with Ctrl+K while typing, finds by plain words, runs with Enter and gives focus back', async (t) => {
      const page = await openLab(t, 'keys');
      await openFromChat(page);
      assert.deepEqual(await heads(page), ['Lúc này', 'Lệnh']);
      await page.keyboard.type('dem gio');
      assert.equal(await selected(page), 'Đếm giờ');
      assert.equal(await page.locator(`${BOX} [aria-live="polite"]`).textContent(), 'Đếm giờ · 1 kết quả');
      await page.keyboard.press('Enter');
      assert.equal(await isOpen(page), false);
      assert.equal(await ran(page), 'timer');
      await page.waitForFunction(() => document.activeElement?.id === 'keys-chat');
    });

    const queries = [
      ['tt', 'Tập trung'], // initials
      ['hen gio', 'Đếm giờ'], // alias
      ['an', 'Trần Văn An'],
    ];
    for (const [q, want] of queries) {
      it(`selects “${want}” first for “${q}”`, async (t) => {
        const page = await openLab(t, 'keys');
        await openFromChat(page);
        await page.keyboard.type(q);
        assert.equal(await selected(page), want);
      });
    }

    it('arrows wrap, Home and End jump, Tab stays, and keys do not reach the page', async (t) => {
      const page = await openLab(t, 'keys');
      await openFromChat(page);
      const rows = await labels(page);
      assert.equal(rows.at(-1), 'Rời lớp', 'the danger item comes last');
      assert.equal(rows.includes('Báo lỗi kết nối'), false, 'search-only items wait for two words');
      const steps = [
        ['ArrowUp', rows.at(-1)],
        ['ArrowDown', rows[0]],
        ['End', rows.at(-1)],
        ['Home', rows[0]],
        ['ArrowDown', rows[1]],
        ['Tab', rows[1]],
      ];
      for (const [key, want] of steps) {
        await page.keyboard.press(key);
        assert.equal(await selected(page), want, `after ${key}`);
      }
      assert.equal(await page.evaluate(() => document.activeElement?.classList.contains('kit-cmdk-input')), true);
      await page.keyboard.press('Control+Shift+m'); // own key: stopped in the search box
      assert.equal(await ran(page), '');
    });

    it('Escape clears the query, leaves the second step, then closes with focus back', async (t) => {
      const page = await openLab(t, 'keys');
      await openFromChat(page);
      await page.keyboard.type('nen bang');
      await page.keyboard.press('Enter');
      await page.waitForSelector(`${BOX}[data-state="step"]`);
      assert.equal(await page.locator(`${BOX} input`).getAttribute('placeholder'), 'Chọn việc…');
      assert.deepEqual(await labels(page), ['Nền sáng', 'Nền bảng đen']);
      await page.keyboard.type('den');
      await page.keyboard.press('Escape');
      assert.equal(await page.locator(`${BOX} input`).inputValue(), '');
      await page.keyboard.press('Backspace');
      await page.waitForSelector(`${BOX}[data-state="search"]`);
      await page.keyboard.press('Escape');
      assert.equal(await isOpen(page), false);
      assert.equal(await activeId(page), 'keys-chat');
    });

    it('keeps chosen commands as recent, never a danger one, and remembers them per scope', async (t) => {
      const page = await openLab(t, 'keys');
      for (const q of ['tap trung', 'roi lop', 'nen bang']) {
        await openFromChat(page);
        await page.keyboard.type(q);
        await page.keyboard.press('Enter');
        if (q === 'nen bang') await page.keyboard.press('Enter'); // the step's first choice
      }
      assert.equal(await ran(page), 'focus leave theme-light');
      await page.reload();
      await page.waitForSelector('[data-lab-section="keys"]');
      await openFromChat(page);
      assert.deepEqual(await heads(page), ['Lúc này', 'Gần đây', 'Lệnh']);
      const recent = await page.locator(`${BOX} .kit-cmdk-group:nth-child(2) .kit-cmdk-label`).allTextContents();
      assert.deepEqual(recent, ['Đổi nền bảng', 'Tập trung']);
      assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('moravine.palette.recent.lab'))), ['theme', 'focus']);
    });

    it('does not open over a confirmation; a press outside closes it', async (t) => {
      const page = await openLab(t, 'keys');
      await page.click('#keys-scrim');
      await page.keyboard.press('Control+k');
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(r)));
      assert.equal(await isOpen(page), false);
      await page.click('#keys-scrim-close');
      await openFromChat(page);
      await page.mouse.click(5, 790);
      assert.equal(await isOpen(page), false);
    });
  });

  describe('own keys and the shortcut sheet', SIDE_BY_SIDE, () => {
    it('Ctrl+Shift+M, O, C and H run their actions while typing in the chat', async (t) => {
      const page = await openLab(t, 'keys');
      await page.focus('#keys-chat');
      for (const k of ['m', 'o', 'c', 'h']) await page.keyboard.press(`Control+Shift+${k}`);
      assert.equal(await ran(page), 'key-mic key-cam key-chat key-hand');
      assert.equal(await page.locator('#keys-chat').inputValue(), '', 'nothing typed');
      await page.keyboard.press('Control+Alt+Shift+m');
      assert.equal(await ran(page), 'key-mic key-cam key-chat key-hand', 'never with Alt');
    });

    it('"?" opens the sheet on its close button, Tab stays in it, Escape gives focus back', async (t) => {
      const page = await openLab(t, 'keys');
      await page.focus('#keys-before');
      await page.keyboard.press('?');
      await page.waitForSelector('[data-component="Comp_KeysSheet"]');
      assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Đóng phím tắt');
      await page.keyboard.press('Tab');
      await page.keyboard.press('Shift+Tab');
      assert.equal(await page.evaluate(() => !!document.activeElement?.closest('[data-component="Comp_KeysSheet"]')), true);
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => !document.querySelector('[data-component="Comp_KeysSheet"]'));
      assert.equal(await activeId(page), 'keys-before');
      await page.focus('#keys-chat');
      await page.keyboard.press('?');
      assert.equal(await page.locator('[data-component="Comp_KeysSheet"]').count(), 0, 'not while typing');
    });
  });
}
