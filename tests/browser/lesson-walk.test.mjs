// A whole lesson in Chromium as two students, An and Bình, over the in-page
// fake media room, with the test school server's lesson script as the
// teacher: from sign-in through the device check and the lobby, the
// teacher's camera, her strokes and theirs on the class board, the own work,
// a material and a song on the stage, the timer, a quick check, a short quiz, stars, a
// raised hand invited to speak, the group room and its shared board, the
// teacher's screen, the chat, focus mode, the lesson's end and leaving its
// page (the review of a past lesson has no screen yet). Every stroke
// a student drew is on the school's board at the end. A second pass cuts the
// network in the middle of the drawing and of the quiz: the students catch
// up and nothing is lost or sent twice.
//   node --test tests/browser/lesson-walk.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { BINH, classSuite, intoLobby, SESSION, signedIn, SUBJECT, until } from './lib/student.mjs';

const BOARD = 'brd-lop-toan-12';
const GROUP_BOARD = 'brd-nhom-1';
const AN = { user: ['an.nguyen', 'an123456'], account: 'u-an' };

let app;
let browser;
classSuite((s) => ({ app, browser } = s));

const lesson = (body) => app.control(`room/${SESSION}/lesson`, body);
/** Runs the lesson up to and including `mark`; every step on the way must have been done. */
async function upTo(mark) {
  const run = await lesson({ op: 'until', mark });
  const failed = run.log.filter((l) => !l.ok);
  assert.deepEqual(failed, [], `steps refused up to ${mark}`);
  return run;
}

/** Object ids on a board's first page (the school's fold), per owner. */
async function strokesOf(board, uid) {
  const b = await app.control(`boards/${board}`);
  return b.pages.flatMap((p) => p.objects).filter((o) => o.owner === uid).map((o) => o.object.id).sort();
}

async function draw(page, pane, from, to) {
  const r = await page.locator(`${pane} .board__touch`).boundingBox();
  const at = (p) => [r.x + p[0] * r.width, r.y + p[1] * r.height];
  await page.mouse.move(...at(from));
  await page.mouse.down();
  for (let i = 1; i <= 8; i++) await page.mouse.move(...at([from[0] + ((to[0] - from[0]) * i) / 8, from[1] + ((to[1] - from[1]) * i) / 8]));
  await page.mouse.up();
}

const CLASS_PANE = '[data-part="class-board"]';
const GROUP_PANE = '[data-part="group-board"]';
const online = (page, pane) => page.locator(`${pane} .bst-screen[data-sync-status="online"]`).waitFor({ timeout: 20_000 });
// The class board reads "Bảng trang 1, n nét", a group's board "Bài của Nhóm …, trang 1, n nét".
const strokesShown = (page, pane, n) => page.locator(pane).getByRole('img', { name: new RegExp(`(^Bảng|, ) ?trang 1, ${n} nét`, 'i') }).waitFor({ timeout: 20_000 });

/** Each student signed in, through the device check into the lobby; the lesson starts and lets them in. */
async function classOfTwo(t) {
  const students = [];
  for (const who of [AN, BINH]) {
    const s = await signedIn(browser, app, t, { user: who.user });
    await intoLobby(s.page, app, SUBJECT, SESSION, who.account);
    students.push({ ...s, who });
  }
  await lesson({ op: 'start', paced: false });
  await upTo('admit');
  for (const s of students) {
    await s.page.locator('[data-media="connected"]').waitFor({ state: 'attached', timeout: 20_000 });
    await online(s.page, CLASS_PANE);
  }
  return students;
}

/** Draws `n` strokes on the pane, waiting for each to reach the school; the ids the school holds. */
async function drawMany(s, pane, board, n, row) {
  const had = (await strokesOf(board, s.who.account)).length;
  for (let i = 0; i < n; i++) {
    await draw(s.page, pane, [0.1 + i * 0.1, row], [0.15 + i * 0.1, row + 0.1]);
    await until(() => strokesOf(board, s.who.account), (ids) => ids.length === had + i + 1);
  }
  return strokesOf(board, s.who.account);
}

/**
 * To question k: the next button ignores presses just after a move made from it (a double
 * tap moves once), so it is pressed until the question opens.
 */
async function toQuestion(page, k, questions) {
  const title = page.locator('.qz-title');
  await until(async () => {
    if ((await title.textContent()) !== `Câu ${k}/${questions}`) await page.locator('[data-part="quiz-next"]').click({ timeout: 2_000 }).catch(() => {});
    return title.textContent();
  }, (v) => v === `Câu ${k}/${questions}`);
}

