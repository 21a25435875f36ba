// Packs the build as it stands into a folder of its own and reads the Debian
// package: what it installs, what it declares, and that its desktop entry
// shows in menus and names files the package has.
import { before, after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const build = process.env.MORAVINE_BUILD_DIR;
const id = process.env.MORAVINE_IDENTIFIER;
const kind = process.env.MORAVINE_BUILD_KIND;
const ICON_SIZES = [16, 24, 32, 48, 64, 128, 256, 512];

const run = (cmd, args) => execFileSync(cmd, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });

// The keys of the [Desktop Entry] group.
function desktopEntry(text) {
  const keys = {};
  let group = '';
  for (const line of text.split('\n')) {
    if (line.startsWith('[')) group = line.trim();
    else if (group === '[Desktop Entry]' && line.includes('=')) {
      const eq = line.indexOf('=');
      keys[line.slice(0, eq).trim()] = line.slice(eq + 1).trim();
    }
  }
  return keys;
}

// Width and height from a PNG's IHDR chunk.
function pngSize(file) {
  const b = readFileSync(file);
  assert.equal(b.toString('latin1', 1, 4), 'PNG', `${file} is not a PNG`);
  return [b.readUInt32BE(16), b.readUInt32BE(20)];
}

describe('the Debian package', () => {
  let out, deb, root;
  before(() => {
    assert.ok(build && id && kind, 'MORAVINE_BUILD_DIR, MORAVINE_IDENTIFIER and MORAVINE_BUILD_KIND are set by CTest');
    out = mkdtempSync(join(tmpdir(), 'moravine-package-'));
    // gzip: the same package, made faster than with the release's xz.
    run('cpack', ['-G', 'DEB', '--config', join(build, 'CPackConfig.cmake'), '-B', out, '-D', 'CPACK_DEBIAN_COMPRESSION_TYPE=gzip']);
    const debs = readdirSync(out).filter((f) => f.endsWith('.deb'));
    assert.equal(debs.length, 1, `one package in ${out}: ${debs}`);
    deb = join(out, debs[0]);
    root = join(out, 'root');
    run('dpkg-deb', ['-x', deb, root]);
  });
  after(() => out && rmSync(out, { recursive: true, force: true }));

  it('declares its name, version and the libraries it links', () => {
    const field = (name) => run('dpkg-deb', ['-f', deb, name]).trim();
    assert.equal(field('Package'), 'moravine-student');
    assert.equal(field('Version'), kind === 'release' ? '1.0.0' : `1.0.0+${kind}`);
    assert.equal(field('Architecture'), 'amd64');
    for (const lib of ['libgtk-3-0', 'libwebkit2gtk-4.1-0', 'libsecret-1-0']) assert.match(field('Depends'), new RegExp(`\\b${lib}\\b`));
    assert.match(field('Recommends'), /\bxdg-utils\b/);
  });

  it('holds the executable, the desktop entry and the icons in the hicolor theme', () => {
    const listing = run('dpkg-deb', ['-c', deb]);
    const modeOf = (path) => listing.split('\n').find((l) => l.endsWith(` ./${path}`))?.split(/\s+/)[0];
    assert.equal(modeOf('usr/bin/moravine-student'), '-rwxr-xr-x');
    assert.equal(modeOf(`usr/share/applications/${id}.desktop`), '-rw-r--r--');
    assert.equal(modeOf(`usr/share/icons/hicolor/scalable/apps/${id}.svg`), '-rw-r--r--');
    for (const s of ICON_SIZES) {
      const png = `usr/share/icons/hicolor/${s}x${s}/apps/${id}.png`;
      assert.equal(modeOf(png), '-rw-r--r--', png);
      assert.deepEqual(pngSize(join(root, png)), [s, s], png);
    }
  });

  it('has a desktop entry that shows in menus and handles the application links', () => {
    const file = join(root, `usr/share/applications/${id}.desktop`);
    run('desktop-file-validate', [file]); // throws with its messages
    const e = desktopEntry(readFileSync(file, 'utf8'));
    assert.equal(e.Type, 'Application');
    assert.equal(e.NoDisplay, undefined);
    assert.equal(e.Hidden, undefined);
    assert.ok(e.Categories, 'a category puts it in a menu');
    const [exe, ...args] = e.Exec.split(' ');
    assert.ok(existsSync(join(root, 'usr/bin', exe)), `Exec names ${exe}, which the package installs in /usr/bin`);
    assert.deepEqual(args, ['%u']);
    assert.equal(e.Icon, id);
    assert.equal(e.StartupWMClass, id);
    assert.ok(e.MimeType.split(';').includes('x-scheme-handler/moravine'), e.MimeType);
  });

  it("meets Debian's policy as lintian reads it: no errors, no warnings", () => {
    // Copyright, changelog, manual page, description lines: each was a finding once.
    const r = spawnSync('lintian', ['--tag-display-limit', '0', '--fail-on', 'error,warning', deb], { encoding: 'utf8' });
    assert.equal(r.error, undefined, 'lintian runs (it is in scripts/apt-packages.txt)');
    assert.equal(r.status, 0, r.stdout + r.stderr);
    assert.doesNotMatch(r.stdout, /^[EW]: /m, r.stdout);
  });
});
