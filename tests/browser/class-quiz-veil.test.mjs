// The in-class quiz while the media room reconnects, in Debian's Chromium
// against the test school server, over the in-page fake media room: the
// reconnect veil lies over the quiz and nothing of the quiz under it can be
// reached (no focus, no announcement of the quiz's own offline chip); once
// reconnected the quiz answers again.
//   node --test tests/browser/class-quiz-veil.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { demoSchoolSeed, inClass, SESSION, studentSuite, until } from './lib/student.mjs';

const seed = demoSchoolSeed();

let app;
let browser;
studentSuite((s) => ({ app, browser } = s), { fakeRoom: true, reset: { seed } });

const send = async (token, cmd) => (await app.control('media/send', { token, cmd }))[0];
const quiz = (body) => app.control(`room/${SESSION}/quiz-run`, body);
const saved = async () => (await quiz({ action: 'state' })).answered['u-an'] ?? 0;

/** What the student can reach of the quiz: whether its first choice takes the focus, and the texts screen readers get (Chromium's own tree). */
const reach = async (page) => {
  const choice = page.locator('.qz-choice').first();
  await page.evaluate(() => document.activeElement?.blur?.());
  await choice.focus();
  const cdp = await page.context().newCDPSession(page);
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  await cdp.detach();
  return {
    focused: await choice.evaluate((el) => document.activeElement === el),
    read: nodes.filter((n) => !n.ignored && n.role?.value === 'StaticText').map((n) => n.name?.value ?? ''),
  };
};

describe('the quiz while the class reconnects', () => {
  it('lies under the veil out of reach, and answers again once reconnected', async (t) => {
    const { page, errors, token } = await inClass(browser, app, t);
    await page.locator('.sroom[data-view="board"] [data-part="class-board"] .bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
    await quiz({ action: 'start', limitS: 600 });
    await page.locator('[data-part="quiz-layer"] [data-quiz-screen="answering"] .qz-choice').first().waitFor({ timeout: 20_000 });

    await send(token, { op: 'reconnecting' });
    const veil = page.locator('[data-part="quiz-layer"] .qz-veil');
    await veil.waitFor();
    // The little ones' veil; their quiz's chip says to keep going, which the cover does not allow.
    assert.equal(await veil.textContent(), 'Mạng yếu — đang nối lại…');
    await page.locator('.qz-offline').waitFor({ state: 'attached' });
    const covered = await reach(page);
    assert.equal(covered.focused, false, 'a choice under the veil took the focus');
    assert.equal(covered.read.includes('Mạng yếu — bạn cứ làm tiếp nhé'), false, covered.read.join(' | '));
    assert.equal(covered.read.includes('Mạng yếu — đang nối lại…'), true, covered.read.join(' | '));

    await send(token, { op: 'reconnected' });
    await veil.waitFor({ state: 'detached' });
    await page.locator('.qz-offline').waitFor({ state: 'detached' });
    const open = await reach(page);
    assert.equal(open.focused, true);
    assert.equal(open.read.some((s) => s.startsWith('Câu 1/4')), true, open.read.join(' | '));
    await page.locator('.qz-choice').first().click();
    await until(saved, (n) => n === 1);
    assert.deepEqual(errors, []);
  });
});
