// The page's own Blob downloads (the board's PNG export) land in the
// user's Downloads folder under the page's file name, made safe: a name
// that climbs out of the folder stays inside it, and a taken name is
// numbered. Downloads that are not the page's Blob URLs are not saved.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { BACKEND, startShell, waitFor } from '../lib/shell.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

describe('downloads', () => {
  let shell;
  before(async () => {
    shell = await startShell(null, { url: 'download.html' });
    // The fixture holds functions, which do not travel back: ask for a flag.
    await waitFor(() => shell.evaluate('return !!(window.fixture && window.fixture.ready && window.fixture.save)'), { what: 'the fixture page' });
  });
  after(async () => {
    await shell?.stop();
  });

  const downloads = () => join(shell.home, 'Downloads');
  const files = () => (existsSync(downloads()) ? readdirSync(downloads()).sort() : []);
  const save = (name, text) => shell.evaluate(`return window.fixture.save(${JSON.stringify(name)}, ${JSON.stringify(text)});`);
  const until = (fn, what) => waitFor(fn, { what, timeout: 10_000 }).catch((e) => {
    throw new Error(`${e.message}\n${shell.diagnostics()}`);
  });

  it('saves a Blob under the page name, numbering a taken one', async () => {
    await save('bang-trang-1.png', 'one');
    await until(() => files().includes('bang-trang-1.png'), 'the first file');
    await save('bang-trang-1.png', 'two');
    await until(() => files().includes('bang-trang-1 (1).png'), 'the second file');
    assert.equal(readFileSync(join(downloads(), 'bang-trang-1.png'), 'utf8'), 'one');
    assert.equal(readFileSync(join(downloads(), 'bang-trang-1 (1).png'), 'utf8'), 'two');
  });

  it('keeps a name that climbs out inside the folder', async () => {
    await save('../../thoat.png', 'x');
    await until(() => files().some((f) => f.includes('thoat')), 'the cleaned file');
    // Chromium hands the shell the name made safe its own way already
    // (the slashes as underscores); in WebKitGTK the shell cleans it.
    const want = BACKEND === 'chromium' ? '_.._thoat.png' : 'thoat.png';
    assert.ok(files().includes(want), files().join(', '));
    assert.equal(existsSync(join(shell.home, 'thoat.png')), false);
  });

  it('does not save a download that is not a Blob of the page', async () => {
    const before = files();
    await shell.evaluate(`return window.fixture.saveRemote('data:image/png;base64,iVBORw0KGgo=');`);
    await sleep(1000);
    assert.deepEqual(files(), before);
  });
});
