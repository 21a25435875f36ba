// The room's band container in Chromium: with its own style sheet, only the
// first band below the top bar shows; the rejoin band waits behind the
// activity bands and shows once they are gone.
//   node --test tests/browser/room-bands.test.mjs
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { CHROMIUM_PATH } from './lib/lab.mjs';
import { REPO } from './lib/lab-server.mjs';

const CSS = readFileSync(join(REPO, 'packages/classroom-kit/src/screens/student-room/bands/room-bands.css'), 'utf8');

let browser;
before(async () => {
  browser = await chromium.launch({ executablePath: CHROMIUM_PATH, headless: true, chromiumSandbox: process.getuid?.() !== 0 });
});
after(() => browser?.close());

/** The container as the room draws it, with a band in each of the given places. */
const html = (filled) => `<style>${CSS}</style><div class="sroom"><div class="room-bands" data-part="room-bands">${['quiz', 'join', 'group']
  .map((p) => `<div class="room-band-place" data-band-place="${p}">${filled.includes(p) ? `<div class="band" data-band="${p}" role="status">${p}</div>` : ''}</div>`)
  .join('')}</div></div>`;

const visible = (page) => page.locator('.band').evaluateAll((els) => els.filter((e) => e.getClientRects().length > 0).map((e) => e.dataset.band));

describe('the room bands', () => {
  for (const [name, filled, shown] of [
    ['the join cue goes before the rejoin band', ['join', 'group'], ['join']],
    ['the quiz band goes before the rejoin band', ['quiz', 'group'], ['quiz']],
    ['the quiz resumed band keeps the join cue silent', ['quiz', 'join'], ['quiz']],
    ['the rejoin band alone shows', ['group'], ['group']],
    ['nothing to show', [], []],
  ]) {
    it(name, async (t) => {
      const page = await browser.newPage();
      t.after(() => page.close());
      await page.setContent(html(filled));
      assert.deepEqual(await visible(page), shown);
    });
  }

  it('the rejoin band shows once the join cue is gone', async (t) => {
    const page = await browser.newPage();
    t.after(() => page.close());
    await page.setContent(html(['join', 'group']));
    await page.locator('[data-band="join"]').evaluate((e) => e.remove());
    assert.deepEqual(await visible(page), ['group']);
  });
});
