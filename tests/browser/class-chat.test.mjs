// The class chat in Chromium against the test school server: sending,
// editing and recalling an own message; an edit whose message the teacher
// hides meanwhile; the sixth send within 10 s refused on the device; a
// message still unsent when the page reloads coming back from the outbox;
// Enter that ends an input method's composition not sending; the six emoji
// drawn as pictures, and focus back on a private thread's row.
//   node --test tests/browser/class-chat.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { demoSchoolSeed, inClass, SESSION, studentSuite, until } from './lib/student.mjs';

const seed = demoSchoolSeed();

let app;
let browser;
studentSuite((s) => ({ app, browser } = s), { fakeRoom: true, reset: { seed } });

const act = (what, body) => app.control(`room/${SESSION}/${what}`, body);
const serverChat = async () => (await app.control(`room/${SESSION}/chat`)).messages;

async function chatOpen(t) {
  await act('class-board', { open: false });
  const c = await inClass(browser, app, t);
  await c.page.getByRole('button', { name: /^Nhắn tin/ }).click();
  const panel = c.page.getByRole('complementary', { name: 'Chat' });
  await panel.waitFor();
  const box = panel.getByRole('textbox', { name: 'Nhắn cả lớp' });
  await box.waitFor();
  return { ...c, panel, box };
}

const mine = (panel) => panel.locator('.chat-mine');

