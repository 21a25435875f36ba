// Hands, speaking turns and reactions in Chromium over the in-page fake
// media room: An raises her hand, the teacher invites her, her microphone
// opens by itself (the fake device's sound reaches the track), the school
// hears she speaks, and the end of the turn closes it again; a reaction An
// sends flies on Bình's screen, and a second one within 2 s is refused.
//   node --test tests/browser/class-hands.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { demoSchoolSeed, intoLobby, SESSION, signedIn, studentSuite, until } from './lib/student.mjs';

const seed = demoSchoolSeed();

let app;
let browser;
studentSuite((s) => ({ app, browser } = s), { fakeRoom: true, reset: { seed } });

const act = (what, body) => app.control(`room/${SESSION}/${what}`, body);
const send = async (token, cmd) => (await app.control('media/send', { token, cmd }))[0];

/** Keeps every microphone track the page opens, so the test can listen to it. */
const keepMicTracks = (ctx) =>
  ctx.addInitScript(() => {
    const open = navigator.mediaDevices.getUserMedia.bind(navigator.mediaDevices);
    window.__micTracks = [];
    navigator.mediaDevices.getUserMedia = async (c) => {
      const s = await open(c);
      for (const tr of s.getAudioTracks()) window.__micTracks.push(tr);
      return s;
    };
  });

/** Signed in, admitted, on the stage with the media room connected. The board screens keep a dock of their own, laid out but hidden: the tests press the stage's. */
async function student(t, user, accountId) {
  const { page, errors } = await signedIn(browser, app, t, { user, prepare: keepMicTracks });
  await intoLobby(page, app, undefined, undefined, accountId);
  const [entry] = (await app.control(`room/${SESSION}/lobby`)).filter((e) => e.accountId === accountId && e.status === 'WAITING');
  await act('admit', { entry_id: entry.id });
  await page.locator('[data-media="connected"]').waitFor({ state: 'attached', timeout: 15_000 });
  await page.locator('[data-screen="S25"] [data-part="hand"]').waitFor({ timeout: 15_000 });
  return { page, errors };
}

/** The loudest sample of the page's live microphone track over one analyser frame, 0 to 1. */
const micLevel = (page) =>
  page.evaluate(async () => {
    const tr = window.__micTracks.filter((x) => x.readyState === 'live').at(-1);
    if (!tr) return 0;
    const ac = new AudioContext();
    const an = ac.createAnalyser();
    ac.createMediaStreamSource(new MediaStream([tr])).connect(an);
    const buf = new Float32Array(an.fftSize);
    let peak = 0;
    for (let i = 0; i < 20 && peak === 0; i++) {
      await new Promise((r) => requestAnimationFrame(r));
      an.getFloatTimeDomainData(buf);
      for (const v of buf) peak = Math.max(peak, Math.abs(v));
    }
    await ac.close();
    return peak;
  });

const localMic = async (token) => (await send(token, { op: 'state' })).local.some((p) => p.source === 'microphone');
const toast = (page, text) => page.locator('[role="status"], [role="alert"]').filter({ hasText: text }).first().waitFor({ timeout: 15_000 });

