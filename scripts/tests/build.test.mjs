// A build with nothing changed does no work: scripts/web-build.sh runs the
// web build only when one of its inputs changed (in a git project of its
// own, with npm a stand-in), and a second `make build` of the project runs
// neither the web build nor a link.
//   node --test scripts/tests/build.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFileSync, existsSync, mkdirSync, readFileSync, rmSync, utimesSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { projectCopy, repo, run, tempDir, writeScript } from './support.mjs';

function webProject(t) {
  const project = projectCopy(t, ['scripts/common.sh', 'scripts/web-build.sh']);
  const files = { 'src/main.ts': 'export {};\n', 'native/main.cpp': 'int main() {}\n', '.gitignore': 'dist/\nbuild/\n' };
  for (const [f, body] of Object.entries(files)) {
    mkdirSync(dirname(join(project, f)), { recursive: true });
    writeFileSync(join(project, f), body);
  }
  const git = (...args) => execFileSync('git', args, { cwd: project, stdio: 'ignore' });
  git('init', '-q');
  git('add', '.');
  git('-c', 'user.name=t', '-c', 'user.email=t@t', 'commit', '-qm', 'start');
  const bin = tempDir(t, 'bin');
  const log = join(bin, 'log');
  writeScript(join(bin, 'npm'), `echo "npm $*" >>"${log}"\nmkdir -p dist && echo page >dist/index.html`);
  const env = { PATH: `${bin}:${dirname(process.execPath)}:/usr/bin:/bin`, HOME: project };
  const builds = () => (existsSync(log) ? readFileSync(log, 'utf8').split('\n').filter(Boolean).length : 0);
  const build = async () => {
    const r = await run('bash', [join(project, 'scripts/web-build.sh')], { cwd: project, env });
    assert.equal(r.code, 0, r.out);
    return builds();
  };
  return { project, build };
}

describe('a build with nothing changed', () => {
  const cases = [
    { name: 'nothing changed', change: () => {}, again: false },
    { name: 'a file touched without a change', change: (p) => utimesSync(join(p, 'src/main.ts'), new Date(), new Date(Date.now() + 5000)), again: false },
    { name: 'only the native code changed', change: (p) => appendFileSync(join(p, 'native/main.cpp'), '// more\n'), again: false },
    { name: 'a source changed', change: (p) => appendFileSync(join(p, 'src/main.ts'), 'export const a = 1;\n'), again: true },
    { name: 'a new source', change: (p) => writeFileSync(join(p, 'src/new.ts'), 'export {};\n'), again: true },
    { name: 'dist/ removed', change: (p) => rmSync(join(p, 'dist'), { recursive: true }), again: true },
  ];
  for (const c of cases) {
    it(`web-build.sh builds again only when needed: ${c.name}`, async (t) => {
      const { project, build } = webProject(t);
      assert.equal(await build(), 1, 'the first build');
      c.change(project);
      assert.equal(await build(), c.again ? 2 : 1);
    });
  }

  it('a second make build runs neither the web build nor a link', { timeout: 30 * 60_000 }, async () => {
    const make = () => run('make', ['--no-print-directory', 'build', 'JOBS=4'], { cwd: repo, env: process.env, timeout: 30 * 60_000 });
    const first = await make();
    assert.equal(first.code, 0, first.out.slice(-4000));
    const second = await make();
    assert.equal(second.code, 0, second.out.slice(-4000));
    assert.match(second.out, /web: dist\/ is up to date/);
    assert.doesNotMatch(second.out, /vite|Packing|Linking/, second.out);
  });
});
