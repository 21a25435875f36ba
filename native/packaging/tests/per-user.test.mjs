// The per-user install script: a release archive into a home of its own.
import { describe, it, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdtempSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const script = process.env.MORAVINE_INSTALL_SCRIPT;
const id = process.env.MORAVINE_IDENTIFIER;
const entryFile = process.env.MORAVINE_DESKTOP_ENTRY;

// A release archive whose executable says its version.
function release(dir, version, { withExe = true, extra = null } = {}) {
  const folder = join(dir, `release-${version}`);
  mkdirSync(folder, { recursive: true });
  const files = [`${id}.desktop`, 'icon.svg', 'install.sh'];
  if (withExe) {
    writeFileSync(join(folder, 'moravine-student'), `#!/bin/sh\necho ${version}\n`, { mode: 0o755 });
    files.unshift('moravine-student');
  }
  copyFileSync(entryFile, join(folder, `${id}.desktop`));
  writeFileSync(join(folder, 'icon.svg'), '<svg/>');
  copyFileSync(script, join(folder, 'install.sh'));
  if (extra) {
    writeFileSync(join(folder, extra), 'x');
    files.push(extra);
  }
  const archive = join(dir, `moravine-student-${version}-linux-x86_64.tar.gz`);
  execFileSync('tar', ['-czf', archive, '-C', folder, ...files]);
  return { folder, archive };
}

describe('the per-user install', () => {
  let home, data, env;
  const app = () => join(data, id, 'app');
  const install = (...args) => spawnSync('sh', [script, ...args], { env, encoding: 'utf8' });

  beforeEach(() => {
    home = mkdtempSync(join(tmpdir(), 'per-user-'));
    data = join(home, 'data');
    env = { PATH: process.env.PATH, HOME: home, XDG_DATA_HOME: data };
  });

  it('unpacks the archive into the data folder with a menu entry that starts it by its full path', () => {
    const r = install(release(home, '1.0.0').archive);
    assert.equal(r.status, 0, r.stderr);
    assert.equal(execFileSync(join(app(), 'moravine-student'), { encoding: 'utf8' }), '1.0.0\n');
    const entry = readFileSync(join(data, 'applications', `${id}.desktop`), 'utf8');
    assert.match(entry, new RegExp(`^Exec="${app()}/moravine-student" %u$`, 'm'));
    assert.match(entry, /^MimeType=x-scheme-handler\/moravine;$/m);
    assert.ok(existsSync(join(data, 'icons/hicolor/scalable/apps', `${id}.svg`)));
  });

  it('replaces the folder whole on a new release, and keeps the old one when the new one is broken', () => {
    assert.equal(install(release(home, '1.0.0', { extra: 'old-only.txt' }).archive).status, 0);
    assert.equal(install(release(home, '1.0.1').archive).status, 0);
    assert.equal(execFileSync(join(app(), 'moravine-student'), { encoding: 'utf8' }), '1.0.1\n');
    assert.ok(!existsSync(join(app(), 'old-only.txt')), 'nothing of the old release is left');

    const broken = install(release(home, '9.9.9', { withExe: false }).archive);
    assert.notEqual(broken.status, 0);
    assert.equal(execFileSync(join(app(), 'moravine-student'), { encoding: 'utf8' }), '1.0.1\n');
    // No staging folder is left behind.
    assert.equal(execFileSync('find', [join(data, id), '-maxdepth', '1', '-name', '.install.*'], { encoding: 'utf8' }), '');
  });

  it('installs from an unpacked archive too, and uninstalls', () => {
    const { folder } = release(home, '2.0.0');
    const r = spawnSync('sh', [join(folder, 'install.sh')], { env, encoding: 'utf8' });
    assert.equal(r.status, 0, r.stderr);
    assert.equal(statSync(join(app(), 'moravine-student')).mode & 0o111, 0o111);
    assert.equal(install('--uninstall').status, 0);
    assert.ok(!existsSync(app()));
    assert.ok(!existsSync(join(data, 'applications', `${id}.desktop`)));
  });
});
