// Wall snap: strips that hold a whole number of 16:9 tiles and move one
// tile per wheel gesture.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { openLab, SIDE_BY_SIDE } from '../lib/lab.mjs';
import { WHEEL_PAUSE_MS } from '../../../packages/classroom-kit/src/logic/wall-snap.ts';

const GAP = 8;
const near = (actual, expected, what) => assert.ok(Math.abs(actual - expected) < 0.6, `${what}: ${actual} should be ${expected}`);

const stripOf = (page, id) =>
  page.locator(`#${id}`).evaluate((el) => ({
    col: el.style.getPropertyValue('--wall-col'),
    row: el.style.getPropertyValue('--wall-row'),
    width: el.clientWidth,
    height: el.clientHeight,
    tiles: [...el.children].map((c) => c.getBoundingClientRect()),
    scroll: [el.scrollLeft, el.scrollTop],
  }));

export function wallCases() {
  describe('wall snap', SIDE_BY_SIDE, () => {
    it('a row of eight in 880 px takes the width at which five fill it', async (t) => {
      const page = await openLab(t, 'wall');
      await page.waitForFunction(() => document.getElementById('wall-x').style.getPropertyValue('--wall-col') !== '');
      const s = await stripOf(page, 'wall-x');
      near(parseFloat(s.col), (880 - 4 * GAP) / 5, '--wall-col');
      near(s.tiles[0].width, parseFloat(s.col), 'tile width');
      near(5 * s.tiles[0].width + 4 * GAP, s.width, 'five tiles fill the strip');
    });

    it('a row of three with room for five keeps natural tile widths', async (t) => {
      const page = await openLab(t, 'wall');
      await page.waitForFunction(() => document.getElementById('wall-few').dataset.snap === 'x');
      const s = await stripOf(page, 'wall-few');
      assert.equal(s.col, '');
      for (const tile of s.tiles) near(tile.width, 160, 'natural width');
    });

    it('a column of 400 px takes the row height at which three fill it', async (t) => {
      const page = await openLab(t, 'wall');
      await page.waitForFunction(() => document.getElementById('wall-y').dataset.snap === 'y');
      const s = await stripOf(page, 'wall-y');
      near(parseFloat(s.row), (400 - 2 * GAP) / 3, '--wall-row');
      near(s.tiles[0].height, parseFloat(s.row), 'tile height');
    });

    it('one wheel gesture moves the row by one tile', async (t) => {
      const page = await openLab(t, 'wall');
      await page.waitForFunction(() => document.getElementById('wall-x').style.getPropertyValue('--wall-col') !== '');
      const step = (await stripOf(page, 'wall-x')).tiles[0].width + GAP;
      const box = await page.locator('#wall-x').boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      // Settled where `want` says; then the page's own clock runs past the
      // pause a gesture starts (it began before the scroll settled).
      const settledAt = async (want) => {
        await page.waitForFunction((want) => Math.abs(document.getElementById('wall-x').scrollLeft - want) < 1, want);
        const at = await page.evaluate(() => performance.now());
        await page.waitForFunction((until) => performance.now() > until, at + WHEEL_PAUSE_MS);
      };
      await page.mouse.wheel(0, 100);
      await settledAt(step);
      await page.mouse.wheel(0, 100);
      await settledAt(2 * step);
      await page.mouse.wheel(0, -100);
      await settledAt(step);
    });
  });
}
