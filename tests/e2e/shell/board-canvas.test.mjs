// The board canvas in the Linux window (WebKitGTK): a mouse stroke drawn
// with xdotool on the kit lab's board canvas (a real engine over a
// scripted socket) is painted under the pointer and committed.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { startShell, waitFor, windowId, xdotool } from '../lib/shell.mjs';
import { buildLab, serveLab } from '../../browser/lib/lab-server.mjs';

describe('board canvas in the Linux window', () => {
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

  it('paints and commits a stroke drawn with xdotool', async (t) => {
    const url = `${server.url}lab.html?only=board-canvas`;
    const shell = await startShell(t, { url, foreignOrigins: [server.url.replace(/\/$/, '')] });
    await waitFor(() => shell.evaluate('return window.boardCanvasLab?.ready === true'), { what: 'the board of the lab' });
    const xid = await windowId(shell);
    const box = await shell.evaluate(
      'const r = document.querySelector(\'[data-lab-section="board-canvas"] .board__touch\').getBoundingClientRect(); return { left: r.left, top: r.top, width: r.width, height: r.height }',
    );
    const to = (x, y) => ['mousemove', '--window', xid, String(Math.round(box.left + x)), String(Math.round(box.top + y))];
    await shell.evaluate('window.seen = 0; document.addEventListener("pointermove", () => window.seen++, { capture: true, passive: true }); return true;');
    for (let i = 0; i < 10; i++) {
      await xdotool(...to(150 + i * 3, 200));
      await waitFor(() => shell.evaluate(`return window.seen >= ${i + 1}`), { what: `hover move ${i + 1}` });
    }
    await xdotool('mousedown', '1');
    for (let i = 1; i <= 12; i++) await xdotool(...to(180 + i * 20, 200 + i * 4));
    await xdotool('mouseup', '1');
    await waitFor(() => shell.evaluate('return window.boardCanvasLab.committed().length === 1'), { what: 'the stroke committed' });
    const inked = await waitFor(() => shell.evaluate('const n = window.boardCanvasLab.inked(170, 180, 260, 80); return n > 0 ? n : null'), { what: 'ink on the static layer' });
    assert.ok(inked > 50, `ink where the mouse went: ${inked}`);
    assert.equal(await shell.evaluate('return window.boardCanvasLab.inked(0, 330, 800, 100)'), 0, 'none elsewhere');
  });
});
