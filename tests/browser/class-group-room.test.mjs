// The group room in Chromium against the test school server, over the
// in-page fake media room: An and Bình are sent into one group; each sees
// the group room with its tab, teammates and task, and the other's strokes
// on the group board; An raises the group's hand, hands the work in (with
// its picture, and without one when the upload fails) and goes back to the
// main room through the leave menu; a teacher's shared screen in the main
// room is followed over a second, view-only media connection that receives
// the sharer's screen and microphone and nothing else.
//   node --test tests/browser/class-group-room.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { BINH, demoSchoolSeed, inClass, SESSION, studentSuite, until } from './lib/student.mjs';
import { admitted, strokeOnGroupBoard } from './lib/group-room.mjs';

const GROUP_BOARD = 'brd-nhom-1';

let app;
let browser;
studentSuite((s) => ({ app, browser } = s), { fakeRoom: true, reset: { seed: demoSchoolSeed() } });

const groups = (body) => app.control(`room/${SESSION}/groups`, body);
const groupOf = async () => (await groups(undefined)).groups[0];
const ownStrokes = async (uid) => (await app.control(`boards/${GROUP_BOARD}`)).pages[0].objects.filter((o) => o.owner === uid).length;

const AN = { user: ['an.nguyen', 'an123456'], account: 'u-an' };

