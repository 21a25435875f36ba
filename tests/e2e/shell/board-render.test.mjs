// The 2D board renderer in the Linux window (WebKitGTK): the kit lab's
// renderer cases shown in the framework's test shell, and a screenshot of
// the window (ImageMagick's `import`) shows the pages as painted — the
// chalkboard surface, the blue pen ink and the white page, not a blank view.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { PNG } from 'pngjs';
import { startShell, waitFor, windowId } from '../lib/shell.mjs';
import { buildLab, serveLab } from '../../browser/lib/lab-server.mjs';

function screenshot(xid) {
  return new Promise((ok, fail) => {
    execFile('import', ['-window', xid, 'png:-'], { encoding: 'buffer', maxBuffer: 64 << 20, timeout: 30_000 }, (err, stdout, stderr) => {
      if (err) fail(new Error(`import: ${stderr?.toString() || err.message}`));
      else ok(PNG.sync.read(stdout));
    });
  });
}

// Pixels within `tol` of an #RRGGBB colour.
function count(png, hex, tol = 12) {
  const n = parseInt(hex.slice(1), 16);
  const [r, g, b] = [(n >> 16) & 255, (n >> 8) & 255, n & 255];
  let c = 0;
  for (let i = 0; i < png.data.length; i += 4) {
    if (Math.abs(png.data[i] - r) <= tol && Math.abs(png.data[i + 1] - g) <= tol && Math.abs(png.data[i + 2] - b) <= tol) c++;
  }
  return c;
}

describe('board renderer in the Linux window', () => {
  let build;
  let server;
  before(async () => {
    build = await buildLab();
    server = await serveLab(build.dir);
  });
  after(async () => {
    await server?.close();
    build?.remove();
  });

  it('a screenshot of the window shows the painted pages', async (t) => {
    const url = `${server.url}lab.html?only=board-render`;
    const shell = await startShell(t, { url, foreignOrigins: [server.url.replace(/\/$/, '')] });
    await waitFor(() => shell.evaluate('return window.boardRenderLab?.ready === true'), { what: 'the renderer cases', timeout: 30_000 });
    const cases = await shell.evaluate('return window.boardRenderLab.cases');
    assert.ok(cases.includes('bg-chalk_black_grid') && cases.includes('pen-v1'), `cases: ${cases}`);
    // Bring the chalkboard and the pen case into view.
    await shell.evaluate('document.querySelector(\'canvas[data-case="pen-v1"]\').scrollIntoView(); return true');
    const xid = await windowId(shell);
    // The web view composites the scrolled page in its own time (slower on
    // a busy machine): shoot until the chalkboard is on screen.
    let png;
    let chalk = 0;
    for (const end = Date.now() + 15_000; Date.now() < end; await new Promise((r) => setTimeout(r, 300))) {
      png = await screenshot(xid);
      chalk = count(png, '#22272B', 6);
      if (chalk > 5000) break;
    }
    const blue = count(png, '#2447C9', 24);
    assert.ok(chalk > 5000, `chalkboard pixels: ${chalk}`);
    assert.ok(blue > 200, `blue ink pixels: ${blue}`);
    // The same pixels the page itself holds for the chalkboard case.
    const page = await shell.evaluate('const c = document.querySelector(\'canvas[data-case="bg-chalk_black_grid"]\'); const d = c.getContext("2d").getImageData(5, 5, 1, 1).data; return [...d]');
    assert.deepEqual(page.slice(0, 3), [0x22, 0x27, 0x2b]);
  });
});
