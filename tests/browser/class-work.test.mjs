// The student's own work in Debian's Chromium against the test school
// server: an assigned page arrives with its due clock, the student draws on
// it (the top bar says it is saved) and hands it in, on time and late (the
// school decides which); the bar's save pill on either tab; pages added
// and deleted after asking; a classmate's
// work shown to the class opens read-only and closes again; a closed work
// says it is kept.
//   node --test tests/browser/class-work.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { demoSchoolSeed, inClass, SESSION, studentSuite, until } from './lib/student.mjs';

const seed = demoSchoolSeed();

let app;
let browser;
studentSuite((s) => ({ app, browser } = s), { fakeRoom: true, reset: { seed } });

const act = (what, body) => app.control(`room/${SESSION}/${what}`, body);
const pageOf = async (boardId, pageId) => (await app.control(`boards/${boardId}`)).pages.find((p) => p.id === pageId);

describe('assigned work in class', () => {
  it('arrives with its due clock; the student draws on it and hands it in on time, then another one late', async (t) => {
    const { page, errors } = await inClass(browser, app, t);
    await page.locator('.sroom[data-view="board"] [data-part="class-board"] .bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
    await page.getByRole('tab', { name: /Bài của bạn/ }).click();
    await page.locator('[data-pane="workspace"] .bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });

    // The teacher gives work while An is on their own: it opens with its clock.
    const first = await act('assign', { accountId: 'u-an', title: 'Bài 5', dueInMin: 10 });
    const bar = page.locator('[data-part="assignment-bar"]');
    const clock = bar.locator('[data-part="due-clock"]');
    await until(() => clock.textContent().catch(() => ''), (s) => /^Còn (10:0\d|9:\d\d)$/.test(s));
    assert.equal(await clock.getAttribute('data-tone'), 'ok');

    const r = await page.locator('[data-pane="workspace"] .board__touch').boundingBox();
    await page.mouse.move(r.x + r.width * 0.3, r.y + r.height * 0.4);
    await page.mouse.down();
    for (let i = 1; i <= 5; i++) await page.mouse.move(r.x + r.width * (0.3 + i * 0.04), r.y + r.height * 0.45);
    await page.mouse.up();
    await until(() => pageOf(first.boardId, first.pageId), (p) => p.objects.some((o) => o.owner === 'u-an'));
    // The top bar says where the work is.
    await page.locator('[data-part="work-save"][data-pill="saved"]').waitFor({ state: 'attached' });
    assert.equal(await page.locator('[data-part="work-save"]').textContent(), 'Đã lưu');

    const handIn = bar.locator('[data-part="hand-in"]');
    assert.equal(await handIn.textContent(), 'Nộp bài');
    // The class timer's face keeps off it.
    assert.equal(await handIn.getAttribute('data-keep-clear'), '');
    await handIn.click();
    await until(() => handIn.textContent(), (s) => s === 'Đã nộp bài · Sửa tiếp');
    assert.equal(await handIn.getAttribute('aria-label'), 'Đã nộp bài — Sửa tiếp');
    const handed = await pageOf(first.boardId, first.pageId);
    assert.ok(handed.doneAtMs > 0 && handed.doneLate === false, JSON.stringify(handed));

    // A second piece of work, due in a minute; the school's clock runs past it before An hands in.
    const second = await act('assign', { accountId: 'u-an', title: 'Bài 6', dueInMin: 1 });
    await until(() => bar.getAttribute('data-done').catch(() => 'x'), (d) => d === null);
    await app.control('clock', { advanceMs: 2 * 60_000 });
    await handIn.click();
    await until(() => handIn.textContent(), (s) => s === 'Nộp muộn · Sửa tiếp');
    const late = await pageOf(second.boardId, second.pageId);
    assert.ok(late.doneAtMs > 0 && late.doneLate === true, JSON.stringify(late));
    assert.deepEqual(errors, []);
  });
});

describe('where the work is, in the top bar', () => {
  it('the save pill sits in the room’s bar: always on the work, on the teacher’s board only when the work is not saved', async (t) => {
    const { page, errors } = await inClass(browser, app, t);
    // The work board's socket goes through a route that can refuse it.
    const net = { up: true };
    await page.context().routeWebSocket(/\/edu\/collab/, (ws) => (net.up ? ws.connectToServer() : ws.close({ code: 1011 })));
    const bar = page.locator('.room-boards [data-part="status-cluster"]');
    const pill = bar.locator('[data-part="work-save"]');
    await page.locator('.sroom[data-view="board"] [data-part="class-board"] .bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
    await page.getByRole('tab', { name: /Bài của bạn/ }).click();
    await page.locator('[data-pane="workspace"] .bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
    await pill.and(page.locator('[data-pill="saved"]')).waitFor();
    await page.getByRole('tab', { name: /Bảng của giáo viên/ }).click();
    await pill.waitFor({ state: 'detached' });

    // The work's connection drops and cannot come back while the school answers: not sent, with a retry.
    net.up = false;
    await app.control('close', { code: 1011, board: 'brd-bai-an' });
    await pill.and(page.locator('[data-pill="failed"]')).waitFor({ timeout: 30_000 });
    assert.match(await pill.textContent(), /^Chưa gửi được — bài vẫn trên máy/);
    assert.equal(await bar.locator('[data-part="net-signal"]').count(), 1, 'the signal stays: the pill does not say offline');
    net.up = true;
    await pill.getByRole('button', { name: 'Thử lại' }).click();
    await pill.waitFor({ state: 'detached', timeout: 20_000 });
    assert.deepEqual(errors, []);
  });
});

describe('the pages of the work', () => {
  it('adds a page, and deletes it only after asking; an assigned page offers no delete', async (t) => {
    const { page, errors } = await inClass(browser, app, t);
    await page.locator('.sroom[data-view="board"] [data-part="class-board"] .bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
    await page.getByRole('tab', { name: /Bài của bạn/ }).click();
    const work = page.locator('[data-pane="workspace"]');
    await work.locator('.bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
    const live = async () => (await app.control('boards/brd-bai-an')).pages.filter((p) => !p.deleted).length;
    const before = await live();
    const assigned = await act('assign', { accountId: 'u-an', title: 'Bài 7' });

    await work.getByRole('button', { name: 'Thêm trang' }).click();
    await until(live, (n) => n === before + 2);
    const panel = work.locator('.bps-panel');
    await work.locator('.bps-count-btn').click();
    const dels = panel.getByRole('button', { name: /^Xoá trang \d+$/ });
    assert.equal(await dels.count(), before + 1, 'every page but the assigned one');
    const names = await panel.locator('.bps-panel-page').evaluateAll((els) => els.map((e) => e.getAttribute('aria-label')));
    const at = names.findIndex((n) => n.includes('Bài 7'));
    assert.ok(at >= 0, JSON.stringify(names));
    assert.equal(await panel.getByRole('button', { name: `Xoá trang ${at + 1}`, exact: true }).count(), 0);

    const last = names.length;
    await panel.getByRole('button', { name: `Xoá trang ${last}`, exact: true }).click();
    const ask = page.getByRole('dialog', { name: `Xoá trang ${last}?` });
    await ask.getByRole('button', { name: 'Giữ nguyên' }).click();
    await ask.waitFor({ state: 'detached' });
    assert.equal(await live(), before + 2);
    if (!(await panel.isVisible())) await work.locator('.bps-count-btn').click();
    await panel.getByRole('button', { name: `Xoá trang ${last}`, exact: true }).click();
    await ask.getByRole('button', { name: 'Xoá trang', exact: true }).click();
    await ask.waitFor({ state: 'detached' });
    await until(live, (n) => n === before + 1);
    assert.ok((await pageOf(assigned.boardId, assigned.pageId)).deleted !== true);
    assert.deepEqual(errors, []);
  });
});

describe('the work when the lesson ends', () => {
  it('says the work is kept once its board is closed', async (t) => {
    const { page, errors } = await inClass(browser, app, t);
    await page.locator('.sroom[data-view="board"] [data-part="class-board"] .bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
    await page.getByRole('tab', { name: /Bài của bạn/ }).click();
    await page.locator('[data-pane="workspace"] .bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
    await app.control('boards/brd-bai-an/close', {});
    await page.getByText('Buổi học đã kết thúc — bài đã lưu').waitFor({ timeout: 10_000 });
    assert.deepEqual(errors, []);
  });
});

describe('a classmate’s work shown to the class', () => {
  it('opens under its band on the teacher’s page, and its connection closes when the teacher stops', async (t) => {
    const { page, errors } = await inClass(browser, app, t);
    await page.locator('.sroom[data-view="board"] [data-part="class-board"] .bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
    const anOn = async () => (await app.control('connections?board=brd-bai-binh')).filter((c) => c.uid === 'u-an' && !c.closed);

    await act('showcase', { accountId: 'u-binh', pageId: 'pw-binh-1', showName: true });
    const shown = page.locator('[data-part="class-board"] [data-part="showcase"][data-work="brd-bai-binh"]');
    await shown.locator('.bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
    assert.match(await shown.locator('[data-part="showcase-band"]').textContent(), /^Cả lớp đang xem bài của /);
    assert.equal(await shown.getAttribute('data-state'), 'open');
    await until(anOn, (c) => c.length === 1);

    await act('showcase', { accountId: null });
    await shown.waitFor({ state: 'detached' });
    await until(anOn, (c) => c.length === 0);
    assert.deepEqual(errors, []);
  });

  it('over the student’s own work, only the band, while the class looks at it', async (t) => {
    const { page, errors } = await inClass(browser, app, t);
    await page.locator('.sroom[data-view="board"] [data-part="class-board"] .bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
    await act('showcase', { accountId: 'u-an', ownerLocked: true });
    await page.locator('.sroom[data-view="workspace"]').waitFor({ timeout: 10_000 });
    const band = page.locator('[data-part="showcase-band"]');
    await until(() => band.textContent().catch(() => ''), (s) => s === 'Cả lớp đang xem bài của bạn — giáo viên tạm khoá để chữa');
    assert.equal(await page.locator('[data-part="class-board"] [data-part="showcase"]').count(), 0, 'no viewer of one’s own work');
    await act('showcase', { accountId: null });
    await band.waitFor({ state: 'detached' });
    assert.deepEqual(errors, []);
  });
});
