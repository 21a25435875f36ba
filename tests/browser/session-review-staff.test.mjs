// The review's staff view in Chromium against the test school server: the
// lesson's record and one student's record as the subject's teacher reads
// them. Sign-in admits students only, so the teacher's token is put where a
// signed-in browser keeps it.
//   node --test tests/browser/session-review-staff.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { newContext } from './lib/context.mjs';
import { studentSuite, SUBJECT, until } from './lib/student.mjs';

let app;
let browser;
studentSuite((s) => ({ app, browser } = s));

const PAST = 'ses-toan-11';

/** A page of the app signed in with a seeded token, its errors collected. */
async function signedInAs(t, token) {
  const ctx = await newContext(browser, { viewport: { width: 1280, height: 900 } });
  t.after(() => ctx.close());
  await ctx.addInitScript((tk) => localStorage.setItem('secret:session-token', tk), token);
  const page = await ctx.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  return { page, errors };
}

const recordAsks = async () => (await app.control('graphql/log')).filter((e) => /^Classroom(My|Student)?SessionRecord$/.test(e.operationName)).map((e) => e.operationName);

describe('the review staff view against the test school server, in Chromium', () => {
  it('shows the teacher the lesson’s figures and a student’s record from the school', async (t) => {
    const { page, errors } = await signedInAs(t, 'seed.gv-lan');
    await page.goto(`${app.url}/class/${SUBJECT}/session/${PAST}/review`);
    const presence = page.locator('[data-part="review-presence"]');
    await presence.waitFor({ timeout: 20_000 });
    // Four on the roster: An and Dũng on time, Bình late, Chi absent.
    assert.equal(await presence.locator('[data-part="review-present"]').textContent(), '3/4');
    assert.match(await presence.textContent(), /có mặt · 75 %/);
    const rows = page.locator('[data-part="review-students"] tbody tr');
    await until(() => rows.count(), (n) => n === 4);
    await presence.getByRole('button', { name: 'Vắng 1' }).click();
    await until(() => rows.locator('th').allTextContents(), (v) => v.length === 1 && v[0].endsWith('Lê Minh Chi'));
    await presence.getByRole('button', { name: 'Vắng 1' }).click();
    await until(() => rows.count(), (n) => n === 4);

    // An's drawer reads her record: the quiz she did, one of two right.
    await page.locator('[data-part="review-students"] tr[data-student="u-an"] th button').click();
    const drawer = page.locator('[data-part="review-drawer"]');
    const quiz = drawer.locator('[data-part="review-drawer-quiz"]');
    await quiz.waitFor({ timeout: 15_000 });
    assert.equal(await quiz.locator('h3').textContent(), 'Quiz “Ôn tập hình học”');
    assert.equal(await quiz.locator('p').textContent(), 'Đúng 1/2');
    assert.deepEqual(await quiz.locator('li').allTextContents(), ['✓', '✗']);
    assert.deepEqual(await recordAsks(), ['ClassroomSessionRecord', 'ClassroomStudentSessionRecord']);

    await page.getByRole('tab', { name: 'Giáo viên (2)' }).click();
    assert.equal(await page.locator('[data-part="review-teachers"] tbody tr').count(), 2);
    assert.deepEqual(errors, []);
  });
});
