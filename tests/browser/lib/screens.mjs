// Every screen built so far, reached the way a student reaches it against
// the test school server: each journey walks from a fresh page through its
// screens and calls `stop(name, root, options)` at each one, with the page
// settled on that screen (its root on the page, its data in); `keys: false`
// where the keyboard cannot be used, `page` when the screen is in another tab,
// `still` where what is shown leaves on a timer (a toast): a harness that
// owns the page's clock holds it for that stop.
import { SESSION, goTo, signIn, toCheck, watching } from './student.mjs';

export const GOOD_LINK = 's-binh-toan12-link-ok';
export const LATER_LINK = 's-dung-toan12-link-later';

/** The device check with its items settled (the fake microphone heard) and the join button armed. */
async function checkReady(page) {
  await page.locator('[data-armed]').waitFor({ timeout: 20_000 });
  await page.locator('.dc-item[data-passed~="mic"]').waitFor({ timeout: 20_000 });
  await page.locator('.dc-item[data-item="net"]:not([data-state="info"]), .dc-item[data-passed~="net"]').first().waitFor({ timeout: 20_000 });
}

export const JOURNEYS = [
  {
    name: 'signing in',
    async walk({ page, app, stop }) {
      await page.goto(`${app.url}/`);
      await page.waitForURL('**/dang-nhap');
      await page.getByLabel('Mã trường').waitFor();
      await stop('sign-in, the school code', 'main.app-auth-main');
      await page.getByLabel('Mã trường').fill('hoasen');
      await page.getByText('Đúng trường của bạn? Bấm Tiếp.').waitFor();
      await stop('sign-in, the school found', 'main.app-auth-main');
      await page.getByRole('button', { name: 'Tiếp' }).click();
      await page.getByLabel('Tên đăng nhập').waitFor();
      await page.locator('.kit-auth-hero').waitFor();
      await stop('sign-in, the account', '.app-auth');
      await signIn(page, 'an.nguyen', 'sai-mat-khau');
      await page.locator('.app-auth [role="alert"]').waitFor();
      await stop('sign-in, a wrong password', '.app-auth');
    },
  },
  {
    name: 'a first own password',
    async walk({ page, app, stop }) {
      await page.goto(`${app.url}/`);
      await page.waitForURL('**/dang-nhap');
      await signIn(page, 'dung.vo', 'phieu-dung-7');
      await page.waitForURL('**/doi-mat-khau');
      await page.locator('.app-auth-rules').waitFor();
      await stop('first password', '.app-auth');
    },
  },
  {
    name: 'the device limit',
    async walk({ page, app, stop }) {
      await page.goto(`${app.url}/`);
      await page.waitForURL('**/dang-nhap');
      await signIn(page, 'chi.le', 'chi12345');
      await page.waitForURL('**/thiet-bi');
      await page.locator('.app-devices label').first().waitFor();
      await page.locator('.app-devices input[type="radio"]').first().check();
      await stop('device limit', '.app-auth');
    },
  },
  {
    name: 'a subject link opened signed out',
    async walk({ page, app, stop }) {
      await page.goto(`${app.url}/l/tieng-viet-3a`);
      await page.waitForURL('**/dang-nhap');
      await page.getByLabel('Mã trường').waitFor();
      await stop('subject link, signing in first', 'main.app-auth-main');
      await signIn(page, 'an.nguyen', 'an123456');
      await page.waitForURL((u) => u.pathname === '/');
      await page.getByText(/^Tiếng Việt · 3A chưa tới giờ học — mở lúc \d\d:\d\d$/).waitFor();
      await page.getByRole('article').first().waitFor();
      await stop('subject link, home with its banner', '.screen');
    },
  },
  {
    name: 'a lesson from home to the end',
    async walk({ page, app, stop }) {
      await page.goto(`${app.url}/`);
      await page.waitForURL('**/dang-nhap');
      await signIn(page, 'an.nguyen', 'an123456');
      await page.waitForURL((u) => u.pathname === '/');
      await page.getByRole('article').first().waitFor();
      await stop('home', '.screen');
      await goTo(page, '/bai-da-luu');
      await page.locator('[data-part="saved-card"] [data-part="saved-picture"][data-state="ready"]').first().waitFor();
      await stop('saved works', '.screen');
      await page.getByRole('button', { name: 'Mở xem — bài Bảng nhân 9' }).click();
      await page.locator('[data-part="saved-viewer"] [data-part="work-board"]').waitFor();
      await stop('a saved work opened', '.screen');
      await page.getByRole('button', { name: 'Quay lại' }).click();
      await goTo(page, '/lop/sub-ta-3a/kiem-tra');
      await page.getByRole('heading', { name: 'Check your devices' }).waitFor();
      await checkReady(page);
      await stop('device check, an English subject', 'main.dc');
      await toCheck(page);
      await checkReady(page);
      await stop('device check', 'main.dc');
      await page.getByRole('button', { name: 'Vào phòng chờ' }).click();
      await page.locator('main[data-screen="lobby"]').waitFor();
      await watching(app, SESSION);
      await stop('lobby', 'main.wr');
      await page.getByRole('button', { name: 'Rời phòng chờ' }).click();
      await page.getByRole('dialog').waitFor();
      await stop('lobby, leaving asked', 'main.wr');
      await page.getByRole('button', { name: 'Ở lại chờ' }).click();
      await page.getByRole('dialog').waitFor({ state: 'detached' });

      await app.control(`room/${SESSION}/lock`, { locked: true });
      const locked = page.locator('main[data-screen="blocked"][data-block="ROOM_LOCKED"]');
      await locked.getByRole('heading', { name: 'Lớp đang khoá' }).waitFor({ timeout: 12_000 });
      await stop('blocked, the class locked', 'main.wr');
      await app.control(`room/${SESSION}/lock`, { locked: false });
      await locked.getByRole('heading', { name: 'Giáo viên đã mở khoá lớp' }).waitFor({ timeout: 8_000 });
      await stop('blocked, the class unlocked', 'main.wr');
      await locked.getByRole('button', { name: 'Xin vào lớp' }).click();
      await page.locator('main[data-screen="lobby"]').waitFor({ timeout: 8_000 });
      await watching(app, SESSION);

      await app.control(`room/${SESSION}/remove`, { accountId: 'u-an' });
      const removed = page.locator('main[data-screen="blocked"][data-block="REMOVED"]');
      await removed.getByText('Bạn có thể vào lại khi giáo viên cho phép.').waitFor({ timeout: 12_000 });
      await stop('blocked, removed by the teacher', 'main.np');
      await app.control(`room/${SESSION}/readmit`, { accountId: 'u-an' });
      await removed.getByRole('heading', { name: 'Giáo viên đã cho bạn vào lại' }).waitFor({ timeout: 8_000 });
      await stop('blocked, let back in', 'main.np');
      await removed.getByRole('button', { name: 'Vào lại' }).click();

      await page.locator('main[data-placeholder] .bst-screen[data-sync-status="online"]').waitFor({ timeout: 15_000 });
      await page.locator('main[data-placeholder] .bst-rail').waitFor();
      await stop('class', 'main.room');
      await page.getByRole('button', { name: 'Xuất PNG' }).click();
      await page.locator('[data-part="board-toast"]', { hasText: 'ra PNG' }).waitFor({ timeout: 10_000 });
      await stop('class, a page exported', 'main.room', { still: true });

      await app.control(`room/${SESSION}/stars`, { accountId: 'u-an', reason: 'SPOKE_WELL' });
      await app.control(`room/${SESSION}/end`, { reason: 'TEACHER' });
      const ended = page.locator('main[data-screen="notice"][data-notice="ended"]');
      await ended.getByText('Hôm nay bạn nhận 1 sao').waitFor({ timeout: 15_000 });
      await stop('notice, the lesson ended', 'main.np');
    },
  },
  {
    name: 'the camera refused',
    async walk({ page, app, stop }) {
      // The browser answers every camera request as a student who said no.
      await page.addInitScript(() => {
        const ask = MediaDevices.prototype.getUserMedia;
        MediaDevices.prototype.getUserMedia = function (c) {
          return c?.video ? Promise.reject(new DOMException('refused', 'NotAllowedError')) : ask.call(this, c);
        };
      });
      await page.goto(`${app.url}/`);
      await page.waitForURL('**/dang-nhap');
      await signIn(page, 'an.nguyen', 'an123456');
      await page.waitForURL((u) => u.pathname === '/');
      await toCheck(page);
      await page.locator('main.dc [role="alert"], main.dc .kit-alert').first().waitFor({ timeout: 20_000 });
      await checkReady(page);
      await stop('device check, the camera refused', 'main.dc');
    },
  },
  {
    name: 'another device takes the class',
    async walk({ page, app, stop }) {
      await page.goto(`${app.url}/`);
      await page.waitForURL('**/dang-nhap');
      await signIn(page, 'an.nguyen', 'an123456');
      await page.waitForURL((u) => u.pathname === '/');
      await toCheck(page);
      await checkReady(page);
      await page.getByRole('button', { name: 'Vào phòng chờ' }).click();
      await page.locator('main[data-screen="lobby"]').waitFor();
      await watching(app, SESSION);
      const [entry] = (await app.control(`room/${SESSION}/lobby`)).filter((e) => e.accountId === 'u-an');
      await app.control(`room/${SESSION}/admit`, { entry_id: entry.id });
      await page.locator('main[data-placeholder] .bst-screen').waitFor({ timeout: 15_000 });
      await app.control(`room/${SESSION}/supersede`, { accountId: 'u-an', deviceLabel: 'iPad của An' });
      await page.locator('main[data-screen="notice"][data-notice="switched"]').waitFor({ timeout: 15_000 });
      await stop('notice, switched to another device', 'main.np');
    },
  },
  {
    name: 'joining by link',
    async walk({ page, app, stop }) {
      await page.goto(`${app.url}/j/${LATER_LINK}`);
      await page.getByText('Còn 90 phút. Mở lại liên kết này lúc đó nhé.').waitFor();
      await stop('join by link, not open yet', '.app-auth');
      await page.goto(`${app.url}/j/s-khong-co-lien-ket-nay`);
      await page.getByRole('heading', { name: 'Không mở được liên kết' }).waitFor();
      await stop('join by link, an unknown link', '.app-auth');
      await page.goto(`${app.url}/j/${GOOD_LINK}`);
      // The link arms the lobby: the device check hands over to the lobby by itself.
      await page.locator('main[data-screen="lobby"]').waitFor({ timeout: 20_000 });
      // Chromium holds this tab's keyboard back once the page tried the
      // application's link scheme (its prompt waits for an answer no one
      // gives), so the keys are tried in a new tab of the signed-in link
      // session: its home, and from there the same armed way into the lobby.
      const tab = await page.context().newPage();
      await tab.goto(`${app.url}/`);
      const enter = tab.locator('main[data-screen="LinkHome"]').getByRole('button', { name: 'Vào lớp' });
      await enter.waitFor({ timeout: 15_000 });
      await tab.locator('#boot-cover').waitFor({ state: 'detached' });
      await stop('join by link, its home', 'main.app-home', { page: tab });
      await enter.click();
      await tab.locator('main[data-screen="lobby"]').waitFor({ timeout: 20_000 });
      await stop('join by link, the lobby', 'main.wr', { page: tab });
    },
  },
];
