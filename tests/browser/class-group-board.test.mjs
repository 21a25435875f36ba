// The group board's details in Chromium against the test school server, over
// the in-page fake media room: the task card's attachment row carries the
// first page as the group board draws it.
//   node --test tests/browser/class-group-board.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { demoSchoolSeed, inClass, SESSION, studentSuite } from './lib/student.mjs';

const GROUP_BOARD = 'brd-nhom-1';

let app;
let browser;
studentSuite((s) => ({ app, browser } = s), { fakeRoom: true, reset: { seed: demoSchoolSeed() } });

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
});
