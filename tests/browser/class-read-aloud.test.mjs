// Toasts read aloud for the youngest classes in Debian's Chromium against the
// test school server, with the page's speech synthesis replaced by a
// recorder: on the board, a grade 1 class's toast offers "Nghe đọc to" and
// is read once as it comes; the button reads it again; a grade 4 class gets
// neither.
//   node --test tests/browser/class-read-aloud.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { demoSchoolSeed, intoLobby, SESSION, signedIn, studentSuite, until } from './lib/student.mjs';

const seed = demoSchoolSeed();

let app;
let browser;
studentSuite((s) => ({ app, browser } = s), { fakeRoom: true, reset: { seed } });

const act = (what, body) => app.control(`room/${SESSION}/${what}`, body);

/** The page's speech with a Vietnamese voice, keeping what it is asked to say. */
function recordSpeech() {
  window.__said = [];
  class Utterance {
    constructor(text) {
      this.text = text;
    }
  }
  const voice = { lang: 'vi-VN', name: 'Giọng thử', default: true, localService: true, voiceURI: 'thu' };
  Object.defineProperty(window, 'SpeechSynthesisUtterance', { value: Utterance, configurable: true });
  Object.defineProperty(window, 'speechSynthesis', {
    configurable: true,
    value: {
      getVoices: () => [voice],
      speak: (u) => window.__said.push(u.text),
      cancel: () => {},
      addEventListener: () => {},
      removeEventListener: () => {},
    },
  });
}

async function onBoardAt(t, grade) {
  await act('board-ui', { grade });
  const { page, errors } = await signedIn(browser, app, t, { prepare: (ctx) => ctx.addInitScript(recordSpeech) });
  await intoLobby(page, app);
  const [entry] = (await app.control(`room/${SESSION}/lobby`)).filter((e) => e.accountId === 'u-an');
  await app.control(`room/${SESSION}/admit`, { entry_id: entry.id });
  await page.locator('.sroom[data-view="board"] [data-part="class-board"] .bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
  // The work board is ready to hear an assignment.
  await page.getByRole('tab', { name: /Bài của bạn/ }).waitFor({ timeout: 20_000 });
  return { page, errors };
}

const ASSIGNED = 'Giáo viên vừa giao bài mới';

describe('toasts read aloud on the board', () => {
  it('a grade 1 class: the toast offers the button and is read once as it comes, and again on the button', async (t) => {
    const { page, errors } = await onBoardAt(t, 1);
    assert.equal(await page.locator('.sroom').getAttribute('data-level'), 'g12');
    await act('assign', { accountId: 'u-an', title: 'Bài 1' });
    const toast = page.locator('[data-component="Comp_Toast"]', { has: page.locator('[data-part="room-toast"]', { hasText: ASSIGNED }) });
    await toast.waitFor({ timeout: 15_000 });
    const said = () => page.evaluate(() => window.__said);
    await until(said, (s) => s.includes(ASSIGNED));
    assert.equal((await said()).filter((x) => x === ASSIGNED).length, 1, 'read once as it came');
    await toast.getByRole('button', { name: 'Nghe đọc to' }).click();
    await until(said, (s) => s.filter((x) => x === ASSIGNED).length === 2);
    assert.deepEqual(errors, []);
  });

  it('a grade 4 class: neither', async (t) => {
    const { page, errors } = await onBoardAt(t, 4);
    await act('assign', { accountId: 'u-an', title: 'Bài 1' });
    const toast = page.locator('[data-component="Comp_Toast"]', { has: page.locator('[data-part="room-toast"]', { hasText: ASSIGNED }) });
    await toast.waitFor({ timeout: 15_000 });
    assert.equal(await toast.getByRole('button', { name: 'Nghe đọc to' }).count(), 0);
    assert.deepEqual(await page.evaluate(() => window.__said.filter((x) => x === ASSIGNED)), []);
    assert.deepEqual(errors, []);
  });
});
