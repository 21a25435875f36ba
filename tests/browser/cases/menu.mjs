// Floating menus: where they open against the walls of their bounds, the
// shared menu keys, and what closes them.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { activeInfo, openLab, rectOf, SIDE_BY_SIDE } from '../lib/lab.mjs';

const DROP = 4; // anchor to a menu below or above it
const SIDE = 8; // anchor to a menu beside it

const near = (actual, expected, what) => assert.ok(Math.abs(actual - expected) < 0.6, `${what}: ${actual} should be ${expected}`);

async function openMenu(page, id) {
  await page.click(`#menu-${id}`);
  const menu = page.locator(`[role="menu"]:has([data-lab-menu="${id}"])`);
  await menu.waitFor();
  await page.waitForFunction((id) => document.querySelector(`[data-lab-menu="${id}"]`)?.closest('[role="menu"]')?.dataset.state === 'open', id);
  return menu;
}

const menuOpen = (page, id) => page.evaluate((id) => !!document.querySelector(`[data-lab-menu="${id}"]`), id);

export function menuCases() {
  describe('FloatMenu', SIDE_BY_SIDE, () => {
    const places = [
      { id: 'top-start', expect: (a, m) => [['left', m.left, a.left], ['top', m.top, a.bottom + DROP]] },
      { id: 'top-end', expect: (a, m) => [['right', m.right, a.right], ['top', m.top, a.bottom + DROP]] },
      // no room below inside the stage: opens above its button
      { id: 'bottom-start', expect: (a, m) => [['left', m.left, a.left], ['bottom', m.bottom, a.top - DROP]] },
      { id: 'beside', expect: (a, m) => [['left', m.left, a.right + SIDE], ['top', m.top, a.top]] },
      // no room on the right: the other side
      { id: 'beside-wall', expect: (a, m) => [['right', m.right, a.left - SIDE], ['top', m.top, a.top]] },
    ];
    for (const { id, expect } of places) {
      it(`places the ${id} menu against its anchor and keeps it inside the stage`, async (t) => {
        const page = await openLab(t, 'menu');
        await openMenu(page, id);
        const a = await rectOf(page, `#menu-${id}`);
        const m = await rectOf(page, `[role="menu"]:has([data-lab-menu="${id}"])`);
        const stage = await rectOf(page, '#menu-stage');
        for (const [what, actual, want] of expect(a, m)) near(actual, want, what);
        assert.ok(m.left >= stage.left && m.right <= stage.right && m.top >= stage.top && m.bottom <= stage.bottom, JSON.stringify({ m, stage }));
        assert.equal((await activeInfo(page)).text, 'Mục 1', 'the first item has focus');
      });
    }

    it('cycles with the arrows and jumps with Home and End', async (t) => {
      const page = await openLab(t, 'menu');
      await openMenu(page, 'top-end');
      const steps = [
        ['ArrowDown', 'Mục 2'],
        ['End', 'Mục 4'],
        ['ArrowDown', 'Mục 1'],
        ['ArrowUp', 'Mục 4'],
        ['Home', 'Mục 1'],
      ];
      for (const [key, want] of steps) {
        await page.keyboard.press(key);
        assert.equal((await activeInfo(page)).text, want, `after ${key}`);
      }
    });

    it('Escape closes only the innermost menu and gives focus back to its anchor', async (t) => {
      const page = await openLab(t, 'menu');
      await openMenu(page, 'top-start');
      await openMenu(page, 'top-start-inner');
      await page.keyboard.press('Escape');
      assert.equal(await menuOpen(page, 'top-start-inner'), false);
      assert.equal(await menuOpen(page, 'top-start'), true);
      assert.equal((await activeInfo(page)).id, 'menu-top-start-inner');
      await page.keyboard.press('Escape');
      assert.equal(await menuOpen(page, 'top-start'), false);
      assert.equal((await activeInfo(page)).id, 'menu-top-start');
    });

    it('a press in a nested menu keeps the outer one; a press outside closes both', async (t) => {
      const page = await openLab(t, 'menu');
      await openMenu(page, 'top-start');
      await openMenu(page, 'top-start-inner');
      await page.locator('[data-lab-menu="top-start-inner"] [role="menuitem"]').first().click();
      assert.equal(await menuOpen(page, 'top-start'), true);
      await openMenu(page, 'top-start-inner');
      await page.mouse.click(700, 300);
      assert.equal(await menuOpen(page, 'top-start-inner'), false);
      assert.equal(await menuOpen(page, 'top-start'), false);
    });

    it('stays open while its own items scroll and closes when the list under it scrolls', async (t) => {
      const page = await openLab(t, 'menu');
      const menu = await openMenu(page, 'in-list');
      await menu.evaluate((el) => {
        el.scrollTop = 60;
      });
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      assert.ok((await menu.evaluate((el) => el.scrollTop)) > 0, 'the long menu scrolls');
      assert.equal(await menuOpen(page, 'in-list'), true);
      await page.locator('#menu-list').evaluate((el) => {
        el.scrollTop = 40;
      });
      await page.waitForFunction(() => !document.querySelector('[data-lab-menu="in-list"]'));
    });

    it('closes when the window is resized', async (t) => {
      const page = await openLab(t, 'menu');
      await openMenu(page, 'beside');
      await page.setViewportSize({ width: 1200, height: 780 });
      await page.waitForFunction(() => !document.querySelector('[data-lab-menu="beside"]'));
    });
  });
}
