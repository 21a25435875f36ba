// Names from the school in Debian's Chromium, in the smallest window the
// client allows (1024 × 700): the school, the student, the teacher, the
// subject, the class and the lesson are each one unbroken word, either of
// 100 000 characters (shown cut) or of wide letters just within the lengths
// shown whole; no screen from sign-in to the class grows wider than the window.
//   node --test tests/browser/long-names.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { REPO } from './lib/lab-server.mjs';
import { atSignIn, SESSION, studentSuite, toCheck, watching } from './lib/student.mjs';

const to = (n) => (unit) => unit.repeat(Math.ceil(n / unit.length)).slice(0, n);
// The kit's display lengths: a person 40 characters, a title 80.
const NAMES = [
  { what: 'names of 100 KB', person: to(100_000), title: to(100_000), cut: true },
  { what: 'wide names just within the display lengths', person: () => 'W'.repeat(40), title: () => 'W'.repeat(80), cut: false },
];

/** The demo school with its school, An, Cô Lan, Toán 3A and today's Toán lesson renamed. */
function seedOf({ person, title }) {
  const seed = JSON.parse(readFileSync(join(REPO, 'test-server/fixtures/demo-school.json'), 'utf8'));
  for (const s of seed.schools) s.mediaUrl = '/__test/media';
  const patch = (list, id, fields) => Object.assign(seed[list].find((r) => r.id === id), fields);
  patch('schools', 'sch-hoasen', { name: title('TrườngHoaSen') });
  patch('accounts', 'u-an', { displayName: person('Nguyễn') });
  patch('accounts', 'u-gv-lan', { displayName: person('NguyễnThịLan'), givenName: person('Lan') });
  patch('subjects', 'sub-toan-3a', { name: title('Toán'), className: title('3A') });
  patch('lessons', 'les-toan-12', { title: title('Phépnhân') });
  return seed;
}

let app;
let browser;
studentSuite((s) => ({ app, browser } = s), { fakeRoom: true });

/** The page is no wider than the window; with `cut`, it shows a cut name. */
async function fits(page, where, cut) {
  const seen = await page.evaluate(() => ({
    wide: document.scrollingElement.scrollWidth,
    window: innerWidth,
    cut: document.body.innerText.includes('…'),
  }));
  assert.ok(seen.wide <= seen.window, `${where}: the page is ${seen.wide} px wide in a ${seen.window} px window`);
  if (cut) assert.ok(seen.cut, `${where}: no cut name is shown`);
}

describe('long names in a 1024 × 700 window', () => {
  for (const names of NAMES) {
    it(`${names.what}: sign-in, home, the device check, the lobby and the class stay inside the window`, async (t) => {
      await app.control('reset', { seed: seedOf(names) });
      const { page, errors } = await atSignIn(browser, app, t, { viewport: { width: 1024, height: 700 } });
      await page.getByLabel('Mã trường').fill('hoasen');
      await page.getByText('Đúng trường của bạn? Bấm Tiếp.').waitFor();
      await fits(page, 'the found school', names.cut);
      await page.getByRole('button', { name: 'Tiếp' }).click();
      const account = page.getByLabel('Tên đăng nhập');
      await account.waitFor();
      await fits(page, 'the school banner', names.cut);
      await account.fill('an.nguyen');
      await page.getByLabel('Mật khẩu', { exact: true }).fill('an123456');
      await page.getByRole('button', { name: 'Đăng nhập' }).click();

      await page.waitForURL((u) => u.pathname === '/');
      await page.getByRole('heading', { name: /^Chào .+!$/ }).waitFor();
      await page.getByRole('article').first().waitFor();
      await fits(page, 'home', names.cut);

      await toCheck(page);
      await page.locator('[data-armed]').waitFor({ timeout: 20_000 });
      await fits(page, 'the device check', names.cut);
      await page.getByRole('button', { name: 'Vào phòng chờ' }).click();
      await page.locator('main[data-screen="lobby"]').waitFor();
      await watching(app, SESSION);
      await fits(page, 'the lobby', names.cut);

      const [entry] = (await app.control(`room/${SESSION}/lobby`)).filter((e) => e.accountId === 'u-an');
      await app.control(`room/${SESSION}/admit`, { entry_id: entry.id });
      await page.locator('main[data-placeholder]').waitFor({ timeout: 15_000 });
      await fits(page, 'the class', names.cut);
      assert.deepEqual(errors, []);
    });
  }
});
