// A busy submit button: Enter in a field of its form (the browser's implicit
// submission, which jsdom does not do) and a click submit nothing more, and
// the button keeps focus.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { openLab } from '../lib/lab.mjs';

export function buttonCases() {
  describe('Button', () => {
    it('once busy, swallows Enter in the field and clicks, and keeps focus', async (t) => {
      const page = await openLab(t, 'button');
      const form = page.locator('form[data-lab-sent]');
      const sent = () => form.getAttribute('data-lab-sent');
      await form.locator('input').press('Enter');
      assert.equal(await sent(), '1', 'Enter in the field submits the first time');
      const button = form.locator('button[type="submit"]');
      assert.equal(await button.getAttribute('data-state'), 'sending');
      assert.equal(await button.getAttribute('aria-busy'), 'true');
      await form.locator('input').press('Enter');
      await button.click();
      await page.keyboard.press('Enter');
      assert.equal(await sent(), '1');
      assert.equal(await button.evaluate((b) => b === document.activeElement && !b.disabled), true);
    });
  });
}
