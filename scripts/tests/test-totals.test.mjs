// scripts/test.sh's total line in a copy of the project whose runners are
// stand-ins (ctest, vitest) or real node --test runs of small fixtures: a
// cancelled test (a hook that failed, a subtest never awaited) counts as failed.
//   node --test scripts/tests/test-totals.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { projectCopy, run, tempDir, writeScript } from './support.mjs';

const PASSING = "import { it } from 'node:test';\nit('passes', () => {});\n";
// Three pass, two are cancelled by the runner.
const CANCELLING = `import { describe, it } from 'node:test';
describe('a suite', () => {
  it('passes', () => {});
  it('times out on a subtest', { timeout: 100 }, (t) => { t.test('never ends', () => new Promise(() => {})); });
});
it('leaves a subtest behind', (t) => { t.test('not awaited', () => new Promise((r) => setTimeout(r, 50))); });
`;

const FAILING = `import { describe, it } from 'node:test';
describe('client start-up', () => {
  it('passes', () => {});
  it('falls back', () => { throw new Error('timed out waiting for the entry page'); });
});
`;

function setUp(t, e2e) {
  const project = projectCopy(t, ['scripts/common.sh', 'scripts/test.sh', 'scripts/failure-report.mjs']);
  writeScript(join(project, 'scripts/with-xvfb.sh'), 'exec "$@"');
  const files = { 'tests/e2e/app/a.test.mjs': e2e, 'tests/browser/a.test.mjs': PASSING, 'scripts/tests/a.test.mjs': PASSING };
  for (const [file, body] of Object.entries(files)) {
    writeScript(join(project, file), '');
    writeFileSync(join(project, file), body);
  }
  const bin = tempDir(t, 'bin');
  writeScript(join(bin, 'ctest'), "echo '100% tests passed, 0 tests failed out of 3'");
  writeScript(
    join(bin, 'npx'),
    `out=""; for a in "$@"; do case "$a" in --outputFile.json=*) out="\${a#*=}" ;; esac; done
echo '{"numPassedTests":4,"numFailedTests":0}' >"$out"`,
  );
  return run('bash', [join(project, 'scripts/test.sh')], { cwd: project, env: { PATH: `${bin}:${dirname(process.execPath)}:/usr/bin:/bin` } });
}

describe('test.sh totals', () => {
  for (const [name, e2e, total, code] of [
    ['every test passing', PASSING, 'total: 10 passed, 0 failed', 0],
    ['cancelled tests', CANCELLING, 'total: 12 passed, 2 failed', 1],
  ]) {
    it(`counts ${name}`, async (t) => {
      const r = await setUp(t, e2e);
      assert.match(r.out, new RegExp(`^${total}$`, 'm'), r.out);
      assert.equal(r.code, code, r.out);
    });
  }

  it('repeats each failure with its error just before the total', async (t) => {
    const r = await setUp(t, FAILING);
    const tail = r.out.slice(r.out.lastIndexOf('== failures'));
    assert.match(tail, /^== failures\n✖ client start-up › falls back\n/, r.out);
    assert.match(tail, /error: 'timed out waiting for the entry page'/);
    assert.match(tail, /\ntotal: 10 passed, 1 failed\n?$/);
    assert.equal(r.code, 1);
  });

  it('prints no failure list when everything passes', async (t) => {
    const r = await setUp(t, PASSING);
    assert.doesNotMatch(r.out, /== failures/);
  });
});
