// Photos on the student's own work in Debian's Chromium against the test
// school server: a webcam shot (Chromium's fake camera) taken, placed,
// cropped and put back; a photo pasted and one dropped on the board; a
// classmate's screen loads the photo of a work shown to the class; a photo
// the store refused kept through a reload (the page asks first) and sent
// once on the way back.
//   node --test tests/browser/class-photos.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { BINH, classSuite, inClass, intoLobby, SESSION, signedIn, SUBJECT, until } from './lib/student.mjs';

let app;
let browser;
classSuite((s) => ({ app, browser } = s));

const photosOf = async (work = 'brd-bai-an') => {
  const b = await app.control(`boards/${work}`);
  return b.pages.flatMap((p) => p.objects.filter((o) => o.object.props?.assetId).map((o) => ({ page: p.id, id: o.object.id, assetId: o.object.props.assetId, box: o.object.props.box })));
};

/** On the own work: An by default, or Bình. */
async function onOwnWork(t, who = null) {
  const { page, errors } = who ? await enter(t, who) : await inClass(browser, app, t);
  await page.locator('.sroom[data-view="board"] [data-part="class-board"] .bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
  await page.getByRole('tab', { name: /Bài của bạn/ }).click();
  const work = page.locator('[data-pane="workspace"]');
  await work.locator('.bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
  return { page, errors, work };
}

const AN = { user: ['an.nguyen', 'an123456'], account: 'u-an' };

/** Into the class through the lobby, with others already there. */
async function enter(t, who) {
  const { page, errors } = await signedIn(browser, app, t, { user: who.user });
  await intoLobby(page, app, SUBJECT, SESSION, who.account);
  const [entry] = (await app.control(`room/${SESSION}/lobby`)).filter((e) => e.accountId === who.account);
  await app.control(`room/${SESSION}/admit`, { entry_id: entry.id });
  await page.locator('main[data-placeholder]').waitFor({ timeout: 15_000 });
  return { page, errors };
}

async function webcamShot(page, work) {
  await work.getByRole('button', { name: 'Thêm ảnh' }).click();
  await work.getByRole('menuitem', { name: /Chụp bằng webcam/ }).click();
  const shoot = page.getByRole('dialog', { name: 'Thêm ảnh vào bài' }).getByRole('button', { name: 'Chụp' });
  await until(() => shoot.isEnabled(), (on) => on, 20_000);
  await shoot.click();
}

/** A small PNG made in the page. */
const pngIn = (page, w, h) =>
  page.evaluateHandle(
    async ([w, h]) => {
      const c = new OffscreenCanvas(w, h);
      const g = c.getContext('2d');
      g.fillStyle = '#3a7';
      g.fillRect(0, 0, w, h);
      return new File([await c.convertToBlob({ type: 'image/png' })], 'hinh.png', { type: 'image/png' });
    },
    [w, h],
  );

describe('photos on the own work', () => {
  it('takes a webcam shot, places it, crops it and puts the cropped one in its place', async (t) => {
    const { page, errors, work } = await onOwnWork(t);
    await webcamShot(page, work);
    const [first] = await until(photosOf, (l) => l.length === 1, 20_000);
    assert.equal(first.page, 'pw-an-1');

    // The photo just added is selected alone: it offers crop and rotate.
    await work.getByRole('button', { name: 'Cắt / xoay' }).click();
    const crop = page.getByRole('dialog', { name: 'Cắt và xoay ảnh' });
    const area = await crop.locator('[data-part="crop-area"]').boundingBox();
    await page.mouse.move(area.x + area.width * 0.1, area.y + area.height * 0.1);
    await page.mouse.down();
    await page.mouse.move(area.x + area.width * 0.5, area.y + area.height * 0.6, { steps: 4 });
    await page.mouse.up();
    await crop.getByRole('button', { name: 'Bỏ cắt' }).waitFor();
    await crop.getByRole('button', { name: 'Đưa vào bài' }).click();
    const [cropped] = await until(photosOf, (l) => l.length === 1 && l[0].assetId !== first.assetId, 20_000);
    assert.ok(cropped.box.w > 0, JSON.stringify(cropped));
    const stats = await app.control(`objects/${cropped.assetId}`);
    assert.equal(stats.puts, 1);
    assert.deepEqual(errors, []);
  });

  it('puts a pasted photo in the middle of the view and a dropped one where it fell', async (t) => {
    const { page, errors, work } = await onOwnWork(t);
    const board = work.locator('.board__touch');
    await board.click({ position: { x: 5, y: 5 } });
    const file = await pngIn(page, 320, 240);
    await page.evaluate((f) => {
      const data = new DataTransfer();
      data.items.add(f);
      document.activeElement.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    }, file);
    await until(photosOf, (l) => l.length === 1, 20_000);

    const r = await board.boundingBox();
    await board.evaluate(
      (el, [f, x, y]) => {
        const data = new DataTransfer();
        data.items.add(f);
        el.dispatchEvent(new DragEvent('dragover', { dataTransfer: data, clientX: x, clientY: y, bubbles: true, cancelable: true }));
        el.dispatchEvent(new DragEvent('drop', { dataTransfer: data, clientX: x, clientY: y, bubbles: true, cancelable: true }));
      },
      [file, r.x + r.width * 0.2, r.y + r.height * 0.3],
    );
    const both = await until(photosOf, (l) => l.length === 2, 20_000);
    const [pasted, dropped] = both;
    assert.ok(dropped.box.x < pasted.box.x, JSON.stringify(both));
    assert.deepEqual(errors, []);
  });

  it('a classmate sees the photo of a work shown to the class', async (t) => {
    const binh = await onOwnWork(t, BINH);
    await webcamShot(binh.page, binh.work);
    const [photo] = await until(() => photosOf('brd-bai-binh'), (l) => l.length === 1, 20_000);
    const an = await enter(t, AN);
    await an.page.locator('.sroom[data-view="board"] [data-part="class-board"] .bst-screen[data-sync-status="online"]').waitFor({ timeout: 20_000 });
    const before = (await app.control(`objects/${photo.assetId}`)).gets;
    await app.control(`room/${SESSION}/showcase`, { accountId: BINH.account, pageId: photo.page, showName: true });
    await an.page.locator('[data-part="class-board"] [data-part="showcase"][data-work="brd-bai-binh"][data-state="open"]').waitFor({ timeout: 20_000 });
    // An's screen fetched the photo's bytes from its signed address.
    await until(async () => (await app.control(`objects/${photo.assetId}`)).gets, (n) => n > before, 20_000);
    assert.deepEqual([...binh.errors, ...an.errors], []);
  });

  it('keeps a photo the store could not take through a reload, asking before it, and sends it once on the way back', async (t) => {
    const { page, errors, work } = await onOwnWork(t);
    const down = await app.control('fault', { kind: 'object-status', status: 503, path: '/edu/uploads/' });
    const file = await pngIn(page, 640, 480);
    await work.locator('[data-part="add-image-file"]').evaluate((input, f) => {
      const data = new DataTransfer();
      data.items.add(f);
      input.files = data.files;
      input.dispatchEvent(new Event('change', { bubbles: true }));
    }, file);
    const pill = work.locator('[data-part="image-pill"][data-pill="failed"]');
    await pill.waitFor({ timeout: 20_000 });
    assert.equal(await pill.textContent(), 'Chưa gửi được — sẽ thử lại khi có mạng');

    const asked = [];
    page.on('dialog', (d) => {
      asked.push(d.type());
      void d.accept();
    });
    await fetch(`${app.url}/__test/fault/${down.id}`, { method: 'DELETE' });
    await page.reload();
    assert.deepEqual(asked, ['beforeunload']);
    // Back into the class: the work sends what it kept, without the work tab being opened.
    await page.locator('[data-armed]').waitFor({ timeout: 20_000 });
    await page.getByRole('button', { name: /^Vào (phòng chờ|lớp)/ }).click();
    const lobby = page.locator('main[data-screen="lobby"]');
    const roomMain = page.locator('main[data-placeholder]');
    await lobby.or(roomMain).first().waitFor({ timeout: 20_000 });
    if (await lobby.isVisible()) {
      const [entry] = (await app.control(`room/${SESSION}/lobby`)).filter((e) => e.accountId === 'u-an' && e.status === 'WAITING');
      await app.control(`room/${SESSION}/admit`, { entry_id: entry.id });
    }
    const [placed] = await until(photosOf, (l) => l.length === 1, 30_000);
    const all = Object.values(await app.control('objects'));
    assert.equal(all.reduce((n, s) => n + s.puts, 0), 1, JSON.stringify(all));
    assert.equal(placed.page, 'pw-an-1');
    assert.deepEqual(errors, []);
  });
});
