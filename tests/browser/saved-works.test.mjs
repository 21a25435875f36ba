// The saved-work list in Debian's Chromium against the test school server:
// class tabs with their counts, a card's picture drawn on this device from
// the board's ops, a work opened read-only and paged through and back, a
// work still being sent from this device, and one whose parts wait on
// another device.
//   node --test tests/browser/saved-works.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { goTo, signedIn, studentSuite, until } from './lib/student.mjs';

let app;
let browser;
studentSuite((s) => ({ app, browser } = s));

/** Signed in as An, on "Bài đã lưu" with its cards listed. */
async function onSavedWorks(t) {
  const { page, errors } = await signedIn(browser, app, t);
  await goTo(page, '/bai-da-luu');
  await page.locator('[data-part="saved-list"] [data-part="saved-card"]').first().waitFor({ timeout: 15_000 });
  return { page, errors };
}

const card = (page, work) => page.locator(`[data-part="saved-card"][data-work="${work}"]`);

/** A stroke An drew in class, committed on the work's page. */
async function drawn(board, pageId, n) {
  for (let i = 0; i < n; i++) {
    const id = `${pageId}-ink-${i}`;
    const object = { id, type: 'OBJECT_TYPE_STROKE', zKey: `a${i}`, props: { color: 'blue', size: 40, points: [2000 + i * 1500, 2000, 6000, 3000, 2000, -2000] } };
    await app.control(`boards/${board}/op`, { as: 'u-an', op: { opId: `op-${id}`, pageId, addObject: { object } } });
  }
}

/** A queued own op as the board queue keeps it: op_id, client_seq and page_id, protobuf-coded. */
function queuedRow(board, seq, pageId) {
  const text = (field, s) => {
    const b = Buffer.from(s, 'utf8');
    return [(field << 3) | 2, b.length, ...b];
  };
  const opId = `q-${board}-${seq}`;
  return { board, tab: 'tab-earlier', seq, opId, pageId, at: 1, bytes: [...text(1, opId), 2 << 3, seq, ...text(4, pageId)] };
}

