// The corner toast beside a panel: left of it with bottoms aligned while
// 280 px are free to its left, measured again on every resize.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { openLab, rectOf, SIDE_BY_SIDE } from '../lib/lab.mjs';

const GAP = 16; // toast to panel
const CORNER = 24; // the corner host's distance from the window's walls

const near = (actual, expected, what) => assert.ok(Math.abs(actual - expected) < 0.6, `${what}: ${actual} should be ${expected}`);
const hostPlace = (page) => page.locator('[data-toast-host]').evaluate((h) => h.dataset.place ?? 'corner');

async function assertCorner(page, width, height) {
  const host = await rectOf(page, '[data-toast-host]');
  near(host.right, width - CORNER, 'right');
  near(host.bottom, height - CORNER, 'bottom');
}

export function toastCases() {
  describe('Toast in the corner', SIDE_BY_SIDE, () => {
    it('stands left of the panel, bottoms aligned, and follows resizes', async (t) => {
      const page = await openLab(t, 'toast');
      await page.click('#toast-beside');
      await page.waitForSelector('[data-toast-host] [data-component="Comp_Toast"]');
      assert.equal(await hostPlace(page), 'beside');
      const check = async () => {
        const panel = await rectOf(page, '#toast-panel');
        const toast = await rectOf(page, '[data-toast-host] [data-component="Comp_Toast"]');
        near(toast.right, panel.left - GAP, 'toast right');
        near(toast.bottom, panel.bottom, 'toast bottom');
      };
      await check();
      // 560 − 24 − 320 = 216 px left of the panel: too little, the corner again
      await page.setViewportSize({ width: 560, height: 700 });
      await page.waitForFunction(() => !document.querySelector('[data-toast-host]')?.dataset.place);
      await assertCorner(page, 560, 700);
      await page.setViewportSize({ width: 1100, height: 760 });
      await page.waitForFunction(() => document.querySelector('[data-toast-host]')?.dataset.place === 'beside');
      await check();
    });

    it('without beside sits in the corner; one toast at a time', async (t) => {
      const page = await openLab(t, 'toast');
      await page.click('#toast-corner');
      await page.waitForSelector('[data-toast-host] [data-component="Comp_Toast"]');
      assert.equal(await hostPlace(page), 'corner');
      await assertCorner(page, 1280, 800);
      assert.equal(await page.locator('[data-toast-host] [data-component="Comp_Toast"]').count(), 1);
      await page.click('#toast-hide');
      await page.waitForFunction(() => !document.querySelector('[data-toast-host]'));
    });
  });

  describe('FitName', () => {
    it('shortens a name that does not fit and tries the full name again when the box widens', async (t) => {
      const page = await openLab(t, 'fitname');
      const states = () => page.locator('[data-component="Comp_FitName"]').evaluateAll((els) => els.map((e) => `${e.dataset.state}:${e.textContent}`));
      assert.deepEqual(await states(), ['full:Nguyễn Thị Minh Khai', 'full:Trần Văn An', 'full:Lê Hoàng Bảo Ngọc Anh']);
      await page.click('#fitname-toggle');
      await page.waitForFunction(() => document.querySelectorAll('[data-component="Comp_FitName"][data-state="short"]').length === 2);
      assert.deepEqual(await states(), ['short:Nguyễn … Khai', 'full:Trần Văn An', 'short:Lê … Anh']);
      assert.equal(await page.locator('[data-component="Comp_FitName"]').first().getAttribute('title'), 'Nguyễn Thị Minh Khai');
      await page.click('#fitname-toggle');
      await page.waitForFunction(() => document.querySelectorAll('[data-component="Comp_FitName"][data-state="short"]').length === 0);
    });
  });
}
