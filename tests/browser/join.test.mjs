// Joining by link in Debian's Chromium (the web edition) against the test
// school server's browser mode: the token leaves the address at once, each
// failure panel, the device check with the lobby armed once, a reload keeps
// the link and a new context forgets it, bad or staff tokens send
// nothing anywhere, and of two tabs claiming one lesson the older yields.
//   node --test tests/browser/join.test.mjs
import { after, before, beforeEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { CHROMIUM_PATH } from './lib/lab.mjs';
import { REPO } from './lib/lab-server.mjs';
import { startAppServer } from './lib/app-server.mjs';
import { newContext } from './lib/context.mjs';

const GOOD = 's-binh-toan12-link-ok';
const CHECK = '/lop/sub-toan-3a/kiem-tra';
const JOIN_KEY = 'moravine.edu.joinLink';

const fixture = (name) => JSON.parse(readFileSync(join(REPO, 'test-server/fixtures', name), 'utf8'));
const demo = fixture('demo-school.json');
const seed = { ...demo, joinLinks: [...demo.joinLinks, ...fixture('join-links.json').joinLinks] };

let app;
let browser;

before(async () => {
  if (!existsSync(CHROMIUM_PATH)) throw new Error(`no Chromium at ${CHROMIUM_PATH}: install Debian's chromium or set CHROMIUM_PATH`);
  app = await startAppServer();
  browser = await chromium.launch({ executablePath: CHROMIUM_PATH, headless: true, chromiumSandbox: process.getuid?.() !== 0 });
});
after(async () => {
  await browser?.close();
  await app?.close();
});
beforeEach(async () => {
  await app.control('reset', { seed });
  await fetch(`${app.url}/__test/graphql/log`, { method: 'DELETE' });
});

const joinOps = async () => (await app.control('graphql/log')).map((e) => e.operationName).filter((n) => /JoinLink/.test(n ?? ''));

/** A fresh context (its own storage); every request the page makes is kept. */
async function context(t) {
  const ctx = await newContext(browser, { viewport: { width: 1280, height: 800 } });
  t.after(() => ctx.close());
  return ctx;
}

async function open(ctx, path) {
  const page = await ctx.newPage();
  const errors = [];
  const requests = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('request', (r) => requests.push({ url: r.url(), body: r.postData() ?? '', referer: r.headers().referer ?? '' }));
  await page.goto(`${app.url}${path}`);
  return { page, errors, requests };
}

const pathOf = (page) => page.evaluate(() => location.pathname);
// Polled: the application's launch attempt aborts a navigation, which URL waits would take for the page's.
const reaches = (page, path, timeout = 10_000) => page.waitForFunction((p) => location.pathname === p, path, { timeout, polling: 50 });
// Chromium may hold back real input while it settles the launch of the
// application's scheme, so the button is pressed from the page itself.
const pressRetry = (page) => page.getByRole('button', { name: 'Thử lại' }).dispatchEvent('click');
const storedLink = (page) => page.evaluate((k) => JSON.parse(sessionStorage.getItem(k) ?? 'null'), JOIN_KEY);

describe('joining by link in Chromium', () => {
  it('/j/<token> becomes /j at once, then the device check with the lobby armed once', async (t) => {
    const { page, errors, requests } = await open(await context(t), `/j/${GOOD}`);
    await reaches(page, '/j', 5000);
    // The join page first tries the installed application, which this browser does not have.
    await reaches(page, CHECK, 15_000);
    const link = await storedLink(page);
    assert.equal(link.token, null);
    assert.equal(link.entered.subjectId, 'sub-toan-3a');
    // Until the device check takes it, the lobby entry stays armed for this subject only.
    if (await page.locator('[data-placeholder]').count()) assert.equal(link.autoLobby, 'sub-toan-3a');
    assert.deepEqual(await joinOps(), ['ClassroomJoinLinkStatus', 'ClassroomRedeemJoinLink']);
    assert.equal(await page.evaluate(() => document.querySelector('meta[name="referrer"]')?.getAttribute('content')), 'no-referrer');
    // Once the page runs, nothing it asks for carries the token (the entry page's own files come before).
    const api = requests.filter((r) => new URL(r.url).pathname.startsWith('/edu/'));
    assert.ok(api.length > 0);
    assert.deepEqual(api.filter((r) => r.referer.includes(GOOD)), []);
    assert.deepEqual(errors, []);
  });

  it('a reload keeps the link; a new context forgets it', async (t) => {
    const { page } = await open(await context(t), '/j/s-dung-toan12-link-later');
    await page.getByText('Còn 90 phút. Mở lại liên kết này lúc đó nhé.').waitFor();
    assert.equal((await storedLink(page)).token, 's-dung-toan12-link-later');
    await page.reload();
    await page.getByText('Còn 90 phút. Mở lại liên kết này lúc đó nhé.').waitFor();
    assert.equal(await pathOf(page), '/j');
    const other = await open(await context(t), '/j');
    await other.page.getByText('Liên kết không đúng hoặc đã hết hạn').waitFor();
  });

  it('bad and staff tokens send nothing anywhere', async (t) => {
    for (const token of ['t-lan-toan12-link-staff', 'a-minh-toan12-link-staff', 's12345678901234', 's1234567890~12345']) {
      const { page, requests, errors } = await open(await context(t), `/j/${token}`);
      await page.getByRole('heading', { name: 'Không mở được liên kết' }).waitFor();
      await page.getByText('Liên kết không đúng hoặc đã hết hạn').waitFor();
      assert.equal(await pathOf(page), '/j');
      await page.waitForTimeout(300);
      assert.deepEqual(requests.filter((r) => r.url.includes('/edu/graphql')), [], token);
      assert.ok(requests.every((r) => !r.url.includes(token) || new URL(r.url).pathname === `/j/${token}`), token);
      assert.deepEqual(errors, []);
    }
    assert.deepEqual(await joinOps(), []);
  });
});

describe('failure panels in Chromium', () => {
  for (const [what, token, title, text] of [
    ['an ended lesson', 's-an-toan11-link-ended', 'Buổi học đã kết thúc', 'Liên kết này không còn dùng để vào lớp được nữa.'],
    ['a cancelled lesson', 's-an-toan12-link-cancelled', 'Buổi học đã bị huỷ', 'Liên hệ nhà trường để biết lịch học mới.'],
    ['a locked account', 's-giang-toan12-link-locked', 'Tài khoản đang tạm khoá. Nhờ nhà trường hỗ trợ để mở lại.', null],
    ['a link 90 minutes early', 's-dung-toan12-link-later', /^Buổi học mở lúc \d\d:\d\d$/, 'Còn 90 phút. Mở lại liên kết này lúc đó nhé.'],
    ['a link three hours early', 's-chi-toan12-link-far', /^Buổi học mở lúc \d\d:\d\d, (Thứ|Chủ nhật) /, 'Mở lại liên kết này lúc đó nhé.'],
    ['an unknown link', 's-khong-co-lien-ket-nay', 'Liên kết không đúng hoặc đã hết hạn', 'Kiểm tra lại liên kết, hoặc xin liên kết mới từ nhà trường.'],
  ]) {
    it(`${what}: its panel, without "Thử lại"`, async (t) => {
      const { page, errors } = await open(await context(t), `/j/${token}`);
      await page.locator('.kit-alert-title').filter({ hasText: title }).waitFor();
      if (text) await page.getByText(text).waitFor();
      const lesson = token === 's-khong-co-lien-ket-nay' ? 'Không mở được liên kết' : 'Toán · 3A';
      await page.getByRole('heading', { level: 1, name: lesson }).waitFor();
      assert.equal(await page.getByRole('button', { name: 'Thử lại' }).count(), 0);
      assert.deepEqual(errors, []);
    });
  }

  it('a dropped network offers "Thử lại", which gets in', async (t) => {
    const ctx = await context(t);
    const drop = (route) =>
      route.request().postData()?.includes('ClassroomRedeemJoinLink') ? route.abort('internetdisconnected') : route.continue();
    await ctx.route('**/edu/graphql', drop);
    const { page } = await open(ctx, `/j/${GOOD}`);
    await page.getByText('Chưa kết nối được').waitFor({ timeout: 15_000 });
    await page.getByText('Kiểm tra mạng rồi thử lại.').waitFor();
    await ctx.unroute('**/edu/graphql', drop);
    await pressRetry(page);
    await reaches(page, CHECK);
  });

  it('a server fault offers "Thử lại"', async (t) => {
    await app.control('fault', { kind: 'gql-status', status: 500, operation: 'ClassroomRedeemJoinLink', count: 1 });
    const { page } = await open(await context(t), `/j/${GOOD}`);
    await page.getByText('Hệ thống đang gặp sự cố').waitFor({ timeout: 15_000 });
    await page.getByText('Thử lại sau ít phút.').waitFor();
    await pressRetry(page);
    await reaches(page, CHECK);
  });

  it('a browser that keeps guessing is held off, even for a good link', async (t) => {
    const ctx = await context(t);
    const { page } = await open(ctx, '/j');
    for (let i = 0; i < 5; i++) {
      await page.goto(`${app.url}/j/s-doan-bua-lien-ket-${i}`);
      await page.getByText('Liên kết không đúng hoặc đã hết hạn').waitFor();
    }
    await page.goto(`${app.url}/j/${GOOD}`);
    await page.getByText('Đã thử quá nhiều lần').waitFor({ timeout: 15_000 });
    await page.getByText('Chờ một phút rồi thử lại.').waitFor();
    await page.getByRole('button', { name: 'Thử lại' }).waitFor();
  });
});

describe('two tabs of one browser in Chromium', () => {
  it('two tabs claiming one lesson: the older one, asked about another device, yields to the newer one', async (t) => {
    const ctx = await context(t);
    await app.control('room/join-script', { uid: 'u-binh', steps: ['ok', 'OTHER_DEVICE_IN_ROOM'] });
    // The first tab's join is held at the page until the second tab has claimed the lesson.
    let release;
    const held = new Promise((ok) => (release = ok));
    let sent;
    const firstAsked = new Promise((ok) => (sent = ok));
    const first = await ctx.newPage();
    const errors = [];
    first.on('pageerror', (e) => errors.push(e.message));
    await first.route('**/edu/graphql', async (route) => {
      if (JSON.parse(route.request().postData() ?? '{}').operationName === 'ClassroomJoinSession') {
        sent();
        await held;
      }
      await route.continue();
    });
    await first.goto(`${app.url}/j/${GOOD}`);
    // The link arms the lobby: the device check asks by itself.
    await firstAsked;

    const second = await ctx.newPage();
    second.on('pageerror', (e) => errors.push(e.message));
    await second.goto(`${app.url}${CHECK}`);
    await second.locator('[data-armed]').waitFor({ timeout: 20_000 });
    await second.getByRole('button', { name: 'Vào phòng chờ' }).click();
    await second.locator('main[data-screen="lobby"]').waitFor({ timeout: 15_000 });

    release();
    const notice = first.locator('main[data-screen="notice"][data-notice="switched"]');
    await notice.waitFor({ timeout: 15_000 });
    await notice.getByText('Lớp này vừa mở ở một thẻ khác của trình duyệt nên thẻ này đã thoát. Học tiếp ở thẻ kia, hoặc mở lại liên kết vào lớp để học ở đây.').waitFor();
    // It yielded: no second ask taking the seat from the newer tab.
    const joins = (await app.control('graphql/log')).filter((e) => e.operationName === 'ClassroomJoinSession');
    assert.ok(joins.length >= 2, `both tabs asked (${joins.length})`);
    assert.deepEqual(joins.filter((e) => e.variables.switchDevice !== false), []);
    assert.equal(await second.locator('main[data-screen="lobby"]').count(), 1);
    assert.deepEqual(errors, []);
  });
});
