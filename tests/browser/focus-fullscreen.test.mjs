// Focus mode in a plain browser, in Debian's Chromium against the test school
// server: the school turns focus on during the class, the page locks by
// going full screen, and outside full screen a card asks for the press that
// brings it back; the reports reach the school.
//   node --test tests/browser/focus-fullscreen.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { intoLobby, SESSION, signedIn, studentSuite, until } from './lib/student.mjs';

let app;
let browser;
studentSuite((s) => ({ app, browser } = s));

const reports = async () => (await app.control('focus')).reports.filter((r) => r.sessionId === SESSION).map((r) => r.state ?? r.event);

describe('focus mode in Chromium', () => {
  it('asks for full screen with a card while focus is on outside it, and the press locks again', async (t) => {
    const { page, errors } = await signedIn(browser, app, t);
    await intoLobby(page, app);
    const [entry] = (await app.control(`room/${SESSION}/lobby`)).filter((e) => e.accountId === 'u-an');
    await app.control(`room/${SESSION}/admit`, { entry_id: entry.id });
    const room = page.locator('main[data-placeholder]');
    await room.waitFor({ timeout: 20_000 });
    const card = page.getByRole('dialog', { name: 'Giáo viên bật chế độ Tập trung' });
    const fullscreen = () => page.evaluate(() => document.fullscreenElement !== null);

    await app.control('focus/session', { sessionId: SESSION, focusOn: true });
    await page.locator('main[data-placeholder][data-focus="on"]').waitFor({ timeout: 15_000 });
    // Whether the lock found a gesture to go full screen with or not, leaving
    // full screen must bring the card.
    if (await fullscreen()) await page.evaluate(() => document.exitFullscreen());
    await card.waitFor();
    await card.getByText('Lớp học sẽ hiện toàn màn hình để bạn tập trung nghe giáo viên.').waitFor();

    await card.getByRole('button', { name: 'Vào chế độ tập trung' }).click();
    await card.waitFor({ state: 'detached' });
    assert.equal(await fullscreen(), true);
    assert.equal(await room.getAttribute('data-focus'), 'on');
    await until(reports, (r) => r.includes('LOCKED'));

    await app.control('focus/session', { sessionId: SESSION, focusOn: false });
    await page.locator('main[data-placeholder][data-focus="off"]').waitFor({ timeout: 15_000 });
    await until(fullscreen, (on) => !on);
    assert.equal(await card.count(), 0);
    assert.deepEqual(errors, []);
  });
});
