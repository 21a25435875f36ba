// The room screen in Debian's Chromium against the test school server, over
// the in-page fake media room: the teacher's tile plays; the reconnect veil
// while the media room reconnects; the failure band when the media server
// cannot be reached; the leave dialog; a tab pull held while the mouse
// button is down on the board and done after it comes up; the same canvas
// across tab switches, and across the teacher hiding and showing the board;
// the work opened on its latest assignment; school time in another time zone.
//   node --test tests/browser/class-room.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { demoSchoolSeed, inClass, intoLobby, SESSION, signedIn, studentSuite, until } from './lib/student.mjs';

const seed = demoSchoolSeed();

let app;
let browser;
studentSuite((s) => ({ app, browser } = s), { fakeRoom: true, reset: { seed } });

const send = async (token, cmd) => (await app.control('media/send', { token, cmd }))[0];
const room = (page) => page.locator('main[data-placeholder] .sroom');
const act = (what, body) => app.control(`room/${SESSION}/${what}`, body);

/** In class with the teacher's board shown and synced. */
async function onBoard(t, opts) {
  const c = await inClass(browser, app, t, opts);
  await c.page.locator('.sroom[data-view="board"] [data-part="class-board"] .bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
  return c;
}

describe('the room screen in Chromium', () => {
  it("enters on the stage: the teacher's tile plays; the veil while reconnecting; the leave dialog keeps the class on Escape and leaves on its button", async (t) => {
    await act('class-board', { open: false });
    const { page, errors, token } = await inClass(browser, app, t);
    await room(page).locator('[data-screen="S25"]:not([data-hidden])').waitFor();
    await send(token, { op: 'join', identity: 'u-gv-lan', name: 'Lan', camera: true, mic: true });
    await page.waitForFunction(() => document.querySelector('[data-part="teacher-tile"] video')?.videoWidth > 0, null, { timeout: 15_000 });

    await send(token, { op: 'reconnecting' });
    const veil = page.locator('[data-part="room-veil"]');
    await veil.waitFor();
    assert.match(await veil.textContent(), /đang nối lại/);
    await send(token, { op: 'reconnected' });
    await veil.waitFor({ state: 'detached' });

    const leave = page.locator('[data-screen="S25"] [data-part="leave"]');
    await leave.click();
    const dialog = page.getByRole('dialog', { name: 'Rời lớp?' });
    await dialog.waitFor();
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Ở lại lớp');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Rời lớp');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Ở lại lớp');
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await page.waitForFunction(() => document.activeElement?.dataset.part === 'leave', null, { timeout: 5_000 });
    await leave.click();
    await dialog.locator('[data-part="confirm-go"]').click();
    await page.waitForURL((u) => u.pathname === '/', { timeout: 15_000 });
    const reports = await until(() => app.control(`room/${SESSION}/reports`), (r) => r.some((x) => x.kind === 'leave' && x.accountId === 'u-an'));
    assert.equal(reports.find((x) => x.kind === 'classView')?.fields.view, 'STAGE', 'the stage was reported while it was shown');
    assert.deepEqual(errors, []);
  });

  it('a tab pull waits while the mouse button is down on the board, and the board keeps its canvas across tab switches', async (t) => {
    const { page, errors } = await onBoard(t);
    const mine = page.getByRole('tab', { name: /Bài của bạn/ });
    const board = page.getByRole('tab', { name: /Bảng của giáo viên/ });
    await mine.click();
    const work = page.locator('[data-pane="workspace"] .bst-screen[data-sync-status="online"]');
    await work.waitFor({ timeout: 20_000 });
    await page.evaluate(() => {
      for (const c of document.querySelectorAll('.room-pane canvas')) c.dataset.mark = c.closest('.room-pane').dataset.pane;
    });
    const size = () => page.evaluate(() => [...document.querySelectorAll('[data-pane="board"] canvas')].map((c) => `${c.width}x${c.height}`).join());
    // The board's layers are sized together on the next frame after layout; read them once they agree.
    const before = await until(size, (s) => s !== '' && new Set(s.split(',')).size === 1);
    for (let i = 0; i < 3; i++) {
      await board.click();
      await page.locator('.sroom[data-view="board"]').waitFor();
      await mine.click();
      await page.locator('.sroom[data-view="workspace"]').waitFor();
    }
    const marks = await page.evaluate(() => [...document.querySelectorAll('.room-pane canvas')].filter((c) => c.dataset.mark).length);
    assert.ok(marks >= 2, 'every canvas of both boards is the one first drawn');
    assert.equal(await size(), before, 'the hidden board kept its size');
    assert.ok(!before.includes('0x0'));

    // The pen down on the work board; the teacher calls An to the board meanwhile.
    const r = await page.locator('[data-pane="workspace"] .board__touch').boundingBox();
    await page.mouse.move(r.x + r.width * 0.3, r.y + r.height * 0.4);
    await page.mouse.down();
    await act('stage', { accountId: 'u-an' });
    // The class board has heard it (its status says An is at the board) while the button is still down.
    await page.locator('.bst-status[data-mode="onboard"]').waitFor({ state: 'attached', timeout: 10_000 });
    for (let i = 1; i <= 4; i++) await page.mouse.move(r.x + r.width * (0.3 + i * 0.05), r.y + r.height * 0.4);
    assert.equal(await room(page).getAttribute('data-view'), 'workspace', 'still on the work while the button is down');
    await page.mouse.up();
    await page.locator('.sroom[data-view="board"]').waitFor({ timeout: 10_000 });
    // The school heard each view as it was shown.
    const views = async () => (await app.control(`room/${SESSION}/reports`)).filter((x) => x.kind === 'classView' && x.accountId === 'u-an').map((x) => x.fields.view);
    const seen = await until(views, (v) => v.at(-1) === 'BOARD' && v.includes('WORKSPACE'));
    const order = seen.filter((v, i) => v !== seen[i - 1]);
    assert.deepEqual(order.slice(order.indexOf('BOARD')), ['BOARD', 'WORKSPACE', 'BOARD', 'WORKSPACE', 'BOARD', 'WORKSPACE', 'BOARD', 'WORKSPACE', 'BOARD'], `the views in turn: ${seen}`);
    assert.deepEqual(errors, []);
  });
});

