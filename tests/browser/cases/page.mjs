// The whole lab under a page policy with a style nonce.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { openLab, SIDE_BY_SIDE } from '../lib/lab.mjs';
import { assertProbe, CONTROL, PROBE } from '../lib/lab-probe.mjs';

const run = (page, body) => page.evaluate(`(async () => {${body}})()`);

export function pageCases() {
  describe('the lab page', SIDE_BY_SIDE, () => {
    it('draws every section with the sprite and the styles, and nothing is refused', async (t) => {
      const page = await openLab(t, null);
      assertProbe(await run(page, PROBE));
      assert.deepEqual(page.problems, []);
    });

    it('runs under a policy that really refuses style attributes (control)', async (t) => {
      const page = await openLab(t, 'icon');
      assert.notEqual(await run(page, CONTROL), 7);
      await page.waitForFunction(() => window.labCsp.length > 0);
    });
  });
}