const room = (page) => page.locator('[data-part="group-room"]');
const boardOnline = (page) => page.locator('[data-part="group-board"] .bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });

async function inGroupRoom(page) {
  await room(page).waitFor({ timeout: 20_000 });
  await boardOnline(page);
}

describe('the group room', () => {
  it('two teammates write on the group board and see each other’s strokes; the hand goes up and the work is handed in', async (t) => {
    const binh = await admitted(browser, app, t, BINH);
    const an = await admitted(browser, app, t, AN);
    await groups({ op: 'start', groups: [{ name: 'Nhóm Mây', members: ['u-an', 'u-binh'] }], entered: true, submitRequired: true, task: 'Vẽ một hình vuông', durationMinutes: 8 });
    await inGroupRoom(an.page);
    await inGroupRoom(binh.page);

    // The frame: the group's tab with its time, the teammates with the student first, the task.
    const tab = an.page.locator('[data-part="group-tab"]');
    assert.match(await tab.textContent(), /^Nhóm Mây\|\d:\d\d$/);
    assert.match(await an.page.getByRole('complementary').getAttribute('aria-label'), /^Nhóm Mây — bạn cùng nhóm, nhiệm vụ, thảo luận$/);
    assert.deepEqual(await an.page.locator('[data-part="group-mates"] [data-mate]').evaluateAll((els) => els.map((e) => e.getAttribute('data-mate'))), ['u-an', 'u-binh']);
    assert.equal(await an.page.locator('[data-part="group-task-text"]').textContent(), 'Vẽ một hình vuông');
    // The main room's chat and reactions stay out of the group room: it has its own chat.
    assert.equal(await an.page.locator('.chat-room').count(), 0);
    // Photos go on the group's board as on the own work.
    await an.page.locator('[data-part="group-board"]').getByRole('button', { name: 'Thêm ảnh' }).waitFor({ timeout: 10_000 });

    // Each writes; the other's board receives it.
    await strokeOnGroupBoard(an.page, [0.2, 0.3], [0.4, 0.5]);
    await until(() => ownStrokes('u-an'), (n) => n === 1);
    await strokeOnGroupBoard(binh.page, [0.5, 0.3], [0.7, 0.5]);
    await until(() => ownStrokes('u-binh'), (n) => n === 1);
    for (const p of [an.page, binh.page]) await p.locator('[data-part="group-board"]').getByRole('img', { name: /, 2 nét/ }).waitFor({ timeout: 15_000 });

    // The group's hand: the school hears it and the pill says the teacher is called.
    await an.page.locator('[data-part="group-help"]').click();
    await until(groupOf, (g) => g.hands.includes('u-an'));
    await an.page.locator('[data-part="group-called"]').waitFor({ timeout: 10_000 });

    // Handing in with the board's picture: the school has the work and its picture.
    await an.page.locator('[data-part="group-submit"]').click();
    const dialog = an.page.locator('[data-part="group-submit-dialog"]');
    await an.page.locator('[data-part="group-submit-dialog"][data-shot="ready"]').waitFor({ timeout: 10_000 });
    await dialog.locator('[data-part="group-submit-go"]').click();
    await dialog.waitFor({ state: 'detached', timeout: 10_000 });
    const handed = await until(groupOf, (g) => g.submittedAt !== null);
    assert.ok(handed.submissionAssetId, 'the picture went with the work');
    await an.page.locator('[data-part="group-submitted"]').waitFor({ timeout: 10_000 });
    await binh.page.locator('[data-part="group-submitted"]').waitFor({ timeout: 10_000 });

    // The upload fails: Bình's hand-in goes without a picture.
    await app.control('fault', { kind: 'object-status', path: '/edu/uploads/', status: 500 });
    await binh.page.locator('[data-part="group-submit"]').click();
    await binh.page.locator('[data-part="group-submit-dialog"][data-shot="ready"]').waitFor({ timeout: 10_000 });
    await binh.page.locator('[data-part="group-submit-go"]').click();
    const again = await until(groupOf, (g) => g.submittedAt !== handed.submittedAt || g.submissionAssetId !== handed.submissionAssetId);
    assert.equal(again.submissionAssetId, null);
    assert.deepEqual(an.errors, []);
    assert.deepEqual(binh.errors, []);
  });

  it('leaves to the main room through the leave menu, where Escape and the cover mean stay', async (t) => {
    const an = await inClass(browser, app, t);
    await groups({ op: 'start', groups: [{ name: 'Nhóm Mây', members: ['u-an', 'u-binh'] }], entered: true, allowReturn: true, durationMinutes: 8 });
    await room(an.page).waitFor({ timeout: 20_000 });
    const menu = an.page.locator('[data-part="group-leave"]');
    const open = async () => {
      await an.page.locator('[data-part="group-leave-tool"]').click();
      await menu.waitFor();
    };
    await open();
    assert.equal(await menu.getByRole('heading').textContent(), 'Rời Nhóm Mây?');
    assert.equal(await an.page.evaluate(() => document.activeElement?.getAttribute('data-part')), 'group-to-main');
    await an.page.keyboard.press('Escape');
    await menu.waitFor({ state: 'detached' });
    await open();
    await an.page.locator('[data-part="group-leave-cover"]').click({ position: { x: 5, y: 5 } });
    await menu.waitFor({ state: 'detached' });
    await open();
    await menu.locator('[data-part="group-to-main"]').click();
    await until(() => groups(undefined), (g) => g.places['u-an']?.entered === false);
    await an.page.locator('main[data-placeholder] .sroom:not([data-room-screen="group"])').waitFor({ timeout: 15_000 });
    await an.page.locator('[data-part="group-rejoin"]').waitFor({ timeout: 15_000 });
    assert.deepEqual(an.errors, []);
  });

  it('follows a teacher sharing in the main room: the second connection subscribes to the sharer’s screen and microphone only', async (t) => {
    const an = await admitted(browser, app, t, AN);
    await groups({ op: 'start', groups: [{ name: 'Nhóm Mây', members: ['u-an', 'u-binh'] }], entered: true, durationMinutes: 8 });
    await inGroupRoom(an.page);
    const inGroup = await until(() => groups(undefined), (g) => g.groupTokens.some((x) => x.accountId === 'u-an'));
    const groupToken = inGroup.groupTokens.find((x) => x.accountId === 'u-an').token;
    await until(() => app.control('media/rooms'), (r) => r.length === 1 && r[0] === groupToken);

    // The teacher takes the share slot: a view-only connection to the main room opens beside the group room's.
    await app.control(`room/${SESSION}/share-take`, {});
    const rooms = await until(() => app.control('media/rooms'), (r) => r.length === 2);
    const viewToken = rooms.find((x) => x !== groupToken);
    const send = async (cmd) => (await app.control('media/send', { token: viewToken, cmd }))[0];
    await send({ op: 'join', identity: 'u-binh', name: 'Bình', mic: true, camera: true });
    await send({ op: 'join', identity: 'u-gv-lan', name: 'Lan', mic: true, camera: true });
    await send({ op: 'publish', identity: 'u-gv-lan', source: 'screen' });
    await an.page.locator('[data-part="group-follow"] video').waitFor({ timeout: 15_000 });
    await an.page.getByText('đang chia sẻ màn hình. Bảng nhóm vẫn được giữ.', { exact: false }).first().waitFor({ timeout: 10_000 });

    // At the SDK seam: joined without automatic subscription, dynacast off, and only the sharer's screen and microphone asked for.
    const calls = await send({ op: 'calls' });
    const conn = calls.find((c) => c.name === 'connect' && c.args[1] === viewToken);
    assert.deepEqual(conn.args[2], { autoSubscribe: false });
    assert.equal(calls.find((c) => c.room === conn.room && c.name === 'new Room').args[0].dynacast, false);
    const asked = calls.filter((c) => c.room === conn.room && c.name === 'setSubscribed').map((c) => c.args.join(' '));
    assert.deepEqual(asked.sort(), ['u-gv-lan microphone true', 'u-gv-lan screen_share true']);
    // The group board stays underneath.
    assert.equal(await an.page.locator('[data-part="group-board"]').count(), 1);

    // The share ends: the view goes, the connection closes and the student is told.
    await app.control(`room/${SESSION}/share-stop`, {});
    await an.page.locator('[data-part="group-follow"]').waitFor({ state: 'detached', timeout: 15_000 });
    await an.page.getByText('Giáo viên đã dừng chia sẻ').first().waitFor({ timeout: 10_000 });
    await until(() => app.control('media/rooms'), (r) => r.length === 1 && r[0] === groupToken);
    assert.deepEqual(an.errors, []);
  });

  it('the teacher mutes the group: the media room takes the microphone, the dock shows the lock, and lifting it lets the student speak again', async (t) => {
    const an = await admitted(browser, app, t, AN);
    const started = await groups({ op: 'start', groups: [{ name: 'Nhóm Mây', members: ['u-an', 'u-binh'] }], entered: true, durationMinutes: 8 });
    const groupId = started.groups[0].id;
    await room(an.page).waitFor({ timeout: 20_000 });
    const inGroup = await until(() => groups(undefined), (g) => g.groupTokens.some((x) => x.accountId === 'u-an'));
    const token = inGroup.groupTokens.find((x) => x.accountId === 'u-an').token;
    await until(() => app.control('media/rooms'), (r) => r.includes(token));
    const localSources = async () => ((await app.control('media/send', { token, cmd: { op: 'state' } }))[0].local ?? []).map((p) => p.source);
    const mic = an.page.locator('[data-part="group-room"] [data-part="dock-mic"]');

    await mic.click();
    await an.page.locator('[data-part="group-room"] [data-part="dock-mic"][data-state="on"]').waitFor({ timeout: 10_000 });
    await until(localSources, (s) => s.includes('microphone'));

    await groups({ op: 'mic', groupId, locked: true });
    await an.page.locator('[data-part="group-room"] [data-part="dock-mic"][data-state="locked"][data-lock="GROUP"]').waitFor({ timeout: 10_000 });
    await until(localSources, (s) => !s.includes('microphone'));

    await groups({ op: 'mic', groupId, locked: false });
    await an.page.locator('[data-part="group-room"] [data-part="dock-mic"][data-state="off"]').waitFor({ timeout: 10_000 });
    await mic.click();
    await until(localSources, (s) => s.includes('microphone'));
    assert.deepEqual(an.errors, []);
  });

  it('talks in the group discussion: a teammate’s message reaches the other, and the school keeps it in the group', async (t) => {
    const binh = await admitted(browser, app, t, BINH);
    const an = await admitted(browser, app, t, AN);
    const started = await groups({ op: 'start', groups: [{ name: 'Nhóm Mây', members: ['u-an', 'u-binh'] }], entered: true, durationMinutes: 8 });
    await room(an.page).waitFor({ timeout: 20_000 });
    await room(binh.page).waitFor({ timeout: 20_000 });
    const discussion = (page) => page.getByRole('region', { name: 'Thảo luận Nhóm Mây' });
    // Both open the discussion before anything is said (a box with messages opens by itself):
    // An from the column, Bình with the dock's message button, which is the group's here.
    await an.page.getByRole('button', { name: 'Mở thảo luận nhóm' }).click();
    await binh.page.locator('[data-part="group-room"] [data-part="dock-message"]').click();
    await discussion(binh.page).locator('textarea').waitFor({ timeout: 10_000 });
    assert.equal(await binh.page.locator('.chat-button').count(), 0);
    // Open, the discussion takes the whole column.
    await an.page.locator('[data-part="group-mates"]').waitFor({ state: 'detached' });
    const box = discussion(an.page).locator('textarea');
    await box.fill('mình vẽ hình vuông nhé');
    await box.press('Enter');
    const chat = await until(() => app.control(`room/${SESSION}/chat`), (c) => c.messages.some((m) => m.body === 'mình vẽ hình vuông nhé'));
    assert.equal(chat.messages.find((m) => m.body === 'mình vẽ hình vuông nhé').groupId, started.groups[0].id);
    await discussion(binh.page).getByText('mình vẽ hình vuông nhé').waitFor({ timeout: 15_000 });
    assert.deepEqual(an.errors, []);
    assert.deepEqual(binh.errors, []);
  });
});