describe('the work viewed for the first time', () => {
  it('opens on the latest page the teacher assigned', async (t) => {
    const given = [];
    for (const title of ['Bài 1', 'Bài 2']) given.push(await act('assign', { accountId: 'u-an', title }));
    const { page, errors } = await onBoard(t);
    await page.getByRole('tab', { name: /Bài của bạn/ }).click();
    const figure = page.locator('[data-pane="workspace"] .bst-screen[data-sync-status="online"] .board__figure');
    await figure.waitFor({ timeout: 20_000 });
    const pages = (await app.control(`boards/${given[1].boardId}`)).pages.map((p) => p.id);
    const n = pages.indexOf(given[1].pageId) + 1;
    assert.ok(n > 1, `the latest assignment is not the first page: ${pages}`);
    await until(() => figure.getAttribute('aria-label'), (l) => l.startsWith(`Bài của bạn, trang ${n},`));
    assert.deepEqual(errors, []);
  });
});

describe('the teacher hiding and showing the board', () => {
  it('the stage shows while the board stays drawn and synced underneath, and the board comes back with the same canvas and size', async (t) => {
    // The canvas sizes are read from the elements: those of the Canvas 2D layers follow the box at once.
    const { page, errors } = await onBoard(t, { prepare: (ctx) => ctx.addInitScript(() => localStorage.setItem('moravine.boardRender', '2d')) });
    const boardId = await page.locator('[data-pane="board"] [data-part="class-board"]').getAttribute('data-board');
    // Mark the board's canvases, and watch for any resize to nothing from here on.
    await page.evaluate(() => {
      window.__shrunk = [];
      const ro = new ResizeObserver((list) => {
        for (const e of list) if (e.contentRect.width === 0 || e.contentRect.height === 0) window.__shrunk.push(e.target.className);
      });
      for (const el of document.querySelectorAll('[data-pane="board"] canvas, [data-pane="board"] .board')) {
        el.dataset.mark = '1';
        ro.observe(el);
      }
    });
    const look = () =>
      page.evaluate(() => {
        const canvases = [...document.querySelectorAll('[data-pane="board"] canvas')];
        const box = document.querySelector('[data-pane="board"] .board')?.getBoundingClientRect();
        return { marked: canvases.filter((c) => c.dataset.mark).length, all: canvases.length, sizes: canvases.map((c) => `${c.width}x${c.height}`).join(), box: box ? `${box.width}x${box.height}` : 'none' };
      });
    const before = await look();
    const nonzero = (wh) => wh.split('x').every((n) => Number(n) > 0);
    assert.ok(before.all >= 2 && before.sizes.split(',').every(nonzero) && nonzero(before.box), `the board drawn: ${JSON.stringify(before)}`);
    const lastSeq = async () => (await app.control(`boards/${boardId}/log`)).at(-1)?.seq ?? 0;
    const heard = () => page.locator('[data-pane="board"] .bst-screen').getAttribute('data-last-seq').then(Number);

    // The school's notice has the board read again (within the class's spread): each step waits
    // for that read, so one answered before the next step cannot land after it.
    const reads = async () => (await app.control('graphql/log')).filter((e) => e.operationName === 'StudentSessionBoard').length;
    const teacher = async (shown) => {
      const n = await reads();
      await act('board', { shown });
      await until(reads, (m) => m > n);
    };

    for (let i = 0; i < 2; i++) {
      await teacher(false);
      await page.locator('.sroom[data-room-screen="stage"] [data-screen="S25"]:not([data-hidden])').waitFor({ timeout: 15_000 });
      assert.deepEqual(await look(), before, 'hidden, the board keeps its canvases and their size');
      assert.equal(await page.locator('.room-boards[data-hidden]').count(), 1);
      // The hidden board still follows the class board: it has heard the hide itself.
      const seq = await lastSeq();
      await until(heard, (n) => n >= seq);

      await teacher(true);
      await page.locator('.sroom[data-room-screen="boards"][data-view="board"] .room-boards:not([data-hidden])').waitFor({ timeout: 15_000 });
      assert.deepEqual(await look(), before, 'shown again, the same canvases at the same size');
      await page.locator('[data-pane="board"] .bst-screen[data-sync-status="online"]').waitFor();
    }
    assert.deepEqual(await page.evaluate(() => window.__shrunk), [], 'nothing was resized to nothing');
    const views = async () => (await app.control(`room/${SESSION}/reports`)).filter((x) => x.kind === 'classView' && x.accountId === 'u-an').map((x) => x.fields.view);
    const seen = await until(views, (v) => v.filter((x) => x === 'STAGE').length >= 2 && v.at(-1) === 'BOARD');
    const order = seen.filter((v, i) => v !== seen[i - 1]);
    assert.deepEqual(order.slice(order.indexOf('BOARD')), ['BOARD', 'STAGE', 'BOARD', 'STAGE', 'BOARD'], `the views in turn: ${seen}`);
    assert.deepEqual(errors, []);
  });
});

