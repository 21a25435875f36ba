// The client's window as the desktop sees it: the class its desktop entry
// matches, and the application's icon.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { inflateSync } from 'node:zlib';
import { CLIENT_PATH, freshHome, startClient, windowId } from '../lib/shell.mjs';

const TITLE = 'Moravine Student';
// The build folder's packaging output: build/<x>/src/lib/moravine-student
// beside build/<x>/packaging.
const PACKAGING = join(dirname(CLIENT_PATH), '../../packaging');

function xprop(xid, ...args) {
  return new Promise((ok, fail) => {
    execFile('xprop', ['-id', xid, ...args], { timeout: 15_000, maxBuffer: 64 << 20 }, (err, stdout, stderr) =>
      err ? fail(new Error(`xprop ${args.join(' ')}: ${stderr || err.message}`)) : ok(stdout),
    );
  });
}

// _NET_WM_ICON: width, height, then width × height ARGB pixels, per image.
async function windowIcons(xid) {
  const out = await xprop(xid, '-notype', '32c', '_NET_WM_ICON');
  const eq = out.indexOf('=');
  assert.ok(eq > 0, `the window has no icon: ${out}`);
  const n = out.slice(eq + 1).split(',').map((v) => Number(v.trim()));
  const icons = new Map();
  for (let i = 0; i + 2 <= n.length; ) {
    const [w, h] = [n[i], n[i + 1]];
    icons.set(`${w}x${h}`, n.slice(i + 2, i + 2 + w * h));
    i += 2 + w * h;
  }
  return icons;
}

// The ARGB pixels of an 8-bit RGBA PNG without interlacing, as rsvg-convert
// writes them.
function pngPixels(file) {
  const b = readFileSync(file);
  let at = 8;
  let width, height;
  const data = [];
  while (at < b.length) {
    const len = b.readUInt32BE(at);
    const type = b.toString('latin1', at + 4, at + 8);
    const body = b.subarray(at + 8, at + 8 + len);
    if (type === 'IHDR') {
      [width, height] = [body.readUInt32BE(0), body.readUInt32BE(4)];
      assert.deepEqual([body[8], body[9], body[12]], [8, 6, 0], `${file}: 8-bit RGBA, not interlaced`);
    } else if (type === 'IDAT') data.push(body);
    at += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * 4;
  const rows = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const v = raw[y * (stride + 1) + 1 + x];
      const left = x >= 4 ? rows[y * stride + x - 4] : 0;
      const up = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const upLeft = x >= 4 && y > 0 ? rows[(y - 1) * stride + x - 4] : 0;
      const p = left + up - upLeft;
      const [pa, pb, pc] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - upLeft)];
      const paeth = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      const predictor = [0, left, up, (left + up) >> 1, paeth][filter];
      rows[y * stride + x] = (v + predictor) & 0xff;
    }
  }
  const out = [];
  for (let i = 0; i < rows.length; i += 4) out.push(((rows[i + 3] << 24) | (rows[i] << 16) | (rows[i + 1] << 8) | rows[i + 2]) >>> 0);
  return out;
}

// The built desktop entry, the one the package installs.
function desktopEntry() {
  const entries = readdirSync(PACKAGING).filter((f) => f.endsWith('.desktop'));
  assert.equal(entries.length, 1, `one desktop entry in ${PACKAGING}`);
  return { name: entries[0], text: readFileSync(join(PACKAGING, entries[0]), 'utf8') };
}

describe('the window on the desktop', () => {
  it('has the class its desktop entry names and the application icon', async (t) => {
    const client = await startClient(t);
    const xid = await windowId(client, TITLE);

    const entry = desktopEntry();
    const wmClass = /^StartupWMClass=(.*)$/m.exec(entry.text)?.[1];
    assert.ok(wmClass, 'the desktop entry names a window class');
    // The entry's file name is the class too: Wayland matches the app id to it.
    assert.equal(entry.name, `${wmClass}.desktop`);
    const classes = [...(await xprop(xid, 'WM_CLASS')).matchAll(/"([^"]*)"/g)].map((m) => m[1]);
    assert.deepEqual(classes, [wmClass, wmClass]);

    const icons = await windowIcons(xid);
    for (const size of ['16x16', '32x32', '48x48']) assert.ok(icons.has(size), `a ${size} icon among ${[...icons.keys()]}`);
    // The very pixels of the rendered icon, not some default of the toolkit.
    const want = pngPixels(join(PACKAGING, 'icons/32.png'));
    const got = icons.get('32x32');
    assert.equal(got.length, want.length);
    const differing = got.filter((p, i) => p !== want[i]).length;
    assert.equal(differing, 0, `${differing} of ${want.length} pixels differ from icons/32.png`);
  });

  it('registers nothing in the user folders when an installed entry handles the links', async (t) => {
    const home = freshHome();
    const entry = desktopEntry();
    const system = join(home.root, 'system');
    mkdirSync(join(system, 'applications'), { recursive: true });
    copyFileSync(join(PACKAGING, entry.name), join(system, 'applications', entry.name));
    const client = await startClient(t, { home, env: { XDG_DATA_DIRS: `${system}:/usr/share` } });
    await windowId(client, TITLE);
    // The registration runs in the setup hook, before the control socket opens.
    assert.deepEqual(readdirSync(home.env.XDG_DATA_HOME).filter((f) => f === 'applications'), []);
    assert.ok(!existsSync(join(home.env.XDG_CONFIG_HOME, 'mimeapps.list')));
  });
});
