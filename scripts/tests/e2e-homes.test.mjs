// The end-to-end suites' home folders (weft-e2e-* in the temporary folder)
// go when the suite's process ends, those of its keyring too, and a keyring
// started once makes no more of them.
//   node --test scripts/tests/e2e-homes.test.mjs
import { it } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { repo, run, tempDir } from './support.mjs';

it('an end-to-end process leaves no home folders behind', async (t) => {
  const tmp = tempDir(t, 'e2e-tmp');
  const probe = `
    const { freshHome } = await import('./tests/e2e/lib/shell.mjs');
    const { unlockedKeyring } = await import('./tests/e2e/lib/keyring.mjs');
    freshHome();
    freshHome();
    // No keyring daemon on this PATH: each call answers the one failed start.
    for (let i = 0; i < 3; i++) await unlockedKeyring().catch(() => null);
    console.log(process.env.TMPDIR, ${JSON.stringify('made')}, (await import('node:fs')).readdirSync(process.env.TMPDIR).length);
  `;
  const r = await run(process.execPath, ['--input-type=module', '-e', probe], { cwd: repo, env: { PATH: '/nonexistent', TMPDIR: tmp } });
  assert.equal(r.code, 0, r.out);
  assert.match(r.out, / made 3$/m, 'two homes and the keyring one');
  assert.deepEqual(readdirSync(tmp), []);
});
