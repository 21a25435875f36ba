// The class board's stage in Debian's Chromium against the test school
// server: the teacher shows a material tab (still converting at first) and
// then the board again, and shares the screen; the student's stage follows,
// the sub-board opened once, and the tab list read again when the tabs change.
//   node --test tests/browser/class-stage.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { classSuite, inClass, SESSION, until } from './lib/student.mjs';

const BOARD = 'brd-lop-toan-12';
const TAB = 'brd-tai-lieu-1';
let app;
let browser;
classSuite((s) => ({ app, browser } = s));

const act = (what, body) => app.control(`room/${SESSION}/${what}`, body);
const tabReads = async () => (await app.control('graphql/log')).filter((e) => e.operationName === 'StudentBoardTabs').length;
const tabConnections = async () => (await app.control(`connections?board=${TAB}`)).filter((c) => !c.closed);

describe('the stage in class', () => {
  it('shows a material once it is converted, then the board again, with one connection to the tab', async (t) => {
    await app.control(`materials/${TAB}`, { kind: 'PDF', status: 'CONVERTING', fileName: 'bang-cuu-chuong.pdf' });
    const { page, errors } = await inClass(browser, app, t);
    const cls = page.locator(`[data-part="class-board"][data-board="${BOARD}"]`);
    await cls.locator('.bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
    await until(tabReads, (n) => n >= 1);

    // Projected while converting: nothing opens yet.
    await act('view', { source: TAB });
    const source = page.locator(`[data-part="stage-source"][data-board="${TAB}"]`);
    await until(() => cls.getAttribute('data-stage-view'), (v) => v === TAB);
    assert.equal(await source.getAttribute('data-state'), 'opening');
    assert.equal((await tabConnections()).length, 0, 'a converting tab is not opened');

    // The conversion ends: the school says the tabs changed, the student reads them and opens the tab.
    const before = await tabReads();
    await app.control(`materials/${TAB}`, { status: 'READY' });
    await source.locator('.bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
    const reads = (await tabReads()) - before;
    assert.ok(reads >= 1);
    t.diagnostic(`tab reads after the conversion ended: ${reads}`);

    await act('view', { source: '' });
    await source.waitFor({ state: 'detached' });
    assert.equal(await cls.getAttribute('data-stage-view'), BOARD);
    // Kept open a while for a quick way back: still one connection, never two.
    const open = await tabConnections();
    assert.equal(open.length, 1, JSON.stringify(open));
    assert.deepEqual(errors, []);
  });

  it('switches to the teacher’s shared screen at once, and back to the board when it ends', async (t) => {
    const { page, errors } = await inClass(browser, app, t);
    const cls = page.locator(`[data-part="class-board"][data-board="${BOARD}"]`);
    await cls.locator('.bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
    const { boardId } = await act('share', { on: true });
    const screen = page.locator(`[data-part="stage-source"][data-board="${boardId}"]`);
    await screen.locator('.bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
    await act('share', { on: false });
    await screen.waitFor({ state: 'detached' });
    assert.equal(await cls.getAttribute('data-stage-view'), BOARD);
    assert.deepEqual(errors, []);
  });
});
