// The teacher's file window mirrored on the student's stage in Debian's
// Chromium against the test school server: a file the teacher opens in a
// window floats over the class board in the same relative place and width
// (height from the page's 16:9 and the title bar), and goes when the teacher
// shows the board again.
//   node --test tests/browser/class-stage-window.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { classSuite, inClass, SESSION, until } from './lib/student.mjs';

const BOARD = 'brd-lop-toan-12';
const TAB = 'brd-tai-lieu-1';
let app;
let browser;
classSuite((s) => ({ app, browser } = s));

const act = (what, body) => app.control(`room/${SESSION}/${what}`, body);

describe('the teacher’s window on the student’s stage', () => {
  it('floats the file where the teacher has it, over the class board, until the board is back', async (t) => {
    await app.control(`materials/${TAB}`, { kind: 'PDF', status: 'READY', fileName: 'bang-cuu-chuong.pdf' });
    const { page, errors } = await inClass(browser, app, t);
    const cls = page.locator(`[data-part="class-board"][data-board="${BOARD}"]`);
    await cls.locator('.bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
    await act('view', { source: TAB, frame: { x: 1_000, y: 1_000, w: 5_000, h: 5_000 } });
    const win = page.locator(`[data-part="stage-source"][data-board="${TAB}"][data-stage-win]`);
    await win.locator('.bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
    await until(() => win.evaluate((e) => getComputedStyle(e).visibility), (v) => v === 'visible');
    const frame = await cls.locator('.bst-board').first().boundingBox();
    const box = await win.boundingBox();
    t.diagnostic(`frame ${JSON.stringify(frame)} window ${JSON.stringify(box)}`);
    assert.ok(Math.abs(box.width - Math.max(160, 0.5 * frame.width)) <= 1.5, 'the teacher’s share of the width');
    assert.ok(Math.abs(box.x - (frame.x + 0.1 * frame.width)) <= 1.5 && Math.abs(box.y - (frame.y + 0.1 * frame.height)) <= 1.5, 'the teacher’s place');
    assert.ok(Math.abs(box.height - Math.min(frame.height, ((box.width - 2) * 9) / 16 + 46)) <= 1.5, 'the page’s 16:9 and the title bar');
    // The strip names the file as written: the spaces where a long name is
    // cut in two stay on screen.
    const names = await page.locator('[data-part="source-strip"] .stage-tab-name').evaluateAll((els) => els.map((e) => e.innerText.replace(/\n/g, '')));
    assert.ok(names.includes('Bảng cửu chương'), JSON.stringify(names));
    // The class board shows around the window.
    assert.equal(await cls.locator('.bst-screen').first().getAttribute('data-hidden'), null);

    // Back on the board: the window goes, the class board stays as it was.
    await act('view', { source: '' });
    await win.waitFor({ state: 'detached' });
    assert.equal(await cls.getAttribute('data-stage-view'), BOARD);
    assert.deepEqual(errors, []);
  });
});
