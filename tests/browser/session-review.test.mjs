// The session review in Debian's Chromium against the test school server:
// a past lesson opened from the home screen's card, its tabs, a board page
// drawn on this device because the server has no picture of it, and a song
// whose signed address is renewed while it plays.
//   node --test tests/browser/session-review.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { makePdf } from './lib/pdf-files.mjs';
import { goTo, SESSION, signedIn, studentSuite, SUBJECT, until } from './lib/student.mjs';

let app;
let browser;
studentSuite((s) => ({ app, browser } = s));

const PAST = 'ses-toan-11';
const reviewOf = (session) => `/class/${SUBJECT}/session/${session}/review`;
const urlAsks = async (item = /./) => (await app.control('graphql/log')).filter((e) => e.operationName === 'ClassroomSessionReviewUrl' && item.test(String(e.variables?.itemId)));
const SONG = /^material:rv-song-/;

/** Pixels of an image clearly blue (the seeded ink) or, with `channel` 1, clearly green: that channel well over red. */
const blueInk = (img, channel = 2) =>
  img.evaluate(async (el, ch) => {
    await el.decode();
    const c = document.createElement('canvas');
    c.width = el.naturalWidth;
    c.height = el.naturalHeight;
    const g = c.getContext('2d');
    g.drawImage(el, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    let n = 0;
    for (let i = 0; i < d.length; i += 4) if (d[i + ch] > d[i] + 60) n++;
    return { w: c.width, h: c.height, n };
  }, channel);

describe('the session review in Chromium', () => {
  it('opens from the home screen card, draws the board page here, switches tabs and goes back', async (t) => {
    await app.control(`room/${SESSION}/end`, {});
    const { page, errors } = await signedIn(browser, app, t);
    await page.getByRole('button', { name: 'Xem lại buổi học' }).first().click();
    await page.waitForURL((u) => u.pathname === reviewOf(SESSION));
    const title = page.locator('[data-part="review-title"]');
    assert.match(await title.textContent(), /^Toán · 3A · \d\d\/\d\d\/\d{4} · \d\d:\d\d–\d\d:\d\d$/);
    assert.equal(await page.locator('[data-part="review-teacher"]').textContent(), 'Cô Nguyễn Thị Lan');
    await page.getByText('Hoàn tất').waitFor();

    // The board's first page has no picture on the server: it is drawn here, with its ink.
    const large = page.locator('[data-part="review-large"]');
    assert.equal(await large.getAttribute('data-item'), 'board:brd-lop-toan-12:pg-1');
    const drawn = large.locator('[data-part="review-image"][data-local]');
    await drawn.waitFor({ timeout: 20_000 });
    const ink = await blueInk(drawn);
    assert.deepEqual([ink.w, ink.h], [1600, 900]);
    assert.ok(ink.n > 500, `blue ink on the drawn page: ${ink.n} px`);
    assert.equal(await large.locator('[data-part="review-pos"]').textContent(), '1/2');
    const asked = await urlAsks();
    assert.deepEqual(
      asked.map((e) => e.variables?.itemId),
      ['board:brd-lop-toan-12:pg-1'],
      'the page on view asks once and is drawn without waiting',
    );
    assert.equal(await page.locator('[data-part="review-open-state"]').count(), 0);
    // No menu of its own over the page: the context menu is taken away.
    assert.equal(await page.locator('[data-part="review-frame"]').evaluate((el) => el.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true }))), false);

    // Tabs by arrow key, written into the address; the default tab is no value. An was not in this lesson.
    await page.getByRole('tab', { name: 'Bảng' }).focus();
    await page.keyboard.press('End');
    await until(() => page.evaluate(() => location.search), (s) => s === '?tab=quiz');
    await page.getByText('Bạn không làm quiz buổi này').waitFor();
    assert.equal(await page.locator('[data-part="review-summary"]').textContent(), 'Bạn không tham gia buổi này');

    // The material tab without a file is shown as its board's pages, drawn here with the writing on them.
    await page.getByRole('tab', { name: 'Học liệu' }).click();
    const materials = page.locator('[data-part="review-materials"]');
    await materials.getByRole('button', { name: 'Bảng cửu chương' }).waitFor();
    await until(() => materials.locator('.rv-thumb-title').allTextContents(), (v) => v.join() === 'Trang 1,Trang 2,Trang 3');
    const tabPage = materials.locator('[data-part="review-large"] [data-part="review-image"][data-local]');
    await tabPage.waitFor({ timeout: 20_000 });
    assert.ok((await blueInk(tabPage)).n > 500, 'the tab page is drawn with its ink');
    assert.equal((await urlAsks()).filter((e) => String(e.variables?.itemId).startsWith('material:')).length, 0, 'material pages never ask the server');

    await page.getByRole('tab', { name: 'Bài của bạn' }).click();
    await until(() => page.evaluate(() => location.search), (s) => s === '?tab=works');
    await page.locator('[data-part="review-work"]').click();
    const dialog = page.getByRole('dialog', { name: 'Bài của bạn' });
    await dialog.getByText('Xem lại — chỉ đọc, không vẽ, không tải về.').waitFor();
    await dialog.getByRole('button', { name: 'Đóng' }).click();
    await page.getByRole('tab', { name: 'Bảng' }).click();
    await until(() => page.evaluate(() => location.search), (s) => s === '');

    // Opened from the card: back returns to the home screen's entry.
    await page.locator('[data-part="review-back"]').click();
    await page.waitForURL((u) => u.pathname === '/');
    assert.deepEqual(errors, []);
  });

  it('renews a playing song’s address before it expires and resumes it at the same time', async (t) => {
    await app.control(`room/${PAST}/review`, { urlLifeSeconds: 100 });
    const { page, errors } = await signedIn(browser, app, t);
    await page.clock.install();
    await goTo(page, `${reviewOf(PAST)}?tab=materials`);
    // The lesson's PDF comes first in the list; the song is chosen.
    await page.locator('[data-part="review-materials"]').getByRole('button', { name: 'Bài hát Em yêu trường em.wav' }).click();
    const audio = page.locator('[data-part="review-audio"]');
    await audio.waitFor({ timeout: 15_000 });
    const first = await audio.getAttribute('src');
    assert.match(first, /\/edu\/review\/files\/material%3Arv-song-/);
    await audio.evaluate((el) => el.play());
    await until(() => audio.evaluate((el) => el.currentTime), (s) => s > 0.3);

    // 70 s of a 100 s life: the address is asked again, the song plays on. The page's clock
    // ran on its own while the song started: it is stopped 69 s into the address's life.
    const exp = Number(new URL(first, 'http://x').searchParams.get('exp'));
    await page.clock.pauseAt(exp - 31_000);
    assert.equal((await urlAsks(SONG)).length, 1);
    await page.clock.runFor(2_000);
    await until(async () => (await urlAsks(SONG)).length, (n) => n === 2);
    assert.equal(await audio.getAttribute('src'), first, 'the song keeps its address while it plays');

    // The old address fails: the new one takes over at the same time, playing.
    const at = await audio.evaluate((el) => {
      const was = el.currentTime;
      el.dispatchEvent(new Event('error'));
      return was;
    });
    await until(() => audio.getAttribute('src'), (s) => s !== first);
    await until(() => audio.evaluate((el) => ({ t: el.currentTime, paused: el.paused })), (s) => !s.paused && s.t >= at);
    assert.deepEqual(errors, []);
  });

  it('drops a staff tab from a pasted address, shows the student’s own lesson and quiz, and back goes home', async (t) => {
    const { page, errors } = await signedIn(browser, app, t);
    await goTo(page, `${reviewOf(PAST)}?tab=students&q=Anh`);
    await page.locator('[data-part="review-screen"]').waitFor({ timeout: 15_000 });
    assert.equal(await page.getByRole('tab', { selected: true }).textContent(), 'Bảng');
    await until(() => page.evaluate(() => new URLSearchParams(location.search).get('tab')), (v) => v === null);
    // An came on time; a class of the youngest band sees arrival, stars and quiz only, larger.
    // The quiz figure is the one the quiz tab shows below: one of two right.
    const summary = page.locator('[data-part="review-summary"]');
    await summary.getByText('Đúng giờ').waitFor();
    assert.equal(await summary.getAttribute('data-little'), '');
    assert.deepEqual(await summary.locator('.rv-sum-item').allTextContents(), ['Đúng giờ', '0 sao', '1/2 câu đúng']);

    await page.getByRole('tab', { name: 'Quiz của bạn' }).click();
    const quiz = page.locator('[data-part="review-quiz"]');
    await quiz.waitFor();
    assert.equal(await quiz.getByRole('heading').first().textContent(), 'Quiz “Ôn tập hình học”');
    await quiz.getByText('Bạn đúng 1/2 câu').waitFor();
    const cards = quiz.locator('[data-part="review-question"]');
    assert.deepEqual(await cards.nth(0).locator('.rv-tag').allTextContents(), ['Bạn chọn đúng']);
    // The second question's key is hidden: never "Đáp án đúng".
    assert.deepEqual(await cards.nth(1).locator('.rv-tag').allTextContents(), ['Bạn chọn']);
    await cards.nth(1).getByText('Giáo viên chưa chữa câu này nên đáp án đúng chưa hiện.').waitFor();
    // The teacher's formula is drawn by the formula module, as in the room's quizzes.
    const chip = cards.nth(1).locator('.mt-math').first();
    assert.equal(await chip.getAttribute('data-math'), 'a');
    await cards.nth(1).locator('.mt-math[data-laid-out] canvas').first().waitFor({ timeout: 20_000 });

    await page.locator('[data-part="review-back"]').click();
    await page.waitForURL((u) => u.pathname === '/');
    assert.deepEqual(errors, []);
  });

  it('shows a PDF material as the pages of its file, drawn here', async (t) => {
    const { page, errors } = await signedIn(browser, app, t);
    await goTo(page, `${reviewOf(PAST)}?tab=materials`);
    const materials = page.locator('[data-part="review-materials"]');
    await materials.getByRole('button', { name: 'Phiếu bài tập.pdf' }).waitFor({ timeout: 15_000 });
    await until(() => materials.locator('.rv-thumb-title').allTextContents(), (v) => v.join() === 'Trang 1,Trang 2');
    // The file's first page is green: its background, drawn by pdf.js into the page here.
    const large = materials.locator('[data-part="review-large"] [data-part="review-image"][data-local]');
    await large.waitFor({ timeout: 20_000 });
    const green = await blueInk(large, 1);
    assert.deepEqual([green.w, green.h], [1600, 900]);
    assert.ok(green.n > 100_000, `the PDF page fills the drawn page: ${green.n} px`);
    assert.deepEqual(errors, []);
  });
});