describe('saved work in Chromium', () => {
  it('filters by class with counts, and a class tab shows only its works', async (t) => {
    const { page, errors } = await onSavedWorks(t);
    const tabs = page.getByRole('tablist', { name: 'Lọc theo lớp' });
    assert.deepEqual(
      await tabs.getByRole('tab').evaluateAll((els) => els.map((e) => `${e.textContent} ${e.getAttribute('aria-selected')}`)),
      ['Tất cả 33 bài true', 'Toán 3A 22 bài false', 'Tiếng Việt 3A 11 bài false'],
    );
    await tabs.getByRole('tab', { name: 'Tiếng Việt 3A 1 bài' }).click();
    await until(() => page.locator('[data-part="saved-card"]').count(), (n) => n === 1);
    assert.equal(await card(page, 'brd-bai-an-tv-6').count(), 1);
    await tabs.getByRole('tab', { name: 'Tất cả 3 bài' }).click();
    await until(() => page.locator('[data-part="saved-card"]').count(), (n) => n === 3);
    // Newest lesson first, each with its class, day, pages and save time.
    const meta = await page.locator('[data-part="saved-meta"]').allTextContents();
    assert.match(meta[0], /^Toán 3A · (Thứ (Hai|Ba|Tư|Năm|Sáu|Bảy)|Chủ nhật) \d{1,2}\/\d{1,2} · \d\d:\d\d · 2 trang$/);
    assert.match(meta[1], / · 3 trang$/);
    assert.match(await card(page, 'brd-bai-an-11').locator('[data-part="saved-state"]').textContent(), /^Đã lưu \d\d:\d\d$/);
    assert.deepEqual(errors, []);
  });

  it('draws a card’s first page from the board’s ops, and shows a work with parts on another device closed', async (t) => {
    await drawn('brd-bai-an-11', 'pw11-an-1', 3);
    const { page, errors } = await onSavedWorks(t);
    const picture = card(page, 'brd-bai-an-11').locator('[data-part="saved-picture"][data-state="ready"] img');
    await picture.waitFor({ timeout: 15_000 });
    const ink = await picture.evaluate(async (img) => {
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.naturalWidth;
      c.height = img.naturalHeight;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      const d = g.getImageData(0, 0, c.width, c.height).data;
      let n = 0;
      for (let i = 0; i < d.length; i += 4) if (d[i + 2] > d[i] + 60) n++;
      return { w: c.width, h: c.height, n };
    });
    assert.deepEqual([ink.w, ink.h], [320, 180]);
    assert.ok(ink.n > 200, `blue ink on the picture: ${ink.n} px`);
    // A work with no ink yet is still a picture: the page itself.
    await card(page, 'brd-bai-an-10').locator('[data-part="saved-picture"][data-state="ready"]').waitFor();

    const away = card(page, 'brd-bai-an-tv-6');
    assert.equal(await away.getAttribute('data-state'), 'disabled');
    const hint = away.locator('[data-part="saved-hint"]');
    assert.equal(await hint.textContent(), 'Bài làm trên Máy tính ở nhà chưa gửi lên. Mở ứng dụng trên máy đó, có mạng là bài tự gửi lên.');
    const open = away.getByRole('button', { name: 'Mở xem' });
    assert.equal(await open.isDisabled(), true);
    assert.equal(await open.getAttribute('aria-describedby'), await hint.getAttribute('id'));
    assert.equal(await away.locator('.saved-work-off').count(), 1, 'the cloud-off mark');
    assert.equal(await away.locator('[data-part="saved-picture"]').getAttribute('data-state'), 'none', 'no picture of a work partly elsewhere');
    assert.equal(await away.locator('[data-part="saved-state"]').textContent(), '');
    assert.deepEqual(errors, []);
  });

  it('opens a work read-only at its first page, pages through it, and goes back to its card', async (t) => {
    const { page, errors } = await onSavedWorks(t);
    await page.getByRole('button', { name: 'Mở xem — bài Bảng nhân 8' }).click();
    const viewer = page.locator('[data-part="saved-viewer"][data-work="brd-bai-an-10"]');
    await viewer.getByText('Chỉ xem').waitFor();
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('data-part')), 'saved-back');
    const board = viewer.locator('[data-part="work-board"]');
    await board.waitFor({ timeout: 15_000 });
    const pos = viewer.locator('[data-part="work-page-pos"]');
    const prev = viewer.getByRole('button', { name: 'Trang trước' });
    const next = viewer.getByRole('button', { name: 'Trang sau' });
    assert.equal(await pos.textContent(), 'Trang 1 / 3');
    assert.equal(await board.getAttribute('data-page'), 'pw10-an-1');
    assert.equal(await prev.isDisabled(), true);
    await next.click();
    await until(() => board.getAttribute('data-page'), (p) => p === 'pw10-an-2');
    assert.equal(await pos.textContent(), 'Trang 2 / 3');
    await next.click();
    await until(() => pos.textContent(), (s) => s === 'Trang 3 / 3');
    assert.equal(await next.isDisabled(), true);
    await prev.click();
    await until(() => pos.textContent(), (s) => s === 'Trang 2 / 3');
    // Only a view: nothing the student does reaches the board.
    const head = (await app.control('boards/brd-bai-an-10')).headSeq;
    await viewer.getByRole('button', { name: 'Quay lại' }).click();
    await page.locator('[data-part="saved-list"]').waitFor();
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Mở xem — bài Bảng nhân 8');
    assert.equal((await app.control('boards/brd-bai-an-10')).headSeq, head);
    // The viewer's board connection is let go with it.
    await until(async () => (await app.control('connections?board=brd-bai-an-10')).filter((c) => !c.closed).length, (n) => n === 0);

    // A one-page work, once its other device has sent everything, opens without a pager.
    await app.control('boards/brd-bai-an-tv-6/unsent', { deviceKey: 'dev-an-nha', ops: 0 });
    await goTo(page, '/');
    await goTo(page, '/bai-da-luu');
    await until(() => card(page, 'brd-bai-an-tv-6').getAttribute('data-state').catch(() => null), (s) => s === 'default');
    await page.getByRole('button', { name: 'Mở xem — bài Chính tả: Hoa phượng' }).click();
    await page.locator('[data-part="saved-viewer"] [data-part="work-board"]').waitFor({ timeout: 15_000 });
    assert.equal(await page.locator('[data-part="work-pager"]').count(), 0);
    assert.deepEqual(errors, []);
  });

  it('a work with pages still queued on this device says it is being sent, and opens', async (t) => {
    // Nothing reaches this device from the board's server: the queued ops stay queued.
    await app.control('fault', { kind: 'mute', board: 'brd-bai-an-11' });
    const { page, errors } = await onSavedWorks(t);
    await page.evaluate(
      (rows) =>
        new Promise((resolve, reject) => {
          const open = indexedDB.open('moravine-board-queue');
          open.onerror = () => reject(open.error);
          open.onsuccess = () => {
            const tx = open.result.transaction('ops2', 'readwrite');
            for (const r of rows) tx.objectStore('ops2').put({ ...r, bytes: new Uint8Array(r.bytes) });
            tx.oncomplete = () => resolve(undefined);
            tx.onerror = () => reject(tx.error);
          };
        }),
      [queuedRow('brd-bai-an-11', 1, 'pw11-an-1'), queuedRow('brd-bai-an-11', 2, 'pw11-an-2')],
    );
    await goTo(page, '/');
    await goTo(page, '/bai-da-luu');
    const sending = card(page, 'brd-bai-an-11');
    await sending.locator('[data-part="saved-state"]').getByText('Đang gửi nốt 2 trang lên…').waitFor({ timeout: 15_000 });
    assert.equal(await sending.getAttribute('data-state'), 'sending');
    await sending.getByRole('button', { name: 'Mở xem — bài Bảng nhân 9' }).click();
    await page.locator('[data-part="saved-viewer"][data-work="brd-bai-an-11"]').getByText('Chỉ xem').waitFor();
    assert.deepEqual(errors, []);
  });
});
