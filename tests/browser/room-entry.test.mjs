// Entering a class in Debian's Chromium with fake devices, against the test
// school server: home → device check → lobby → admitted → the seat (after a
// failed first take), a seat that keeps failing, a join that hangs, a lock and
// a removal while waiting, another device with and without switching, and
// leaving the lobby.
//   node --test tests/browser/room-entry.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { SESSION, signedIn as signedInOn, SUBJECT, toCheck, watching as watchingOn, studentSuite } from './lib/student.mjs';

let app;
let browser;
studentSuite((s) => ({ app, browser } = s));

const signedIn = (t) => signedInOn(browser, app, t);

async function toLobby(page) {
  await toCheck(page);
  const join = page.getByRole('button', { name: 'Vào phòng chờ' });
  await page.locator('[data-armed]').waitFor();
  await join.click();
  await page.locator('main[data-screen="lobby"]').waitFor();
  assert.equal(await page.evaluate(() => location.pathname), `/lop/${SUBJECT}`);
}

const lobbyOf = () => app.control(`room/${SESSION}/lobby`);
const watching = () => watchingOn(app);
const mine = async () => (await lobbyOf()).filter((e) => e.accountId === 'u-an');

describe('entering a class in Chromium', () => {
  it('walks from the device check through the lobby into the class, retrying a failed first seat', async (t) => {
    const { page, errors } = await signedIn(t);
    await toCheck(page);
    // The fake camera opens and the preview shows it.
    await page.locator('[data-cam="ok"] video').waitFor({ timeout: 20_000 });
    await page.locator('[data-armed]').waitFor();
    await page.getByRole('button', { name: 'Vào phòng chờ' }).click();
    await page.locator('main[data-screen="lobby"]').waitFor();
    // A third grader, and no teacher in the class yet: the little ones' words
    // (the plain ones show only until the age band is read).
    await page
      .getByRole('heading', { name: 'Chờ giáo viên một chút nhé' })
      .waitFor()
      .catch(async (e) => {
        console.error('the lobby at the time:', await page.evaluate(() => document.querySelector('main')?.outerHTML.slice(0, 1500)));
        throw e;
      });
    const [entry] = await mine();
    assert.equal(entry.status, 'WAITING');

    await watching();
    await app.control('fault', { kind: 'gql-status', operation: 'ClassroomJoinSession', status: 503, count: 1 });
    await app.control(`room/${SESSION}/admit`, { entry_id: entry.id });
    await page.locator('main[data-placeholder]').waitFor({ timeout: 15_000 });
    assert.equal((await mine())[0].status, 'USED');
    const joins = (await app.control('graphql/log')).filter((e) => e.operationName === 'ClassroomJoinSession');
    assert.ok(joins.length >= 3, `a join before the lobby, the failed seat and the retry (${joins.length})`);
    assert.deepEqual(errors, []);
  });

  it('an admission sent before the lobby watches the class is taken up once the watch is confirmed', async (t) => {
    const { page, errors } = await signedIn(t);
    // The lobby's connection reaches the server only when released: the page
    // sees its socket open and watches, the server sends the admission to
    // no connection of this device.
    let release;
    const held = new Promise((ok) => (release = ok));
    let sawWatch;
    const watchSeen = new Promise((ok) => (sawWatch = ok));
    await page.routeWebSocket('**/edu/ws', (ws) => {
      const early = [];
      let server = null;
      ws.onMessage((m) => {
        if (typeof m === 'string' && m.includes('"watch"')) sawWatch();
        if (server) server.send(m);
        else early.push(m);
      });
      void held.then(() => {
        server = ws.connectToServer();
        for (const m of early) server.send(m);
      });
    });
    await toLobby(page);
    await watchSeen;
    const [entry] = await mine();
    await app.control(`room/${SESSION}/admit`, { entry_id: entry.id });
    // Chi still waits: the lobby re-check alone sees nothing to recover.
    assert.ok((await lobbyOf()).some((e) => e.accountId !== 'u-an' && e.status === 'WAITING'));
    release();
    await page.locator('main[data-placeholder]').waitFor({ timeout: 15_000 });
    assert.equal((await mine())[0].status, 'USED');
    assert.deepEqual(errors, []);
  });

  it('a seat that still fails after its retries shows the retry band, and "Thử lại" enters', async (t) => {
    const { page } = await signedIn(t);
    await toLobby(page);
    await watching();
    const [entry] = await mine();
    // The first take and its three retries.
    await app.control('fault', { kind: 'gql-status', operation: 'ClassroomJoinSession', status: 503, count: 4 });
    await app.control(`room/${SESSION}/admit`, { entry_id: entry.id });
    const band = page.getByRole('alert').filter({ hasText: 'Chưa vào được phòng chờ' });
    await band.waitFor({ timeout: 20_000 });
    assert.equal(await page.locator('main[data-screen="lobby"]').getAttribute('data-phase'), 'waiting');
    await band.getByRole('button', { name: 'Thử lại' }).click();
    await page.locator('main[data-placeholder]').waitFor({ timeout: 15_000 });
  });

  it('a lock while waiting turns the lobby into the locked form within the re-check', async (t) => {
    const { page } = await signedIn(t);
    await toLobby(page);
    await app.control(`room/${SESSION}/lock`, { locked: true });
    await page.locator('main[data-screen="blocked"][data-block="ROOM_LOCKED"]').waitFor({ timeout: 12_000 });
  });

  it('a removal while waiting shows the removed screen', async (t) => {
    const { page } = await signedIn(t);
    await toLobby(page);
    await app.control(`room/${SESSION}/remove`, { accountId: 'u-an' });
    await page.locator('main[data-screen="blocked"][data-block="REMOVED"]').waitFor({ timeout: 12_000 });
  });

  it('the lesson ending while waiting shows the ended page and gives no place back', async (t) => {
    const { page, errors } = await signedIn(t);
    await toLobby(page);
    await watching();
    await app.control(`room/${SESSION}/end`, { reason: 'TEACHER' });
    await page.locator('main[data-screen="notice"][data-notice="ended"]').waitFor({ timeout: 12_000 });
    const leaves = (await app.control('graphql/log')).filter((e) => e.operationName === 'ClassroomLeaveLobby');
    assert.equal(leaves.length, 0);
    assert.deepEqual(errors, []);
  });

  it('leaving the lobby asks, gives the place back once and goes home', async (t) => {
    const { page } = await signedIn(t);
    await toLobby(page);
    await page.getByRole('button', { name: 'Rời phòng chờ' }).click();
    await page.getByRole('dialog').getByRole('button', { name: 'Rời phòng chờ' }).click();
    await page.waitForFunction(() => location.pathname === '/', null, { timeout: 10_000 }).catch(async (e) => {
      console.error(await page.evaluate(() => `${location.pathname} ${document.querySelector('main')?.outerHTML.slice(0, 400)}`));
      throw e;
    });
    assert.equal((await mine())[0].status, 'LEFT');
    const leaves = (await app.control('graphql/log')).filter((e) => e.operationName === 'ClassroomLeaveLobby');
    assert.equal(leaves.length, 1);
  });

  it('a join that hangs past its wait shows the error with a free button, and the retry reaches the lobby', async (t) => {
    const { page } = await signedIn(t);
    await toCheck(page);
    await page.locator('[data-armed]').waitFor({ timeout: 20_000 });
    const hang = await app.control('fault', { kind: 'gql-hang', operation: 'ClassroomJoinSession' });
    // The page clock only from here: the check itself runs on real time.
    await page.clock.install();
    const join = page.getByRole('button', { name: 'Vào phòng chờ' });
    await join.click();
    await page.getByRole('button', { name: 'Đang vào phòng chờ…' }).waitFor();
    await page.clock.fastForward(30_000);
    const error = page.getByRole('alert').filter({ hasText: 'Chưa mở được lớp' });
    await error.waitFor();
    await join.waitFor();
    assert.equal(await join.getAttribute('aria-busy'), null, 'the join button is not busy after the wait');
    assert.equal(await join.isEnabled(), true);

    const off = await fetch(`${app.url}/__test/fault/${hang.id}`, { method: 'DELETE' });
    assert.equal(off.status, 200);
    await error.getByRole('button', { name: 'Thử lại' }).click();
    await page.locator('main[data-screen="lobby"]').waitFor({ timeout: 15_000 });
  });

  it('another device in the class: staying goes home, switching takes the seat', async (t) => {
    const other = await app.control('tokens', { accountId: 'u-an', deviceKey: 'dev-an-ipad' });
    const seat = await fetch(`${app.url}/edu/graphql`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${other.token}`, 'X-Moravine-Device': 'dev-an-ipad' },
      body: JSON.stringify({ query: 'mutation { joinClassSession(subjectId: "sub-toan-3a") { outcome } }' }),
    }).then((r) => r.json());
    assert.equal(seat.data.joinClassSession.outcome, 'NEEDS_LOBBY');
    const waiting = await fetch(`${app.url}/edu/graphql`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${other.token}`, 'X-Moravine-Device': 'dev-an-ipad' },
      body: JSON.stringify({ query: 'mutation { joinLobby(subjectId: "sub-toan-3a") { entry { id } } }' }),
    }).then((r) => r.json());
    await app.control(`room/${SESSION}/admit`, { entry_id: waiting.data.joinLobby.entry.id });
    const inRoom = await fetch(`${app.url}/edu/graphql`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${other.token}`, 'X-Moravine-Device': 'dev-an-ipad' },
      body: JSON.stringify({ query: 'mutation { joinClassSession(subjectId: "sub-toan-3a") { outcome } }' }),
    }).then((r) => r.json());
    assert.equal(inRoom.data.joinClassSession.outcome, 'TOKEN');

    const { page } = await signedIn(t);
    await toCheck(page);
    await page.locator('[data-armed]').waitFor();
    await page.getByRole('button', { name: 'Vào phòng chờ' }).click();
    await page.getByRole('dialog').getByText(/Chuyển sang máy này\?/).waitFor();
    await page.getByRole('button', { name: 'Ở lại máy kia' }).click();
    await page.waitForURL((u) => u.pathname === '/');

    await toCheck(page);
    await page.locator('[data-armed]').waitFor();
    await page.getByRole('button', { name: 'Vào phòng chờ' }).click();
    await page.getByRole('button', { name: 'Chuyển sang máy này' }).click();
    await page.locator('main[data-placeholder]').waitFor({ timeout: 15_000 });
  });
});