describe('the legacy board review in Chromium', () => {
  it('shows the board with the lesson’s material tabs, exports the board page as PNG, and none on a material tab', async (t) => {
    await app.control(`room/${SESSION}/end`, {});
    const { page, errors } = await signedIn(browser, app, t);
    await goTo(page, `/lop/${SUBJECT}/bang/brd-lop-toan-12`);
    const tabs = page.getByRole('tablist', { name: 'Bảng và học liệu của buổi' });
    await tabs.waitFor({ timeout: 20_000 });
    assert.deepEqual(await tabs.getByRole('tab').allTextContents(), ['Bảng', 'Bảng cửu chương · 3 trang']);
    assert.equal(await tabs.getByRole('tab', { selected: true }).textContent(), 'Bảng');
    await page.getByText('Chỉ xem — buổi đã kết thúc').waitFor({ timeout: 20_000 });

    const saved = page.waitForEvent('download');
    await page.getByRole('button', { name: 'Lưu ảnh bảng' }).click();
    const file = await saved;
    assert.equal(file.suggestedFilename(), 'bang-trang-1.png');
    await page.locator('[data-part="session-review-toast"]').getByText('Đã xuất trang 1 ra PNG').waitFor();

    // The arrow key moves to the material tab, which has no export for a student.
    await tabs.getByRole('tab', { name: 'Bảng', exact: true }).focus();
    await page.keyboard.press('ArrowRight');
    await until(() => page.locator('[data-part="session-review"]').getAttribute('data-tab'), (v) => v === 'brd-tai-lieu-1');
    await page.getByText('Chỉ xem — buổi đã kết thúc').waitFor({ timeout: 20_000 });
    assert.equal(await page.getByRole('button', { name: 'Lưu ảnh bảng' }).count(), 0);
    // Not a presentation: its pager speaks of pages.
    await until(() => page.locator('[data-part="session-review-pager"]').textContent(), (v) => v === 'Trang 1/3');
    assert.deepEqual(errors, []);
  });

  it('shows on a solution page the slide card of the file page it answers', async (t) => {
    // The tab holds a PDF; the teacher added a page answering its second page, then ended the lesson.
    const put = await fetch(`${app.url}/__test/assets/tl-bang-cuu-chuong`, { method: 'PUT', body: makePdf({ colors: [[1, 1, 1], [0.2, 0.6, 0.2], [1, 1, 1]] }), headers: { 'Content-Type': 'application/pdf' } });
    assert.equal(put.status, 200);
    await app.control('materials/brd-tai-lieu-1', { kind: 'PDF', status: 'READY', fileName: 'bang-cuu-chuong.pdf', assetId: 'tl-bang-cuu-chuong' });
    await app.control('boards/brd-lop-toan-12/op', { op: { opId: 'op-giai-2', pageId: 'pg-giai', addPage: { pageId: 'pg-giai', idx: 2, link: { boardId: 'brd-tai-lieu-1', pageId: 'pt-2' } } } });
    await app.control(`room/${SESSION}/end`, {});
    const { page, errors } = await signedIn(browser, app, t);
    await goTo(page, `/lop/${SUBJECT}/bang/brd-lop-toan-12`);
    const strip = page.getByRole('group', { name: 'Các trang' });
    await strip.getByRole('button', { name: 'Trang 1' }).waitFor({ timeout: 20_000 });
    const card = page.locator('[data-part="slide-link-card"]');
    assert.equal(await card.count(), 0, 'a plain page has no card');

    await strip.getByRole('button', { name: 'Trang 3' }).click();
    await until(() => card.textContent(), (v) => v === 'Trang 2 · Bảng cửu chương');
    // Its picture is the file's page, drawn here.
    await until(() => card.locator('img').evaluate((el) => el.complete && el.naturalWidth), (w) => w > 0);
    await strip.getByRole('button', { name: 'Trang 1' }).click();
    await until(() => card.count(), (n) => n === 0);
    assert.deepEqual(errors, []);
  });
});
