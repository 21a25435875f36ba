// The formula module is rebuilt whenever what it is built from differs from
// what its last build was made of, however the files' times fall: a source
// restored from a copy, or saved while a build ran, is never tested stale.
// A stand-in compiler copies the real module and counts its runs.
//   node --test scripts/tests/math-module.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, cpSync, existsSync, readFileSync, utimesSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { repo, run, tempDir, writeScript } from './support.mjs';

const realModule = join(repo, 'packages/board-math/dist/board_math.wasm');

async function mathPackage(t, { duringFirstBuild = () => ':' } = {}) {
  if (!existsSync(realModule)) {
    const r = await run('bash', [join(repo, 'packages/board-math/build-wasm.sh')], { timeout: 600_000 });
    assert.equal(r.code, 0, r.out);
  }
  const root = tempDir(t, 'math');
  for (const f of ['packages/board-math/build-wasm.sh', 'packages/board-math/check-imports.mjs', 'packages/board-math/src', 'packages/board-core/src/wire.cpp', 'packages/board-core/src/wire.hpp', 'scripts/wasm-build.sh', 'scripts/check-wasm-module.mjs']) {
    cpSync(join(repo, f), join(root, f), { recursive: true });
  }
  const pkg = join(root, 'packages/board-math');
  const bin = tempDir(t, 'bin');
  const log = join(bin, 'log');
  // Copies the real module to the -o path; the first run may change a source meanwhile.
  writeScript(
    join(bin, 'cxx'),
    `while [ $# -gt 0 ]; do [ "$1" = -o ] && out="$2"; shift; done
echo build >>"${log}"
if [ "$(wc -l <"${log}")" = 1 ]; then ${duringFirstBuild(pkg)}; fi
cp "${realModule}" "$out"`,
  );
  const env = { PATH: `${dirname(process.execPath)}:/usr/bin:/bin`, CXX_WASM: join(bin, 'cxx') };
  const builds = () => (existsSync(log) ? readFileSync(log, 'utf8').split('\n').filter(Boolean).length : 0);
  const start = () => run('bash', [join(pkg, 'build-wasm.sh')], { env });
  const build = async () => {
    const r = await start();
    assert.equal(r.code, 0, r.out);
    return builds();
  };
  return { pkg, start, build, builds };
}

describe('the formula module build', () => {
  const past = new Date(Date.UTC(2020, 0, 1));
  const cases = [
    { name: 'nothing changed', change: () => {}, again: false },
    { name: 'a source touched without a change', change: (p) => utimesSync(join(p, 'src/parser.cpp'), new Date(), new Date(Date.now() + 5000)), again: false },
    { name: 'a source changed', change: (p) => appendFileSync(join(p, 'src/parser.cpp'), '// more\n'), again: true },
    {
      name: 'a source put back with an older time',
      change: (p) => {
        appendFileSync(join(p, 'src/parser.cpp'), '// more\n');
        utimesSync(join(p, 'src/parser.cpp'), past, past);
      },
      again: true,
    },
    { name: 'the record code of the board core changed', change: (p) => appendFileSync(join(p, '../board-core/src/wire.hpp'), '// more\n'), again: true },
  ];
  for (const c of cases) {
    it(`builds again only when an input differs: ${c.name}`, async (t) => {
      const { pkg, build } = await mathPackage(t);
      assert.equal(await build(), 1, 'the first build');
      c.change(pkg);
      assert.equal(await build(), c.again ? 2 : 1);
    });
  }

  it('builds again after a source was saved while the last build ran', async (t) => {
    const { build } = await mathPackage(t, { duringFirstBuild: (pkg) => `echo '// saved meanwhile' >>"${join(pkg, 'src/parser.cpp')}"` });
    assert.equal(await build(), 1);
    assert.equal(await build(), 2);
    assert.equal(await build(), 2);
  });

  it('two builds started together compile once', async (t) => {
    const { start, builds } = await mathPackage(t);
    const runs = await Promise.all([start(), start()]);
    for (const r of runs) assert.equal(r.code, 0, r.out);
    assert.equal(builds(), 1);
  });
});
