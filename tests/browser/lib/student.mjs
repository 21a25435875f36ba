// The student's way into a class in Chromium against the test school server,
// for suites that start in the lobby or the class: a browser with fake
// devices, signing in as An, the device check and the lobby.
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, beforeEach } from 'node:test';
import { chromium } from 'playwright-core';
import { startAppServer } from './app-server.mjs';
import { CHROMIUM_PATH } from './lab.mjs';
import { newContext } from './context.mjs';
import { REPO } from './lab-server.mjs';

export const SUBJECT = 'sub-toan-3a';
export const SESSION = 'ses-toan-12';

/** `autoplay`: Chromium's autoplay policy; by default sound plays without a gesture. `args`: more switches. */
export async function launchStudentBrowser({ autoplay = 'no-user-gesture-required', args = [] } = {}) {
  if (!existsSync(CHROMIUM_PATH)) throw new Error(`no Chromium at ${CHROMIUM_PATH}: install Debian's chromium or set CHROMIUM_PATH`);
  return chromium.launch({
    executablePath: CHROMIUM_PATH,
    headless: true,
    chromiumSandbox: process.getuid?.() !== 0,
    args: ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream', `--autoplay-policy=${autoplay}`, ...args],
  });
}

/**
 * One suite's test school server and student browser, started once and the
 * school reset before each test; `use` gets both when they are up.
 */
export function studentSuite(use, { fakeRoom = false, reset = {}, browserArgs = [], appEnv } = {}) {
  let app;
  let browser;
  before(async () => {
    app = await startAppServer({ fakeRoom, env: appEnv });
    browser = await launchStudentBrowser({ args: browserArgs });
    use({ app, browser });
  });
  after(async () => {
    await browser?.close();
    await app?.close();
  });
  beforeEach(async () => {
    await app.control('reset', reset);
  });
}

/** The demo school, with its media served by the test server itself. */
export function demoSchoolSeed() {
  const seed = JSON.parse(readFileSync(join(REPO, 'test-server/fixtures/demo-school.json'), 'utf8'));
  for (const s of seed.schools) s.mediaUrl = '/__test/media';
  return seed;
}

/** A `studentSuite` of the class itself: the in-page fake media room and the demo school reset before each test. */
export function classSuite(use, opts = {}) {
  studentSuite(use, { fakeRoom: true, reset: { seed: demoSchoolSeed() }, ...opts });
}

/** Signs in on the sign-in screen already shown; `code` is asked only when the code step shows. */
export async function signIn(page, user, password) {
  // A school this browser remembers opens on the account step.
  const code = page.getByLabel('Mã trường');
  const account = page.getByLabel('Tên đăng nhập');
  await code.or(account).first().waitFor();
  if (await code.isVisible()) {
    await code.fill('hoasen');
    await page.getByText('Đúng trường của bạn? Bấm Tiếp.').waitFor();
    await page.getByRole('button', { name: 'Tiếp' }).click();
  }
  await account.fill(user);
  await page.getByLabel('Mật khẩu', { exact: true }).fill(password);
  await page.getByRole('button', { name: 'Đăng nhập' }).click();
}

/** Moves the app to path the way its own links do, without loading the page again. */
export async function goTo(page, path) {
  await page.evaluate((to) => {
    history.pushState({}, '', to);
    dispatchEvent(new PopStateEvent('popstate'));
  }, path);
}

/**
 * A fresh context with the devices allowed, on the app's sign-in screen;
 * page errors are collected in `errors`. `prepare` gets the context before
 * the page opens.
 */
export async function atSignIn(browser, app, t, { prepare, viewport = { width: 1280, height: 800 } } = {}) {
  const ctx = await newContext(browser, { viewport, permissions: ['microphone', 'camera'] });
  t.after(() => ctx.close());
  await prepare?.(ctx);
  const page = await ctx.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(`${app.url}/`);
  await page.waitForURL('**/dang-nhap');
  return { page, errors };
}

