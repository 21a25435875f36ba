// Focus helpers in a real browser: the Tab ring skips what Tab cannot
// reach, focus comes back when a panel goes, and is rescued when the
// focused row is removed.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { openLab, SIDE_BY_SIDE } from '../lib/lab.mjs';

const RING = ['ring-link', 'ring-input', 'ring-select', 'ring-box', 'ring-text'];
const activeId = (page) => page.evaluate(() => document.activeElement?.id ?? '');

export function focusCases() {
  describe('focus helpers', SIDE_BY_SIDE, () => {
    it('Tab cycles through the ring only, both ways, and comes in from outside', async (t) => {
      const page = await openLab(t, 'focus');
      await page.click('#ring-arm');
      await page.keyboard.press('Tab');
      assert.equal(await activeId(page), RING[0], 'from outside, Tab goes to the first');
      const forward = [];
      for (let i = 0; i < RING.length; i++) {
        await page.keyboard.press('Tab');
        forward.push(await activeId(page));
      }
      assert.deepEqual(forward, [...RING.slice(1), RING[0]]);
      await page.keyboard.press('Shift+Tab');
      assert.equal(await activeId(page), RING.at(-1), 'Shift+Tab on the first goes to the last');
      await page.focus('#ring-arm');
      await page.keyboard.press('Shift+Tab');
      assert.equal(await activeId(page), RING.at(-1), 'from outside, Shift+Tab goes to the last');
    });

    it('swallows Tab in a ring with nothing to focus', async (t) => {
      const page = await openLab(t, 'focus');
      await page.click('#ring-empty-arm');
      await page.keyboard.press('Tab');
      assert.equal(await activeId(page), 'ring-empty-arm');
    });

    it('a closed panel gives focus back to what had it', async (t) => {
      const page = await openLab(t, 'focus');
      await page.click('#panel-open');
      await page.keyboard.press('Tab');
      assert.equal(await activeId(page), 'panel-close');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.activeElement?.id === 'panel-open');
    });

    it('rescues focus when the focused row goes', async (t) => {
      const page = await openLab(t, 'focus');
      await page.focus('#rescue-Bài2');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.activeElement?.id === 'rescue-head');
      assert.equal(await page.locator('#rescue-Bài2').count(), 0);
    });
  });
}