describe('the class chat in Chromium', () => {
  it('sends, edits and recalls an own message; an edit ended by the teacher hiding its message keeps the text and says so', async (t) => {
    const { page, panel, box, errors } = await chatOpen(t);
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Nhắn cả lớp');
    await box.fill('chào cả lớp');
    await box.press('Enter');
    await mine(panel).filter({ hasText: 'chào cả lớp' }).and(panel.locator('[data-state="sent"]')).waitFor();
    assert.equal(await box.inputValue(), '');
    assert.deepEqual((await serverChat()).map((m) => m.body), ['chào cả lớp']);

    await panel.getByRole('button', { name: 'Tuỳ chọn tin của Bạn' }).click();
    await panel.getByRole('menuitem', { name: 'Sửa tin' }).click();
    await panel.getByText('Đang sửa tin').waitFor();
    assert.equal(await box.inputValue(), 'chào cả lớp');
    await box.fill('chào cả lớp nhé');
    await box.press('Enter');
    await mine(panel).filter({ hasText: 'chào cả lớp nhé' }).filter({ hasText: 'đã sửa' }).waitFor();
    assert.equal(await box.inputValue(), '');

    await panel.getByRole('button', { name: 'Tuỳ chọn tin của Bạn' }).click();
    await panel.getByRole('menuitem', { name: 'Thu hồi' }).click();
    await panel.getByRole('group', { name: 'Thu hồi tin này?' }).getByRole('button', { name: 'Thu hồi' }).click();
    await panel.getByText('Bạn đã thu hồi một tin nhắn').waitFor();
    assert.equal((await serverChat())[0].recalled, true);

    // An edit under way while the teacher hides the message: it ends, the text stays, the note tells.
    await box.fill('tin thứ hai');
    await box.press('Enter');
    await mine(panel).filter({ hasText: 'tin thứ hai' }).and(panel.locator('[data-state="sent"]')).waitFor();
    await panel.getByRole('button', { name: 'Tuỳ chọn tin của Bạn' }).click();
    await panel.getByRole('menuitem', { name: 'Sửa tin' }).click();
    await box.fill('tin thứ hai, sửa dở');
    const second = (await serverChat()).find((m) => m.body === 'tin thứ hai');
    await act('chat-hide', { messageId: second.id, hidden: true });
    await panel.locator('[data-note="chatEditEnded"]').waitFor();
    await panel.getByText('Đang sửa tin').waitFor({ state: 'detached' });
    assert.equal(await box.inputValue(), 'tin thứ hai, sửa dở');
    assert.equal((await serverChat()).length, 2, 'nothing was posted by the edit ending');
    assert.deepEqual(errors, []);
  });

  it('draws the six emoji as the reactions’ pictures; back from a private thread, focus is on its row', async (t) => {
    const { page, panel, box, errors } = await chatOpen(t);
    await act('chat-settings', { directEnabled: true });
    await panel.getByRole('button', { name: 'Chèn emoji' }).click();
    const pick = panel.getByRole('button', { name: 'Chèn Thích' });
    assert.equal(await pick.locator('img.emoji[data-emoji="thumbs-up"]').count(), 1);
    await pick.click();
    await box.press('Enter');
    const sent = mine(panel).and(panel.locator('[data-state="sent"]'));
    await sent.waitFor();
    assert.deepEqual((await serverChat()).map((m) => m.body), ['\u{1F44D}']);
    const picture = sent.getByRole('img', { name: 'Thích' });
    assert.equal(await picture.getAttribute('data-emoji'), 'thumbs-up');
    // The style sheet draws it: the same picture as a reaction's.
    assert.notEqual(await picture.evaluate((el) => getComputedStyle(el).backgroundImage), 'none');

    // The teacher is in and writes to An privately: her thread is in the list, its composer open.
    await app.control('media/people', { op: 'join', accountId: 'u-gv-lan' });
    await act('chat-post', { body: 'An ơi', kind: 'DIRECT', to: 'u-an' });
    await panel.getByRole('tab', { name: /^Nhắn riêng/ }).click();
    const row = panel.locator('.chat-contact[data-peer]:not([disabled])').first();
    await row.waitFor();
    const peer = await row.getAttribute('data-peer');
    await row.click();
    await panel.getByRole('button', { name: 'Về danh sách nhắn riêng' }).waitFor();
    await page.waitForFunction(() => document.activeElement?.closest('.chat-panel') && document.activeElement.tagName === 'TEXTAREA', null, { timeout: 5_000 });
    await page.keyboard.press('Escape');
    await page.waitForFunction((id) => document.activeElement?.getAttribute('data-peer') === id, peer, { timeout: 5_000 });
    await row.click();
    await panel.getByRole('button', { name: 'Về danh sách nhắn riêng' }).click();
    await page.waitForFunction((id) => document.activeElement?.getAttribute('data-peer') === id, peer, { timeout: 5_000 });
    assert.deepEqual(errors, []);
  });

  it('refuses the sixth send within 10 s on the device and keeps its text', async (t) => {
    const { page, panel, box } = await chatOpen(t);
    // The device's clock and the school's stand still across the sends, however slow the machine.
    await app.control('clock', { frozen: true });
    await page.clock.install();
    await page.clock.pauseAt(Date.now() + 60_000);
    for (let i = 1; i <= 5; i += 1) {
      await box.fill(`tin ${i}`);
      await box.press('Enter');
      await mine(panel).filter({ hasText: `tin ${i}` }).and(panel.locator('[data-state="sent"]')).waitFor();
    }
    await box.fill('tin 6');
    await box.press('Enter');
    await panel.getByText('Bạn gửi hơi nhanh — đợi một chút rồi gửi tiếp').waitFor();
    assert.equal(await box.inputValue(), 'tin 6');
    assert.equal((await serverChat()).length, 5);
    // Ten seconds later on both clocks, the send goes through.
    await page.clock.runFor(10_000);
    await app.control('clock', { advanceMs: 10_000 });
    await box.press('Enter');
    await mine(panel).filter({ hasText: 'tin 6' }).waitFor();
  });

  it('brings a message still unsent at a reload back from the outbox with its resend button; it reaches the class once', async (t) => {
    const { page, panel, box } = await chatOpen(t);
    const hang = await app.control('fault', { kind: 'gql-hang', operation: 'StudentPostChatMessage' });
    await box.fill('gửi lúc mạng chập chờn');
    await box.press('Enter');
    await mine(panel).filter({ hasText: 'Đang gửi…' }).waitFor();
    await page.reload();
    const lobby = page.locator('main[data-screen="lobby"]');
    const roomMain = page.locator('main[data-placeholder]');
    // A reload opens the device check again; from there back into the class.
    await page.locator('[data-armed]').waitFor({ timeout: 20_000 });
    await page.getByRole('button', { name: /^Vào (phòng chờ|lớp)/ }).click();
    await lobby.or(roomMain).first().waitFor({ timeout: 20_000 });
    if (await lobby.isVisible()) {
      const [entry] = (await app.control(`room/${SESSION}/lobby`)).filter((e) => e.accountId === 'u-an' && e.status === 'WAITING');
      await app.control(`room/${SESSION}/admit`, { entry_id: entry.id });
    }
    await roomMain.waitFor({ timeout: 20_000 });
    await page.getByRole('button', { name: /^Nhắn tin/ }).click();
    const again = page.getByRole('complementary', { name: 'Chat' });
    const failed = mine(again).filter({ hasText: 'gửi lúc mạng chập chờn' });
    await failed.getByRole('button', { name: 'Gửi lại' }).waitFor();
    await fetch(`${app.url}/__test/fault/${hang.id}`, { method: 'DELETE' });
    await failed.getByRole('button', { name: 'Gửi lại' }).click();
    await mine(again).filter({ hasText: 'gửi lúc mạng chập chờn' }).and(again.locator('[data-state="sent"]')).waitFor();
    const sent = await until(serverChat, (ms) => ms.length >= 1);
    assert.deepEqual(sent.map((m) => m.body), ['gửi lúc mạng chập chờn']);
    assert.equal(await mine(again).count(), 1);
    assert.equal(await page.evaluate(() => Object.keys(sessionStorage).filter((k) => k.startsWith('moravine.chatOutbox.')).length), 0);
  });

  it('does not send on the Enter that ends an input method composition', async (t) => {
    const { page, panel, box } = await chatOpen(t);
    await box.focus();
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Input.imeSetComposition', { text: 'xin chao', selectionStart: 8, selectionEnd: 8 });
    await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 229, nativeVirtualKeyCode: 229 });
    await cdp.send('Input.insertText', { text: 'xin chào' });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, nativeVirtualKeyCode: 13 });
    await until(() => box.inputValue(), (v) => v === 'xin chào');
    assert.equal(await mine(panel).count(), 0, 'the composition’s Enter sent nothing');
    assert.equal((await serverChat()).length, 0);
    await box.press('Enter');
    await mine(panel).filter({ hasText: 'xin chào' }).waitFor();
  });
});
