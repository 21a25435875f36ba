// The icon tooltip bubble: its gaps to the button or the tool rail, which
// buttons get one, and the title parked while it shows.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { openLab, rectOf, SIDE_BY_SIDE } from '../lib/lab.mjs';

const GAP = 8;
const TIP = '[role="tooltip"]';

// Placement rounds to whole pixels.
const near = (actual, expected, what) => assert.ok(Math.abs(actual - expected) <= 1, `${what}: ${actual} should be ${expected}`);
const mid = (r, axis) => (axis === 'x' ? (r.left + r.right) / 2 : (r.top + r.bottom) / 2);

async function hoverTip(page, selector) {
  await page.hover(selector);
  await page.waitForSelector(`${TIP}:not([hidden])`);
  return { tip: await rectOf(page, TIP), button: await rectOf(page, selector), text: await page.locator(TIP).textContent() };
}

const tipShown = (page) => page.locator(TIP).evaluate((el) => !el.hidden).catch(() => false);

export function tipCases() {
  describe('icon tooltips', SIDE_BY_SIDE, () => {
    const places = [
      { id: 'tip-mid', text: 'Cài đặt', check: (b, tip) => [['bottom', tip.bottom, b.top - GAP], ['centre', mid(tip, 'x'), mid(b, 'x')]] },
      // too close to the window's top for above
      { id: 'tip-top', text: 'Sao', check: (b, tip) => [['top', tip.top, b.bottom + GAP], ['centre', mid(tip, 'x'), mid(b, 'x')]] },
      { id: 'tip-rail', text: 'Bút', rail: '.lab-rail-left', check: (b, tip, rail) => [['left', tip.left, rail.right + GAP], ['middle', mid(tip, 'y'), mid(b, 'y')]] },
      // right of this rail is past the window: left of it
      { id: 'tip-rail-right', text: 'Tẩy', rail: '.lab-rail-right', check: (b, tip, rail) => [['right', tip.right, rail.left - GAP], ['middle', mid(tip, 'y'), mid(b, 'y')]] },
    ];
    for (const { id, text, rail, check } of places) {
      it(`places the bubble of #${id}`, async (t) => {
        const page = await openLab(t, 'tips');
        const shown = await hoverTip(page, `#${id}`);
        assert.equal(shown.text, text);
        const r = rail ? await rectOf(page, rail) : null;
        for (const [what, actual, want] of check(shown.button, shown.tip, r)) near(actual, want, what);
        assert.ok(shown.tip.left >= 4 && shown.tip.top >= 4 && shown.tip.right <= 1276 && shown.tip.bottom <= 796, 'inside the window');
        await page.mouse.move(640, 700);
        await page.waitForFunction(() => document.querySelector('[role="tooltip"]').hidden);
      });
    }

    it('gives none to a button with visible text or one marked off', async (t) => {
      const page = await openLab(t, 'tips');
      for (const id of ['tip-text', 'tip-off']) {
        await page.hover(`#${id}`);
        await page.evaluate(() => new Promise((r) => requestAnimationFrame(r)));
        assert.equal(await tipShown(page), false, id);
      }
    });

    it('wraps a long name inside its maximum width', async (t) => {
      const page = await openLab(t, 'tips');
      const short = await hoverTip(page, '#tip-mid');
      const long = await hoverTip(page, '#tip-long');
      assert.ok(long.tip.height > short.tip.height * 1.5, `wrapped: ${long.tip.height} vs ${short.tip.height}`);
      assert.ok(long.tip.width < 1280 / 2, `width ${long.tip.width}`);
    });

    it('parks the title while shown and puts back the one the screen set meanwhile', async (t) => {
      const page = await openLab(t, 'tips');
      const b = page.locator('#tip-title');
      assert.equal((await hoverTip(page, '#tip-title')).text, 'Bút');
      assert.equal(await b.getAttribute('title'), null, 'no browser popup on top');
      assert.equal(await b.getAttribute('aria-label'), 'Bút');
      await b.evaluate((el) => el.setAttribute('title', 'Bút dạ'));
      await page.waitForFunction(() => document.querySelector('[role="tooltip"]').textContent === 'Bút dạ');
      await page.mouse.move(640, 700);
      await page.waitForFunction(() => document.querySelector('[role="tooltip"]').hidden);
      assert.equal(await b.getAttribute('title'), 'Bút dạ');
      assert.equal(await b.getAttribute('aria-label'), null);
    });

    it('shows on keyboard focus, redraws a new name and hides on Escape', async (t) => {
      const page = await openLab(t, 'tips');
      await page.focus('#tip-mid');
      await page.keyboard.press('Tab'); // a keyboard move: focus-visible
      await page.waitForFunction(() => document.activeElement?.id === 'tip-title' && !document.querySelector('[role="tooltip"]').hidden);
      assert.equal(await page.locator(TIP).textContent(), 'Bút');
      await page.locator('#tip-title').evaluate((el) => el.setAttribute('aria-label', 'Bút chì'));
      await page.waitForFunction(() => document.querySelector('[role="tooltip"]').textContent === 'Bút chì');
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => document.querySelector('[role="tooltip"]').hidden);
    });
  });
}
