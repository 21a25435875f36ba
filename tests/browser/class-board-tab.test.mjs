// The teacher's board tab in Debian's Chromium against the test school
// server, over the in-page fake media room: beside its name the page on view
// out of the pages, following the teacher's page, and the follow state while
// the teacher leads the view; a grade 1 class sees no page count.
//   node --test tests/browser/class-board-tab.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { demoSchoolSeed, inClass, SESSION, studentSuite } from './lib/student.mjs';

const seed = demoSchoolSeed();

let app;
let browser;
studentSuite((s) => ({ app, browser } = s), { fakeRoom: true, reset: { seed } });

const act = (what, body) => app.control(`room/${SESSION}/${what}`, body);

async function onBoard(t) {
  const c = await inClass(browser, app, t);
  await c.page.locator('.sroom[data-view="board"] [data-part="class-board"] .bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
  return { ...c, tab: c.page.locator('[data-part="work-tabs"] [data-tab="board"]') };
}

describe('the teacher board tab', () => {
  it('carries the page on view out of the pages and says when the teacher leads the view', async (t) => {
    const { page, errors, tab } = await onBoard(t);
    await tab.locator('[data-part="board-tab-count"]', { hasText: '1/2' }).waitFor({ timeout: 15_000 });
    assert.equal(await tab.locator('[data-part="board-tab-follow"]').count(), 0);
    await act('view', { followTeacher: true, pageId: 'pg-2' });
    await tab.locator('[data-part="board-tab-count"]', { hasText: '2/2' }).waitFor({ timeout: 15_000 });
    await tab.locator('[data-part="board-tab-follow"]', { hasText: 'Đang theo giáo viên' }).waitFor();
    await act('view', { followTeacher: false });
    await tab.locator('[data-part="board-tab-follow"]').waitFor({ state: 'detached', timeout: 15_000 });
    assert.deepEqual(errors, []);
  });

  it('a grade 1 class: no page count, the follow state in its own words', async (t) => {
    await act('board-ui', { grade: 1 });
    await act('view', { followTeacher: true });
    const { errors, tab } = await onBoard(t);
    await tab.locator('[data-part="board-tab-follow"]', { hasText: 'Nhìn theo giáo viên' }).waitFor({ timeout: 15_000 });
    assert.equal(await tab.locator('[data-part="board-tab-count"]').count(), 0);
    assert.deepEqual(errors, []);
  });
});
