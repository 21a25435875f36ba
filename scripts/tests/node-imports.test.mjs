// The benchmarks and the class load run in plain Node under tsx: the
// board's engine and model must import there, without a bundler's asset
// imports (the WebAssembly loaders keep those to themselves).
//   node --test scripts/tests/node-imports.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');

for (const mod of ['@moravine/classroom-kit/board/engine', '@moravine/classroom-kit/board/pen', '@moravine/classroom-kit/board/sync', '../../tests/load/class-load.ts']) {
  test(`${mod} imports in plain Node`, () => {
    const out = execFileSync(process.execPath, ['--import', 'tsx', '-e', `await import(${JSON.stringify(mod)}); console.log('ok')`], {
      cwd: resolve(repo, 'tests/bench'),
      encoding: 'utf8',
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    assert.match(out, /ok/);
  });
}
