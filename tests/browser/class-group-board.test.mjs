// The group board's details in Chromium against the test school server, over
// the in-page fake media room: the task card's attachment row carries the
// first page as the group board draws it; the board is named for the group,
// its strip puts the teacher's pages first, and its tool column has no image
// tool beside the group's photo button; the eraser over a teammate's stroke
// says only the own strokes can be changed; its tool column is held while
// the viewed page has not loaded.
//   node --test tests/browser/class-group-board.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { BINH, demoSchoolSeed, inClass, SESSION, studentSuite, until } from './lib/student.mjs';
import { admitted, strokeOnGroupBoard } from './lib/group-room.mjs';

const GROUP_BOARD = 'brd-nhom-1';

let app;
let browser;
// The group's board with three pages, so the strip's order can be seen.
const seed = demoSchoolSeed();
seed.boards.find((b) => b.id === GROUP_BOARD).pages = ['pn-1', 'pn-2', 'pn-3'];
studentSuite((s) => ({ app, browser } = s), { fakeRoom: true, reset: { seed } });

const groups = (body) => app.control(`room/${SESSION}/groups`, body);
const room = (page) => page.locator('[data-part="group-room"]');

async function inGroupRoom(t, over = {}) {
  const an = await inClass(browser, app, t);
  await groups({ op: 'start', groups: [{ name: 'Nhóm Mây', members: ['u-an', 'u-binh'] }], entered: true, durationMinutes: 8, ...over });
  await room(an.page).waitFor({ timeout: 20_000 });
  await an.page.locator('[data-part="group-board"] .bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
  return an;
}

describe('the group board', () => {
  it('the task card shows the attached page as the group board draws it', async (t) => {
    const { page, errors } = await inGroupRoom(t);
    const first = (await app.control(`boards/${GROUP_BOARD}`)).pages[0].id;
    await groups({ op: 'task', text: 'Làm phiếu', attachments: [{ kind: 'MATERIAL', title: 'Phiếu bài tập', pageIds: [first] }] });
    const row = page.getByRole('button', { name: 'Mở Phiếu bài tập cạnh bảng nhóm' });
    await row.waitFor({ timeout: 15_000 });
    const thumb = row.locator('[data-part="group-att-thumb"]');
    await thumb.waitFor({ timeout: 15_000 });
    assert.ok(await thumb.evaluate((img) => img.complete && img.naturalWidth > 0), 'the picture has loaded');
    assert.equal(await row.locator('small').textContent(), '1 trang · giáo viên gửi · chạm để mở');
    assert.deepEqual(errors, []);
  });

  it('is named for the group, lists the teacher’s pages first and says when one is viewed', async (t) => {
    const { page, errors } = await inGroupRoom(t);
    const board = page.locator('[data-part="group-board"]');
    await board.getByRole('img', { name: 'Bài của Nhóm Mây, trang 1, 0 nét' }).waitFor({ timeout: 15_000 });
    // The student's tools without their image tool; the group's photo button instead; no laser.
    await board.getByRole('button', { name: 'Thêm ảnh' }).waitFor({ timeout: 10_000 });
    assert.equal(await board.locator('[data-part="group-laser"]').count(), 0);
    assert.equal(await board.locator('.bst-rail-slot [data-tool="image"]').count(), 1, 'one image button: the group’s photos');

    await groups({ op: 'task', text: 'Làm phiếu', attachments: [{ kind: 'MATERIAL', title: 'Phiếu bài tập', pageIds: ['pn-3'] }] });
    const pages = board.locator('[data-part="group-pages"]');
    const order = () => pages.locator('.bps-cell').evaluateAll((els) => els.map((e) => e.dataset.page));
    await until(order, (o) => o.join() === 'pn-3,pn-1,pn-2');
    // The group's own page, then the teacher's (the board may have turned there by itself).
    await pages.locator('.bps-cell[data-page="pn-1"]').click();
    await until(() => pages.getAttribute('aria-label'), (l) => l === 'Trang của bài nhóm');
    await pages.locator('.bps-cell[data-page="pn-3"]').click();
    await until(() => pages.getAttribute('aria-label'), (l) => l === 'Trang của bài nhóm · Trang giáo viên gửi');
    assert.deepEqual(errors, []);
  });

  it('holds its tool column while the viewed page has not loaded, and lets go on a loaded page', async (t) => {
    // Nothing of the second page ever arrives.
    await app.control('fault', { kind: 'http-status', status: 503, path: 'pn-2' });
    const { page, errors } = await inGroupRoom(t);
    const board = page.locator('[data-part="group-board"]');
    const column = board.locator('.bst-rail-slot').filter({ has: page.locator('[data-tool="pen"]') });
    await column.waitFor({ timeout: 15_000 });
    await until(() => column.evaluate((el) => [el.inert, el.hasAttribute('data-held')]), (v) => !v[0] && !v[1]);
    const pages = board.locator('[data-part="group-pages"]');
    await pages.locator('.bps-cell[data-page="pn-2"]').click();
    await until(() => column.evaluate((el) => [el.inert, el.hasAttribute('data-held'), getComputedStyle(el).opacity]), (v) => v[0] && v[1] && Number(v[2]) < 1);
    await pages.locator('.bps-cell[data-page="pn-1"]').click();
    await until(() => column.evaluate((el) => [el.inert, el.hasAttribute('data-held')]), (v) => !v[0] && !v[1]);
    assert.deepEqual(errors, []);
  });

  it('the eraser over a teammate’s stroke says only the own strokes can be changed', async (t) => {
    const binh = await admitted(browser, app, t, BINH);
    const { page, errors } = await admitted(browser, app, t, { user: ['an.nguyen', 'an123456'], account: 'u-an' });
    await groups({ op: 'start', groups: [{ name: 'Nhóm Mây', members: ['u-an', 'u-binh'] }], entered: true, durationMinutes: 8 });
    await page.locator('[data-part="group-board"] .bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
    await binh.page.locator('[data-part="group-board"] .bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
    await strokeOnGroupBoard(binh.page, [0.2, 0.5], [0.6, 0.5]);
    await page.locator('[data-part="group-board"]').getByRole('img', { name: /, 1 nét$/ }).waitFor({ timeout: 15_000 });
    await page.locator('[data-part="group-board"] .bst-rail-slot [data-tool="eraser"]').click();
    await strokeOnGroupBoard(page, [0.4, 0.3], [0.4, 0.7]);
    await page.getByText('Bạn chỉ sửa được nét của mình').first().waitFor({ timeout: 15_000 });
    assert.deepEqual(errors, []);
  });
});
