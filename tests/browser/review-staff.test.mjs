// The review's staff view on the kit lab page in Chromium: the summary card
// over the tabs, the legend filtering the students, and the teachers tab.
//   node --test tests/browser/review-staff.test.mjs
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { closeLab, openLab } from './lib/lab.mjs';

describe('the review staff view in Chromium', () => {
  after(closeLab);

  it('shows the figures, filters students from the legend and lists the staff', async (t) => {
    const page = await openLab(t, 'review-staff', { viewport: { width: 1280, height: 900 } });
    const presence = page.locator('[data-part="review-presence"]');
    assert.equal(await presence.locator('[data-part="review-present"]').textContent(), '27/30');
    assert.match(await presence.textContent(), /có mặt · 90 %/);
    const rows = page.locator('[data-part="review-students"] tbody tr');
    assert.equal(await rows.count(), 3);
    await presence.getByRole('button', { name: 'Đi muộn 2' }).click();
    assert.deepEqual(await rows.locator('th').allTextContents(), ['LALê Thị An']);
    await page.getByRole('tab', { name: 'Giáo viên (2)' }).click();
    const lan = page.locator('[data-part="review-teachers"] tr[data-staff="t1"]');
    assert.equal(await lan.locator('[data-part="review-staff-time"]').textContent(), '30 phút');
    assert.deepEqual(page.problems, []);
  });
});
