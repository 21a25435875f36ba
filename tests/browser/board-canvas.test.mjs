// The board canvas in Debian's Chromium on a real board engine over a
// scripted socket: a mouse stroke is painted and committed, the zoom bar
// and the mini map move the student's view, and the follow pill shows when
// the teacher looks elsewhere.
//   node --test tests/browser/board-canvas.test.mjs
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { closeLab, openLab, rectOf } from './lib/lab.mjs';

const SECTION = '[data-lab-section="board-canvas"]';
const TOUCH = `${SECTION} .board__touch`;

async function openBoard(t) {
  const page = await openLab(t, 'board-canvas');
  await page.waitForSelector(`${SECTION}[data-ready="true"]`, { timeout: 15_000 }).catch(async (e) => {
    const ui = await page.evaluate(() => window.boardCanvasLab?.ui() ?? null);
    throw new Error(`${e.message}\nview: ${JSON.stringify(ui)}\nproblems: ${page.problems.join('\n')}`);
  });
  const lab = (fn, arg) => page.evaluate(fn, arg);
  return { page, lab, box: await rectOf(page, TOUCH) };
}

async function drag(b, x0, y0, x1, y1, steps = 12) {
  const m = b.page.mouse;
  await m.move(b.box.left + x0, b.box.top + y0);
  await m.down();
  for (let i = 1; i <= steps; i++) await m.move(b.box.left + x0 + ((x1 - x0) * i) / steps, b.box.top + y0 + ((y1 - y0) * i) / steps);
  await m.up();
}

const frames = (page, n = 3) => page.evaluate((k) => new Promise((done) => { const step = (i) => (i ? requestAnimationFrame(() => step(i - 1)) : done()); step(k); }), n);

describe('board canvas in Chromium', { concurrency: 2 }, () => {
  after(closeLab);

  it('paints and commits a stroke drawn with the mouse, under the pointer', async (t) => {
    const b = await openBoard(t);
    assert.equal(await b.lab(() => window.boardCanvasLab.inked(0, 0, 800, 450)), 0, 'an empty page to start');
    await drag(b, 200, 200, 500, 260);
    await b.page.waitForFunction(() => window.boardCanvasLab.committed().length === 1, null, { timeout: 5000 });
    await frames(b.page);
    assert.ok((await b.lab(() => window.boardCanvasLab.inked(190, 190, 320, 80))) > 50, 'ink where the mouse went');
    assert.equal(await b.lab(() => window.boardCanvasLab.inked(0, 320, 800, 100)), 0, 'none elsewhere');
    const render = await b.page.locator(`${SECTION} .board__figure`).getAttribute('data-render');
    assert.equal(render, '2d');
    assert.deepEqual(b.page.problems, []);
  });

  it('zooms with the zoom bar and moves the view with the mini map', async (t) => {
    const b = await openBoard(t);
    const bar = b.page.getByRole('group', { name: 'Thu phóng bảng' });
    assert.equal(await bar.getByRole('button', { name: 'Thu nhỏ' }).isDisabled(), true);
    assert.equal(await b.page.locator(`${SECTION} .bminimap`).count(), 0, 'no map at fit');
    await bar.getByRole('button', { name: 'Phóng to' }).click();
    await b.page.waitForFunction(() => window.boardCanvasLab.view().zoom > 1.2, null, { timeout: 5000 });
    const map = b.page.getByRole('img', { name: /^Bản đồ trang, đang phóng \d+%$/ });
    await map.waitFor({ timeout: 5000 });
    await b.page.waitForFunction(() => window.boardCanvasLab.ui().zoomed && window.boardCanvasLab.view().zoom >= 1.249, null, { timeout: 5000 });
    const mb = await map.boundingBox();
    await b.page.mouse.click(mb.x + mb.width * 0.9, mb.y + mb.height * 0.9);
    await b.page.waitForFunction(() => {
      const v = window.boardCanvasLab.view();
      return v.x > 100 && v.y > 50;
    }, null, { timeout: 5000 });
    const zoom = Math.round((await b.lab(() => window.boardCanvasLab.view().zoom)) * 100);
    await bar.getByRole('button', { name: `Vừa bảng (${zoom}%)` }).click();
    await b.page.waitForFunction(() => window.boardCanvasLab.view().zoom <= 1.001, null, { timeout: 5000 });
    await map.waitFor({ state: 'detached', timeout: 5000 });
    assert.deepEqual(b.page.problems, []);
  });

  it('shows the follow pill when the teacher looks elsewhere, and follows again', async (t) => {
    const b = await openBoard(t);
    await b.page.getByRole('button', { name: 'Phóng to' }).click();
    const pill = b.page.getByRole('status').filter({ hasText: 'Bạn đang xem riêng' });
    await pill.waitFor({ timeout: 5000 });
    await b.lab(() => window.boardCanvasLab.teacherView(800, 0, 2));
    await b.page.getByRole('status').filter({ hasText: 'Giáo viên đang xem chỗ khác' }).waitFor({ timeout: 5000 });
    await b.page.getByRole('button', { name: 'Về chỗ giáo viên đang dạy' }).click();
    await b.page.waitForFunction(() => window.boardCanvasLab.ui().mode === 'follow', null, { timeout: 5000 });
    await b.page.getByRole('button', { name: 'Về chỗ giáo viên đang dạy' }).waitFor({ state: 'detached', timeout: 5000 });
    await b.page.waitForFunction(() => Math.abs(window.boardCanvasLab.view().x - 800) < 1 && Math.abs(window.boardCanvasLab.view().zoom - 2) < 0.01, null, { timeout: 5000 });
    assert.deepEqual(b.page.problems, []);
  });
});
