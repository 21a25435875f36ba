// Groups in Chromium against the test school server, over the in-page fake
// media room: the teacher sends the class into groups; the invitation card
// counts down and the student joins by itself; the media moves to the group
// room; the teacher calls the groups back and the student's media moves back
// to the main room with the closing sheet, which closes by itself.
//   node --test tests/browser/class-groups.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { demoSchoolSeed, inClass, SESSION, studentSuite, until } from './lib/student.mjs';

const seed = demoSchoolSeed();

let app;
let browser;
studentSuite((s) => ({ app, browser } = s), { fakeRoom: true, reset: { seed } });

const groups = (body) => app.control(`room/${SESSION}/groups`, body);
const connected = () => app.control('media/rooms');

describe('groups in the main room', () => {
  it('invited: the card counts down, joins by itself into the group room; called back: the main room and the closing sheet', async (t) => {
    const { page, errors, token: mainToken } = await inClass(browser, app, t);

    // Sent 7 s ago: the card shows at most 3 s left and counts down.
    const started = await groups({ op: 'start', groups: [{ name: 'Nhóm Mây', members: ['u-an', 'u-binh'] }], durationMinutes: 8, invitedAgoS: 7 });
    const groupId = started.groups[0].id;
    const card = page.locator('[data-part="group-invite"]');
    await card.waitFor({ timeout: 15_000 });
    assert.equal(await card.getByRole('heading').textContent(), 'Giáo viên mời bạn vào Nhóm Mây');
    const first = Number(await card.getAttribute('data-left'));
    assert.ok(first <= 3 && first >= 1, `left ${first}`);
    await page.waitForFunction((n) => Number(document.querySelector('[data-part="group-invite"]')?.getAttribute('data-left') ?? 0) < n, first, { timeout: 15_000 });

    // At 0 the card joins by itself: the school has the student inside, and the media is in the group room.
    await card.waitFor({ state: 'detached', timeout: 15_000 });
    const inGroup = await until(() => groups(undefined), (g) => g.places['u-an']?.entered === true && g.groupTokens.some((x) => x.accountId === 'u-an'));
    const groupToken = inGroup.groupTokens.find((x) => x.accountId === 'u-an');
    assert.equal(groupToken.room, `${SESSION}.group.${groupId}`);
    await until(connected, (tokens) => tokens.includes(groupToken.token) && !tokens.includes(mainToken));
    await page.locator('main[data-placeholder] .sroom[data-room-screen="group"]').waitFor({ timeout: 15_000 });

    // Called back: the media goes back to the main room and the closing sheet shows, then closes by itself.
    await groups({ op: 'call-back', inS: 30 });
    await groups({ op: 'end' });
    const sheet = page.locator('[data-part="group-closing"]');
    await sheet.waitFor({ timeout: 15_000 });
    assert.equal(await sheet.locator('.eyebrow').textContent(), 'Nhóm Mây · kết thúc');
    await until(connected, (tokens) => tokens.length === 1 && tokens[0] !== groupToken.token && tokens[0] !== mainToken);
    await page.locator('main[data-placeholder] .sroom:not([data-room-screen="group"])').waitFor({ timeout: 15_000 });
    await sheet.waitFor({ state: 'detached', timeout: 15_000 });
    assert.deepEqual(errors, []);
  });
});
