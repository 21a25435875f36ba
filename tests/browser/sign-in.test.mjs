// Signing in in Debian's Chromium against the test school server's browser
// mode: a slip password asks for a first own password and lands home with
// its banner; signing out and back in; a subject link followed after signing
// in; the device limit.
//   node --test tests/browser/sign-in.test.mjs
import { after, before, beforeEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { chromium } from 'playwright-core';
import { CHROMIUM_PATH } from './lib/lab.mjs';
import { startAppServer } from './lib/app-server.mjs';
import { newContext } from './lib/context.mjs';
import { signIn } from './lib/student.mjs';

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
beforeEach(() => app.control('reset', {}));

async function open(t) {
  const context = await newContext(browser, { viewport: { width: 1280, height: 800 } });
  t.after(() => context.close());
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(`${app.url}/`);
  await page.waitForURL('**/dang-nhap');
  return { page, errors };
}

describe('signing in in Chromium', () => {
  it('a slip password asks for an own one, then home shows its banner and the day', async (t) => {
    const { page, errors } = await open(t);
    await signIn(page, 'dung.vo', 'phieu-dung-7');
    await page.waitForURL('**/doi-mat-khau');
    await page.getByLabel('Mật khẩu mới', { exact: true }).fill('dung2024moi');
    await page.getByLabel('Nhập lại mật khẩu mới').fill('dung2024moi');
    await page.getByRole('button', { name: 'Lưu mật khẩu và tiếp tục' }).click();
    await page.waitForURL((u) => new URL(u).pathname === '/');
    await page.getByText('Đã lưu mật khẩu mới — nhớ ghi vào sổ.').waitFor();
    await page.getByRole('heading', { name: /^Chào / }).waitFor();
    assert.deepEqual(errors, []);
  });

  it('signs in to the day, signs out and back in', async (t) => {
    const { page, errors } = await open(t);
    await signIn(page, 'an.nguyen', 'an123456');
    await page.getByText('Chào An!').waitFor();
    await page.getByText('Phép nhân trong phạm vi 100').first().waitFor();
    await page.getByRole('button', { name: 'Đăng xuất' }).click();
    await page.waitForURL('**/dang-nhap');
    await signIn(page, 'an.nguyen', 'an123456');
    await page.getByText('Chào An!').waitFor();
    assert.deepEqual(errors, []);
  });

  // A subject link opened signed out is followed once signed in.
  for (const [slug, what, lands, shows] of [
    ['toan-3a', 'an open lesson: its device check', '/lop/sub-toan-3a/kiem-tra', { role: 'heading', name: 'Kiểm tra thiết bị' }],
    ['tieng-viet-3a', 'a lesson later today: home with its banner', '/', { text: /^Tiếng Việt · 3A chưa tới giờ học — mở lúc \d\d:\d\d$/ }],
  ]) {
    it(`a subject link before signing in brings the student back to it: ${what}`, async (t) => {
      const { page, errors } = await open(t);
      // The address opened in a browser that is signed out: the sign-in screen first.
      await page.goto(`${app.url}/l/${slug}`);
      await page.waitForURL('**/dang-nhap');
      await signIn(page, 'an.nguyen', 'an123456');
      await page.waitForURL((u) => new URL(u).pathname === lands, { timeout: 15_000 });
      await (shows.role ? page.getByRole(shows.role, { name: shows.name }) : page.getByText(shows.text)).waitFor();
      assert.deepEqual(errors, []);
    });
  }

  it('the device limit: signing another device out gets in', async (t) => {
    const { page, errors } = await open(t);
    await signIn(page, 'chi.le', 'chi12345');
    await page.waitForURL('**/thiet-bi');
    await page.getByRole('radio').first().check();
    await page.getByRole('button', { name: 'Đăng xuất máy đã chọn và tiếp tục' }).click();
    await page.waitForURL((u) => new URL(u).pathname === '/');
    await page.getByRole('heading', { name: /^Chào / }).waitFor();
    assert.deepEqual(errors, []);
  });
});
