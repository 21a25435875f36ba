// The end-to-end suites' home folders (weft-e2e-* in the temporary folder):
// a process's own go when it ends; the keyring's is one per D-Bus session,
// shared by the session's processes; and with-xvfb.sh, which runs the
// session, removes every temporary folder of its command.
//   node --test scripts/tests/e2e-homes.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { repo, run, tempDir } from './support.mjs';

// Two homes and three keyring starts; no keyring daemon on this PATH, so each
// start answers the one failed attempt.
const PROBE = `
  const { freshHome } = await import('./tests/e2e/lib/shell.mjs');
  const { unlockedKeyring } = await import('./tests/e2e/lib/keyring.mjs');
  freshHome();
  freshHome();
  for (let i = 0; i < 3; i++) await unlockedKeyring().catch(() => null);
  console.log('made', (await import('node:fs')).readdirSync(process.env.TMPDIR).length);
`;

describe('end-to-end home folders', () => {
  it("a process leaves none of its own behind, and the session's keyring keeps one", async (t) => {
    const tmp = tempDir(t, 'e2e-tmp');
    const env = { PATH: '/nonexistent', TMPDIR: tmp, DBUS_SESSION_BUS_ADDRESS: 'unix:path=/tmp/probe-bus' };
    for (const made of [3, 3]) {
      const r = await run(process.execPath, ['--input-type=module', '-e', PROBE], { cwd: repo, env });
      assert.equal(r.code, 0, r.out);
      assert.match(r.out, new RegExp(`^made ${made}$`, 'm'), 'two homes and the keyring one');
      assert.deepEqual(readdirSync(tmp).map((n) => n.replace(/[0-9a-f]{12}$/, '*')), ['weft-e2e-keyring-*']);
    }
  });

  it("with-xvfb.sh removes its command's temporary folders", async (t) => {
    const tmp = tempDir(t, 'xvfb-tmp');
    const make = "const { mkdtempSync } = require('node:fs'); console.log(mkdtempSync(require('node:path').join(require('node:os').tmpdir(), 'left-')))";
    const r = await run('bash', [join(repo, 'scripts/with-xvfb.sh'), process.execPath, '-e', make], { cwd: repo, env: { ...process.env, TMPDIR: tmp } });
    assert.equal(r.code, 0, r.out);
    assert.match(r.out, /left-/);
    assert.deepEqual(readdirSync(tmp), []);
  });
});
