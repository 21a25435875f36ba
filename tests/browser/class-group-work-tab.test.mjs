// The main room's "group work" tab in Chromium against the test school
// server, over the in-page fake media room: the own group presenting turns
// the room to its board in the tab and lets go when it stops; an ended
// group's board opens from the tab to look back at, and closes on leaving it.
//   node --test tests/browser/class-group-work-tab.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { demoSchoolSeed, inClass, SESSION, studentSuite, until } from './lib/student.mjs';

let app;
let browser;
studentSuite((s) => ({ app, browser } = s), { fakeRoom: true, reset: { seed: demoSchoolSeed() } });

const groups = (body) => app.control(`room/${SESSION}/groups`, body);
const room = (page) => page.locator('[data-part="group-room"]');
const tab = (page, name) => page.locator(`[data-part="work-tabs"] [data-tab="${name}"]`);
const groupPane = (page) => page.locator('.room-boards [data-pane="group"]');
const shown = (loc) => loc.evaluate((el) => !el.hasAttribute('data-hidden'));

/** Into the class and the group room, then back in the main room by the student's own choice. */
async function backFromGroup(t) {
  const an = await inClass(browser, app, t);
  await an.page.locator('.sroom[data-view="board"] [data-part="class-board"] .bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
  const started = await groups({ op: 'start', groups: [{ name: 'Nhóm Mây', members: ['u-an', 'u-binh'] }], entered: true, allowReturn: true, durationMinutes: 8 });
  await room(an.page).waitFor({ timeout: 20_000 });
  await an.page.locator('[data-part="group-leave-tool"]').click();
  await an.page.locator('[data-part="group-to-main"]').click();
  await until(() => groups(undefined), (g) => g.places['u-an']?.entered === false);
  await an.page.locator('.sroom[data-room-screen="boards"]').waitFor({ timeout: 15_000 });
  return { ...an, groupId: started.groups[0].id };
}

describe('the group work tab', () => {
  it('the own group presenting: the tab opens on its board, and lets go when the presenting stops', async (t) => {
    const { page, errors, groupId } = await backFromGroup(t);
    assert.equal(await tab(page, 'group').count(), 0);
    await groups({ op: 'present', groupId });
    await tab(page, 'group').and(page.locator('[aria-selected="true"]')).waitFor({ timeout: 15_000 });
    await groupPane(page).locator('[data-part="group-board"] .bst-screen').waitFor({ timeout: 20_000 });
    assert.equal(await shown(groupPane(page)), true);
    assert.equal(await shown(page.locator('.room-boards [data-pane="board"]')), false);
    // Presented: the laser alone stands in the tool column; nothing to add, no "ended" line.
    const laser = groupPane(page).locator('[data-part="group-laser"]');
    await laser.waitFor({ timeout: 15_000 });
    await laser.click();
    await until(() => laser.getAttribute('aria-pressed'), (v) => v === 'true');
    assert.equal(await groupPane(page).locator('.bst-rail-slot [data-tool]').count(), 0);
    assert.equal(await groupPane(page).getByRole('button', { name: 'Thêm ảnh' }).count(), 0);
    assert.equal(await groupPane(page).locator('[data-part="group-ended"]').count(), 0);

    await groups({ op: 'present', groupId: null });
    await tab(page, 'group').waitFor({ state: 'detached', timeout: 15_000 });
    await groupPane(page).waitFor({ state: 'detached' });
    assert.equal(await tab(page, 'board').getAttribute('aria-selected'), 'true');
    assert.deepEqual(errors, []);
  });

  it('an ended group: its board opens from the tab to look back at, and closes on leaving the tab', async (t) => {
    const { page, errors } = await backFromGroup(t);
    await groups({ op: 'end' });
    const group = tab(page, 'group');
    await group.waitFor({ timeout: 15_000 });
    // The news of the group's work sits on the group tab.
    assert.equal(await group.locator('[data-part="tab-dot"]').count(), 1);
    assert.equal(await groupPane(page).count(), 0, 'nothing opened before the tab is picked');
    await group.click();
    await groupPane(page).locator('[data-part="group-board"] .bst-screen').waitFor({ timeout: 20_000 });
    assert.equal(await group.getAttribute('aria-selected'), 'true');
    assert.equal(await shown(groupPane(page)), true);
    // Looked back at: read only, and the board says the group work is over.
    assert.equal(await groupPane(page).locator('[data-part="group-ended"]').textContent(), 'Hoạt động nhóm đã kết thúc');
    assert.equal(await groupPane(page).locator('.bst-rail-slot').count(), 0);

    await tab(page, 'board').click();
    await groupPane(page).waitFor({ state: 'detached', timeout: 15_000 });
    assert.equal(await tab(page, 'board').getAttribute('aria-selected'), 'true');
    assert.deepEqual(errors, []);
  });
});