/** The quiz answered with the first choice on each question and handed in. */
async function answerQuiz(page, questions) {
  const layer = page.locator('[data-part="quiz-layer"] [data-quiz-screen="answering"]');
  await layer.waitFor({ timeout: 20_000 });
  for (let k = 1; k <= questions; k++) {
    await toQuestion(page, k, questions);
    await page.locator('.qz-choice').first().click();
  }
  await handIn(page);
}

/** Presses hand-in until the quiz says it was sent (a press just after a move is ignored). */
async function handIn(page) {
  await until(async () => {
    if (await page.locator('[data-part="quiz-layer"] [data-quiz-screen="answering"]').count()) await page.locator('[data-part="quiz-submit"]').click({ timeout: 2_000 }).catch(() => {});
    return page.locator('[data-part="quiz-layer"] [data-quiz-screen="sent"]').count();
  }, (n) => n === 1);
}

describe('a whole lesson in Chromium', () => {
  it('two students walk the lesson from sign-in to its end, and every stroke they drew is on the school’s board', async (t) => {
    const [an, binh] = await classOfTwo(t);
    const both = [an, binh];
    // The teacher's camera plays for each.
    for (const s of both) await s.page.waitForFunction(() => document.querySelector('[data-part="teacher-tile"] video')?.videoWidth > 0, null, { timeout: 20_000 });

    // The teacher draws; then each student draws on the class board and sees the other's strokes.
    await upTo('draw');
    const teacher = await strokesOf(BOARD, 'u-gv-lan');
    for (const s of both) await strokesShown(s.page, CLASS_PANE, teacher.length);
    const drawn = { 'u-an': await drawMany(an, CLASS_PANE, BOARD, 2, 0.5), 'u-binh': await drawMany(binh, CLASS_PANE, BOARD, 1, 0.7) };
    for (const s of both) await strokesShown(s.page, CLASS_PANE, teacher.length + 3);

    // The material, then the song, on the stage.
    await upTo('material');
    for (const s of both) await s.page.locator('[data-board="brd-tai-lieu-1"]').first().waitFor({ state: 'attached', timeout: 20_000 });
    await upTo('video');
    for (const s of both) await s.page.locator(`[data-part="media-stage"][data-board="${BOARD}-bai-hat"][data-playing]`).waitFor({ timeout: 20_000 });
    await upTo('board-again');
    for (const s of both) await online(s.page, CLASS_PANE);
    // The student's own work and back to the teacher's board.
    await an.page.getByRole('tab', { name: /Bài của bạn/ }).click();
    await an.page.locator('.sroom[data-view="workspace"] [data-pane="workspace"] .bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
    await an.page.getByRole('tab', { name: /Bảng của giáo viên/ }).click();
    await an.page.locator('.sroom[data-view="board"]').waitFor({ timeout: 10_000 });

    // The timer and a quick check: each answers, the shared result counts both.
    await upTo('timer');
    for (const s of both) await s.page.locator('[data-part="timer-face"]').waitFor({ timeout: 15_000 });
    await upTo('quick-check');
    for (const [s, letter] of [[an, 'C'], [binh, 'A']]) {
      const card = s.page.locator('[data-part="qc-card"]');
      await card.getByRole('button', { name: letter }).click({ timeout: 15_000 });
      await s.page.locator('[data-part="qc-card"][data-kind="chip"]').waitFor({ timeout: 15_000 });
    }
    await upTo('quick-check-share');
    for (const s of both) {
      await s.page.locator('[data-part="qc-bar"]').first().waitFor({ timeout: 15_000 });
      const bars = await s.page.locator('[data-part="qc-bar"]').evaluateAll((els) => els.map((e) => e.getAttribute('aria-label')));
      assert.match(bars.join(' | '), /A: 1 bạn.*C: 1 bạn/);
    }

    // The quiz: both hand in, the teacher ends it, each sees a result.
    await upTo('quiz');
    for (const s of both) await answerQuiz(s.page, 2);
    const state = await app.control(`room/${SESSION}/quiz-run`, { action: 'state' });
    assert.equal(state.submitted, 2);
    await upTo('quiz-end');
    for (const s of both) {
      await s.page.getByRole('button', { name: 'Xem kết quả' }).click({ timeout: 20_000 });
      await s.page.locator('[data-part="quiz-score"]').waitFor();
      assert.match(await s.page.locator('[data-part="quiz-score"]').textContent(), /^\d\/2$/);
      await s.page.getByRole('button', { name: 'Về lớp' }).click();
    }
    await upTo('quiz-hide');

    // Stars for everyone in the room.
    await upTo('stars');
    for (const s of both) await s.page.locator('[data-part="star-pill"]:visible').waitFor({ timeout: 15_000 });

    // Bình raises her hand and is invited to speak; the turn ends.
    await binh.page.locator('[data-part="hand"]:visible').click();
    await binh.page.locator('[data-part="hand"][aria-pressed="true"]:visible').waitFor({ timeout: 15_000 });
    const invited = await upTo('hand');
    assert.equal(invited.log.at(-1).result.accountId, 'u-binh');
    await binh.page.locator('[data-part="speak-pill"]:visible').waitFor({ timeout: 15_000 });
    await upTo('hand-end');
    await until(() => binh.page.locator('[data-part="speak-pill"]').count(), (n) => n === 0);

    // Groups: both go into one group room by themselves and share its board.
    await upTo('groups');
    for (const s of both) {
      await s.page.locator('[data-part="group-room"]').waitFor({ timeout: 30_000 });
      await online(s.page, GROUP_PANE);
    }
    const grouped = { 'u-an': await drawMany(an, GROUP_PANE, GROUP_BOARD, 1, 0.3), 'u-binh': await drawMany(binh, GROUP_PANE, GROUP_BOARD, 1, 0.6) };
    for (const s of both) await strokesShown(s.page, GROUP_PANE, 2);
    await upTo('groups-end');
    for (const s of both) {
      await s.page.locator('main[data-placeholder] .sroom:not([data-room-screen="group"])').waitFor({ timeout: 20_000 });
      // A new media room of the main room: the teacher is in it too.
      await s.page.waitForFunction(() => document.querySelector('[data-part="teacher-tile"] video')?.videoWidth > 0, null, { timeout: 20_000 });
    }

    // The teacher's screen on the stage.
    await upTo('share');
    for (const s of both) await s.page.waitForFunction(() => document.querySelector('[data-part="share-tile"] video')?.videoWidth > 0, null, { timeout: 20_000 });
    await upTo('share-end');

    // The teacher's chat message reaches both.
    await upTo('chat');
    for (const s of both) {
      await s.page.getByRole('button', { name: /^Nhắn tin/ }).first().click();
      await s.page.getByRole('complementary', { name: 'Chat' }).getByText('Các em nhớ làm bài tập về nhà nhé!').waitFor({ timeout: 15_000 });
    }

    // Focus mode on and off.
    await upTo('focus-on');
    for (const s of both) await s.page.locator('main[data-placeholder][data-focus="on"]').waitFor({ timeout: 15_000 });
    await upTo('focus-off');
    for (const s of both) await s.page.locator('main[data-placeholder][data-focus="off"]').waitFor({ timeout: 15_000 });

    // The end: each sees the ended page with the day's stars and the quiz.
    const end = await upTo('end');
    assert.equal(end.done, true);
    for (const s of both) {
      const ended = s.page.locator('main[data-screen="notice"][data-notice="ended"]');
      await ended.waitFor({ timeout: 20_000 });
      await ended.getByText(/Hôm nay bạn nhận 1 sao/).waitFor({ timeout: 10_000 });
      // Leaving: from the ended page to the student's classes.
      await ended.getByRole('button', { name: 'Về Lớp của tôi' }).click();
      await s.page.waitForURL((u) => u.pathname === '/', { timeout: 15_000 });
    }

    // Afterwards the lesson's review opens from home, on the class board's page drawn with its ink.
    await an.page.getByRole('button', { name: 'Xem lại buổi học' }).first().click();
    await an.page.waitForURL((u) => u.pathname === `/class/${SUBJECT}/session/${SESSION}/review`, { timeout: 15_000 });
    const large = an.page.locator('[data-part="review-large"]');
    await large.locator('[data-part="review-image"]').waitFor({ timeout: 20_000 });
    assert.match(await large.getAttribute('data-item'), new RegExp(`^board:${BOARD}:`));

    // Nothing lost: the school's boards hold exactly what each student drew.
    for (const uid of ['u-an', 'u-binh']) {
      assert.deepEqual(await strokesOf(BOARD, uid), drawn[uid], `${uid} on the class board`);
      assert.deepEqual(await strokesOf(GROUP_BOARD, uid), grouped[uid], `${uid} on the group board`);
    }
    assert.deepEqual(an.errors, []);
    assert.deepEqual(binh.errors, []);
  });

  it('with the network cut for 20 s while drawing and again during the quiz, the student catches up and nothing is lost or sent twice', async (t) => {
    const [an, binh] = await classOfTwo(t);
    await upTo('draw');
    const teacher = (await strokesOf(BOARD, 'u-gv-lan')).length;
    await drawMany(an, CLASS_PANE, BOARD, 1, 0.4);

    // Cut: An draws on while Bình draws too; the school has none of An's new strokes yet.
    const drawnOnline = await strokesOf(BOARD, 'u-an');
    const back = await cut(an);
    const boardOffline = an.page.locator(`${CLASS_PANE} .bst-screen:not([data-sync-status="online"])`);
    await boardOffline.waitFor({ timeout: 20_000 });
    for (let i = 0; i < 2; i++) await draw(an.page, CLASS_PANE, [0.3 + i * 0.1, 0.6], [0.35 + i * 0.1, 0.7]);
    await drawMany(binh, CLASS_PANE, BOARD, 1, 0.8);
    assert.deepEqual(await strokesOf(BOARD, 'u-an'), drawnOnline, 'nothing of An reached the school while cut off');
    await back();
    await online(an.page, CLASS_PANE);
    const anDrawn = await until(() => strokesOf(BOARD, 'u-an'), (ids) => ids.length >= 3);
    for (const s of [an, binh]) await strokesShown(s.page, CLASS_PANE, teacher + 4);

    // The quiz: one answer online; while cut off the reconnect veil covers the quiz and says the
    // answers are kept; once back the student goes on from where she was and hands in.
    await upTo('quiz');
    const answered = async () => (await app.control(`room/${SESSION}/quiz-run`, { action: 'state' })).answered['u-an'] ?? 0;
    const layer = an.page.locator('[data-part="quiz-layer"] [data-quiz-screen="answering"]');
    await layer.waitFor({ timeout: 20_000 });
    await an.page.locator('.qz-choice').first().click();
    await until(answered, (n) => n === 1);
    const again = await cut(an);
    await an.page.locator('[data-part="quiz-layer"] .qz-veil').waitFor({ timeout: 20_000 });
    await again();
    await an.page.locator('[data-part="quiz-resumed"]').waitFor({ timeout: 20_000 });
    await an.page.locator('[data-part="quiz-layer"] .qz-veil').waitFor({ state: 'detached', timeout: 20_000 });
    assert.equal(await answered(), 1, 'the answer given before the cut is kept, once');
    await toQuestion(an.page, 2, 2);
    await an.page.locator('.qz-choice').first().click();
    await until(answered, (n) => n === 2);
    await handIn(an.page);
    await answerQuiz(binh.page, 2);
    await until(() => app.control(`room/${SESSION}/quiz-run`, { action: 'state' }), (st) => st.submitted === 2);
    await upTo('quiz-end');
    await an.page.getByRole('button', { name: 'Xem kết quả' }).click({ timeout: 20_000 });
    assert.match(await an.page.locator('[data-part="quiz-score"]').textContent(), /^\d\/2$/);

    await upTo('end');
    await an.page.locator('main[data-screen="notice"][data-notice="ended"]').waitFor({ timeout: 20_000 });
    // Exactly the strokes drawn, each once.
    const final = await strokesOf(BOARD, 'u-an');
    assert.deepEqual(final, anDrawn);
    assert.equal(final.length, 3);
    assert.equal(new Set(final).size, final.length);
    assert.deepEqual(an.errors, []);
    assert.deepEqual(binh.errors, []);
  });
});

/** How long each cut lasts. */
const CUT_MS = 20_000;

/**
 * Cuts a student's network: the browser goes offline and the school drops
 * the student's sockets. The answer brings it back, once the cut has lasted
 * its time.
 */
async function cut(s) {
  const from = Date.now();
  await s.page.context().setOffline(true);
  await app.control('close', { uid: s.who.account, code: 1012, reason: 'cut' });
  await app.control('rt/close', { account: s.who.account, code: 1012, reason: 'cut' });
  return async () => {
    const left = CUT_MS - (Date.now() - from);
    if (left > 0) await new Promise((r) => setTimeout(r, left));
    await s.page.context().setOffline(false);
  };
}
