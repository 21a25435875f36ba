// The group's board while the class looks at it, in Chromium against the test
// school server over the in-page fake media room: presented from inside the
// group room it turns into the laser alone and takes no stroke; looked back
// at from the main room's group work tab after the group ended it takes no
// stroke either. "Takes no stroke" = the board's ink stays, the device holds
// nothing to send and the server has committed nothing new.
//   node --test tests/browser/class-group-presenting.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { demoSchoolSeed, inClass, SESSION, studentSuite, until } from './lib/student.mjs';

const GROUP_BOARD = 'brd-nhom-1';

let app;
let browser;
studentSuite((s) => ({ app, browser } = s), { fakeRoom: true, reset: { seed: demoSchoolSeed() } });

const groups = (body) => app.control(`room/${SESSION}/groups`, body);
const committed = async () => (await app.control(`boards/${GROUP_BOARD}/log`)).length;
const ink = async () => (await app.control(`boards/${GROUP_BOARD}`)).pages.reduce((n, p) => n + p.objects.length, 0);

async function stroke(board, page) {
  const r = await board.locator('.board__touch').boundingBox();
  await page.mouse.move(r.x + r.width * 0.2, r.y + r.height * 0.5);
  await page.mouse.down();
  for (let i = 1; i <= 8; i++) await page.mouse.move(r.x + r.width * (0.2 + i * 0.05), r.y + r.height * 0.5);
  await page.mouse.up();
}

/** A stroke on a board that must take none: the laser or nothing, no new ink, nothing held or committed. */
async function takesNoStroke(page, board) {
  const before = { log: await committed(), ink: await ink() };
  await stroke(board, page);
  // The own pen would have drawn at once; the canvas still counts no stroke and the sync holds nothing.
  await board.getByRole('img', { name: /, 0 nét$/ }).waitFor({ timeout: 10_000 });
  assert.equal(await board.locator('.bst-screen').getAttribute('data-pending'), '0');
  assert.deepEqual({ log: await committed(), ink: await ink() }, before);
}

async function inGroupRoom(t) {
  const an = await inClass(browser, app, t);
  const started = await groups({ op: 'start', groups: [{ name: 'Nhóm Mây', members: ['u-an', 'u-binh'] }], entered: true, allowReturn: true, durationMinutes: 8 });
  await an.page.locator('[data-part="group-room"]').waitFor({ timeout: 20_000 });
  const board = an.page.locator('[data-part="group-room"] [data-part="group-board"]');
  await board.locator('.bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
  return { ...an, board, groupId: started.groups[0].id };
}

describe('the group board as the class sees it', () => {
  it('presented from inside the group room: the laser alone, no stroke taken, the tools back when it stops', async (t) => {
    const { page, errors, board, groupId } = await inGroupRoom(t);
    await board.locator('.bst-rail-slot [data-tool="pen"]').waitFor({ timeout: 15_000 });
    await groups({ op: 'present', groupId });
    const laser = board.locator('[data-part="group-laser"]');
    await laser.waitFor({ timeout: 15_000 });
    assert.equal(await page.locator('[data-part="group-room"]').count(), 1, 'still in the group room');
    assert.equal(await board.locator('.bst-rail-slot [data-tool]').count(), 0);
    assert.equal(await board.getByRole('button', { name: 'Thêm ảnh' }).count(), 0);
    assert.equal(await board.locator('[data-part="group-ended"]').count(), 0);
    await takesNoStroke(page, board);
    await laser.click();
    await until(() => laser.getAttribute('aria-pressed'), (v) => v === 'true');

    await groups({ op: 'present', groupId: null });
    await board.locator('.bst-rail-slot [data-tool="pen"]').waitFor({ timeout: 15_000 });
    assert.equal(await laser.count(), 0);
    assert.deepEqual(errors, []);
  });

  it('looked back at after the group ended: no stroke taken', async (t) => {
    const { page, errors } = await inGroupRoom(t);
    await page.locator('[data-part="group-leave-tool"]').click();
    await page.locator('[data-part="group-to-main"]').click();
    await page.locator('.sroom[data-room-screen="boards"]').waitFor({ timeout: 15_000 });
    await groups({ op: 'end' });
    await page.locator('[data-part="work-tabs"] [data-tab="group"]').click();
    const board = page.locator('.room-boards [data-pane="group"] [data-part="group-board"]');
    await board.locator('.bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
    await board.locator('[data-part="group-ended"]').waitFor({ timeout: 15_000 });
    await takesNoStroke(page, board);
    assert.deepEqual(errors, []);
  });
});