/**
 * A fresh context signed in as An on the home screen; page errors are
 * collected in `errors`. `prepare` gets the context before the page opens.
 */
/** `user`: [user name, password], An by default. */
export async function signedIn(browser, app, t, { prepare, user = ['an.nguyen', 'an123456'] } = {}) {
  const { page, errors } = await atSignIn(browser, app, t, { prepare });
  await signIn(page, user[0], user[1]);
  await page.waitForURL((u) => u.pathname === '/');
  return { page, errors };
}

export async function toCheck(page, subject = SUBJECT) {
  await goTo(page, `/lop/${subject}/kiem-tra`);
  await page.getByRole('heading', { name: 'Kiểm tra thiết bị' }).waitFor();
}

/**
 * Waits until the lobby's realtime connection watches the class (an admission
 * before that reaches no one) and the lobby's own ask once the watch was
 * confirmed is done (a fault set up after this cannot meet it).
 */
export async function watching(app, session = SESSION, account = 'u-an') {
  const lobbyAsks = async () => (await app.control('graphql/log')).filter((e) => e.operationName === 'ClassroomJoinLobby').length;
  for (let i = 0; i < 150; i++) {
    if ((await app.control(`rt/connections?session=${session}&open=1&account=${account}`)).length > 0 && (await lobbyAsks()) >= 2) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('the lobby never watched the class');
}

/** From the home screen through the device check into the lobby, watching the class. */
export async function intoLobby(page, app, subject = SUBJECT, session = SESSION, account = 'u-an') {
  await toCheck(page, subject);
  await page.locator('[data-armed]').waitFor({ timeout: 20_000 });
  await page.getByRole('button', { name: 'Vào phòng chờ' }).click();
  await page.locator('main[data-screen="lobby"]').waitFor();
  await watching(app, session, account);
}

/** Polls `what` until `ok` holds for its value, which it gives. */
export async function until(what, ok, timeout = 15_000) {
  const end = Date.now() + timeout;
  for (;;) {
    const v = await what();
    if (ok(v)) return v;
    if (Date.now() > end) throw new Error(`timed out; last ${JSON.stringify(v)}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

/**
 * Signed in as An and admitted into Toán 3A, with the class's media room
 * connected (a fake-room build): the page, its errors and the room's token.
 */
export async function inClass(browser, app, t, opts) {
  const { page, errors } = await signedIn(browser, app, t, opts);
  await intoLobby(page, app);
  const [entry] = (await app.control(`room/${SESSION}/lobby`)).filter((e) => e.accountId === 'u-an');
  await app.control(`room/${SESSION}/admit`, { entry_id: entry.id });
  await page.locator('main[data-placeholder]').waitFor({ timeout: 15_000 });
  await page.locator('[data-media="connected"]').waitFor({ state: 'attached', timeout: 15_000 });
  const [token] = await until(() => app.control('media/rooms'), (r) => r.length === 1);
  return { page, errors, token };
}

/** Bình, An's classmate: her sign-in and her account. */
export const BINH = { user: ['binh.tran', 'binh1234'], account: 'u-binh' };

/** Admits `account` from the lobby and waits for the class board, online with its tools. */
export async function admittedToBoard(page, app, account = 'u-an', session = SESSION) {
  const [entry] = (await app.control(`room/${session}/lobby`)).filter((e) => e.accountId === account);
  await app.control(`room/${session}/admit`, { entry_id: entry.id });
  await page.locator('main[data-placeholder] .bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
  await page.getByRole('toolbar', { name: 'Công cụ bảng' }).waitFor();
}

/**
 * Signed in (An by default; `user` and `account` as in `BINH`), through the
 * lobby of Toán 3A and admitted onto the class board: the page and its errors.
 */
export async function onClassBoard(browser, app, t, { user, account = 'u-an', prepare } = {}) {
  const { page, errors } = await signedIn(browser, app, t, { ...(user ? { user } : {}), prepare });
  await intoLobby(page, app, SUBJECT, SESSION, account);
  await admittedToBoard(page, app, account);
  return { page, errors };
}