describe('hands, turns and reactions', () => {
  it('raise, get invited, speak with the microphone opened by itself, and end', async (t) => {
    await act('class-board', { open: false });
    const { page, errors } = await student(t, ['an.nguyen', 'an123456'], 'u-an');
    const [token] = await until(() => app.control('media/rooms'), (r) => r.length === 1);
    const hand = page.locator('[data-screen="S25"] [data-part="hand"]');
    assert.equal(await hand.getAttribute('aria-pressed'), 'false');
    assert.equal(await localMic(token), false);

    await hand.click();
    await page.locator('[data-screen="S25"] [data-part="hand"][aria-pressed="true"]').waitFor({ timeout: 15_000 });
    assert.equal(await hand.getAttribute('aria-label'), 'Đang giơ');

    const turn = await act('speak-invite', { accountId: 'u-an' });
    await toast(page, 'mời bạn nói — mic đã bật');
    await until(() => localMic(token), (on) => on);
    // The fake device's tone is on the track the room publishes.
    await until(() => micLevel(page), (peak) => peak > 0.01);
    await until(() => act('speak-turn', {}), (r) => r.turn?.status === 'SPEAKING');
    await page.locator('[data-screen="S25"] [data-part="speak-pill"]').waitFor({ timeout: 15_000 });
    // The invitation lowered the hand; that is no "the teacher lowered your hand".
    await page.locator('[data-screen="S25"] [data-part="hand"][aria-pressed="false"]').waitFor({ timeout: 15_000 });

    await act('speak-end', { turnId: turn.turnId });
    await toast(page, 'Đã xong lượt nói');
    await until(() => localMic(token), (on) => !on);
    await page.locator('[data-screen="S25"] [data-part="speak-pill"]').waitFor({ state: 'detached', timeout: 15_000 });
    const reports = (await app.control(`room/${SESSION}/reports`)).filter((r) => r.kind === 'speakTurn');
    assert.deepEqual(reports.map((r) => r.fields.status), ['SPEAKING']);
    assert.equal(await page.getByText('đã hạ tay giúp bạn').count(), 0);
    assert.deepEqual(errors, []);
  });

  it('a reaction flies on a classmate’s screen; a second within 2 s is refused', async (t) => {
    await act('class-board', { open: false });
    // The school's clock stands still, so the second reaction is surely within its 2 s.
    await app.control('clock', { frozen: true });
    const an = await student(t, ['an.nguyen', 'an123456'], 'u-an');
    const binh = await student(t, ['binh.tran', 'binh1234'], 'u-binh');
    const sends = async () => (await app.control('graphql/log')).filter((e) => e.operationName === 'ClassroomSendReaction').map((e) => e.errorCode);

    await an.page.locator('[data-screen="S25"] [data-part="reactions"]').click();
    await an.page.getByRole('group', { name: 'Gửi cảm xúc' }).getByRole('button', { name: 'Gửi Thích' }).click();
    // Shown at once on An's own screen, and on Bình's when the school fans it out.
    await an.page.locator('.room-rx-flight[data-from="u-an"][data-reaction="THUMBS_UP"]').waitFor({ state: 'attached', timeout: 15_000 });
    await binh.page.locator('.room-rx-flight[data-from="u-an"][data-reaction="THUMBS_UP"]').waitFor({ state: 'attached', timeout: 15_000 });
    assert.equal(await an.page.locator('.room-rx-flight[data-from="u-an"] .room-rx-name').textContent(), 'Bạn');
    assert.deepEqual(await sends(), [null]);

    // Past the button's own 200 ms, on the page's clock.
    const firstAt = await an.page.evaluate(() => Date.now());
    await an.page.waitForFunction((at) => Date.now() - at > 250, firstAt);
    await an.page.locator('[data-screen="S25"] [data-part="reactions"]').click();
    await an.page.getByRole('button', { name: 'Gửi Vỗ tay' }).click();
    await an.page.locator('.room-rx-flight[data-from="u-an"][data-reaction="CLAP"]').waitFor({ state: 'attached', timeout: 15_000 });
    // Refused as too fast, then tried once more (still too fast on the stopped clock), then nothing.
    await until(sends, (codes) => codes.length === 3, 20_000);
    assert.deepEqual(await sends(), [null, 'RATE_LIMITED', 'RATE_LIMITED']);
    assert.equal(await binh.page.locator('.room-rx-flight[data-reaction="CLAP"]').count(), 0);
    assert.deepEqual([...an.errors, ...binh.errors], []);
  });
  it('reactions go while a quick check is open and come back when it ends', async (t) => {
    await act('class-board', { open: false });
    const { page, errors } = await student(t, ['an.nguyen', 'an123456'], 'u-an');
    const reactions = page.locator('[data-screen="S25"] [data-part="reactions"]');
    await reactions.waitFor({ timeout: 15_000 });
    await act('quick-check', { kind: 'LETTER', optionCount: 4, question: 'Đáp án nào đúng?' });
    await reactions.waitFor({ state: 'detached', timeout: 15_000 });
    await act('quick-check', { action: 'end' });
    await reactions.waitFor({ timeout: 15_000 });
    assert.deepEqual(errors, []);
  });
});