describe('the room screen in another time zone', () => {
  it('shows the lesson in school time on a device set to New York', async (t) => {
    const { page, errors } = await signedIn(browser, app, t);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Emulation.setTimezoneOverride', { timezoneId: 'America/New_York' });
    assert.equal(await page.evaluate(() => Intl.DateTimeFormat().resolvedOptions().timeZone), 'America/New_York');
    // The lesson's times as the school sends them.
    const times = [];
    page.on('response', async (r) => {
      if (!r.url().includes('graphql')) return;
      const body = await r.text().catch(() => '');
      const m = /"startsAt":"([^"]+)","endsAt":"([^"]+)"/.exec(body);
      if (m) times.push([m[1], m[2]]);
    });
    await intoLobby(page, app);
    const [entry] = (await app.control(`room/${SESSION}/lobby`)).filter((e) => e.accountId === 'u-an');
    await app.control(`room/${SESSION}/admit`, { entry_id: entry.id });
    const sub = page.locator('[data-screen="S25"] .kit-topbar-sub');
    await sub.waitFor({ state: 'attached', timeout: 20_000 });
    assert.ok(times.length > 0, 'the lesson times were read');
    const [startsAt, endsAt] = times.at(-1);
    const at = (zone) => (iso) => new Intl.DateTimeFormat('en-GB', { timeZone: zone, hour: '2-digit', minute: '2-digit', hourCycle: 'h23' }).format(new Date(iso));
    const school = at('Asia/Ho_Chi_Minh');
    assert.notEqual(school(startsAt), at('America/New_York')(startsAt));
    assert.equal((await sub.textContent()).split(' · ').at(-1), `${school(startsAt)}–${school(endsAt)}`);
    assert.deepEqual(errors, []);
  });
});

describe('the room screen when the media server cannot be reached', () => {
  it('shows the failure band and no network signal', async (t) => {
    const dead = JSON.parse(JSON.stringify(seed));
    for (const s of dead.schools) s.mediaUrl = 'ws://127.0.0.1:9/';
    await app.control('reset', { seed: dead });
    t.after(() => app.control('reset', { seed }));
    const { page, errors } = await signedIn(browser, app, t);
    await intoLobby(page, app);
    const [entry] = (await app.control(`room/${SESSION}/lobby`)).filter((e) => e.accountId === 'u-an');
    await app.control(`room/${SESSION}/admit`, { entry_id: entry.id });
    const band = page.locator('[data-part="room-band"][data-band="mediaDown"]');
    await band.waitFor({ timeout: 20_000 });
    assert.match(await band.textContent(), /Đường truyền hình và tiếng đang gián đoạn/);
    assert.equal(await page.locator('[data-screen="S25"] [data-part="net-signal"]').count(), 0);
    assert.deepEqual(errors, []);
  });
});
