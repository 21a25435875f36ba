// Every way into the project (make, .ci/run, the scripts) runs its commands
// with the project's Node folder first on PATH. In a copy of the project,
// that folder holds stand-ins for the commands each entry point calls first;
// each writes down the PATH it was started with.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { projectCopy, run, tempDir, writeScript } from './support.mjs';

const SCRIPTS = ['scripts/common.sh', 'scripts/install-deps.sh', 'scripts/run.sh', 'scripts/test.sh', 'scripts/web-build.sh', 'scripts/with-xvfb.sh'];
const STAND_INS = ['node', 'npm', 'npx', 'make', 'curl', 'ctest', 'probe'];
const machineMake = execFileSync('bash', ['-c', 'command -v make'], { encoding: 'utf8' }).trim();

function setUp(t) {
  const project = projectCopy(t, ['Makefile', '.ci', ...SCRIPTS]);
  const tools = join(project, '.tools/node/bin');
  const record = tempDir(t, 'record');
  for (const name of STAND_INS) {
    // node answers like the pinned one, so install-deps.sh finds it current.
    const answer = name === 'node' ? 'case "$1" in --version) echo v24.99.0 ;; esac\n' : '';
    writeScript(join(tools, name), `printf '%s\\n' "$PATH" >"${record}/${name}"\n${answer}exit 0`);
  }
  writeFileSync(join(project, 'scripts/apt-packages.txt'), '');
  writeFileSync(join(project, 'package-lock.json'), '{}');
  const script = readFileSync(join(project, 'scripts/install-deps.sh'), 'utf8');
  const want = (k) => new RegExp(`^${k}=(\\S+)$`, 'm').exec(script)[1];
  writeFileSync(join(project, '.tools/node/.installed'), `node ${want('NODE_VERSION')} npm ${want('NPM_VERSION')}\n`);
  return { project, tools, record };
}

// A PATH with the tools folder in its middle: an entry point must still put
// it first.
const startPath = (tools) => `/usr/local/sbin:/usr/local/bin:${tools}:/usr/sbin:/usr/bin:/sbin:/bin`;

describe('the project Node first on PATH', () => {
  const cases = [
    // The machine's make, not the stand-in of .ci/run's case.
    { entry: 'make', cmd: (p) => [machineMake, ['-C', p, '--no-print-directory', '--eval=probe: ; @probe', 'probe']], saw: 'probe' },
    { entry: '.ci/run', cmd: (p) => ['bash', [join(p, '.ci/run')]], saw: 'make' },
    { entry: 'scripts/install-deps.sh', cmd: (p) => ['bash', [join(p, 'scripts/install-deps.sh')]], saw: 'npm' },
    {
      entry: 'scripts/run.sh',
      cmd: (p) => ['bash', [join(p, 'scripts/run.sh')]],
      saw: 'curl',
      // The client it starts is a stand-in too.
      prepare: (p) => writeScript(join(p, 'build/native/src/lib/moravine-student'), 'exec probe'),
      also: ['probe'],
    },
    { entry: 'scripts/test.sh', cmd: (p) => ['bash', [join(p, 'scripts/test.sh')]], saw: 'ctest', also: ['npx'] },
    { entry: 'scripts/web-build.sh', cmd: (p) => ['bash', [join(p, 'scripts/web-build.sh')]], saw: 'npm' },
    { entry: 'scripts/with-xvfb.sh', cmd: (p) => ['bash', [join(p, 'scripts/with-xvfb.sh'), 'probe']], saw: 'probe' },
  ];
  for (const c of cases) {
    it(c.entry, async (t) => {
      const { project, tools, record } = setUp(t);
      if (c.prepare) c.prepare(project);
      const [cmd, args] = c.cmd(project);
      const r = await run(cmd, args, { cwd: project, env: { HOME: tempDir(t, 'home'), PATH: startPath(tools) } });
      for (const name of [c.saw, ...(c.also ?? [])]) {
        const file = join(record, name);
        assert.ok(existsSync(file), `${c.entry} did not reach ${name} (exit ${r.code}):\n${r.out}`);
        const path = readFileSync(file, 'utf8').trim().split(':');
        assert.equal(path[0], tools, `${name} started by ${c.entry} with PATH ${path.join(':')}`);
      }
    });
  }
});
