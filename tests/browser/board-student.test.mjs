// The student board screen in Debian's Chromium, on real board engines over
// scripted sockets: a writer draws with the mouse, undoes, changes ink and
// size from the tool column, loses the network and comes back; after class
// the page strip turns the pages.
//   node --test tests/browser/board-student.test.mjs
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { closeLab, openLab, rectOf } from './lib/lab.mjs';

const LIVE = '#board-student-live';
const AFTER = '#board-student-after';

async function openScreen(t) {
  const page = await openLab(t, 'board-student');
  await page.waitForSelector('[data-lab-section="board-student"][data-ready="true"]', { timeout: 15_000 });
  const lab = (fn, arg) => page.evaluate(fn, arg);
  return { page, lab };
}

async function draw(page, from, to) {
  const box = await rectOf(page, `${LIVE} .board__touch`);
  const at = (p) => [box.left + p[0] * box.width, box.top + p[1] * box.height];
  await page.mouse.move(...at(from));
  await page.mouse.down();
  for (let i = 1; i <= 8; i++) await page.mouse.move(...at([from[0] + ((to[0] - from[0]) * i) / 8, from[1] + ((to[1] - from[1]) * i) / 8]));
  await page.mouse.up();
}

const until = async (fn, what, ms = 5000) => {
  const end = Date.now() + ms;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
};

describe('student board screen in Chromium', { concurrency: 2 }, () => {
  after(closeLab);

  it('draws, undoes, and draws again in the ink and size picked in the column', async (t) => {
    const { page, lab } = await openScreen(t);
    const live = page.locator(LIVE);
    assert.equal(await live.getByRole('toolbar', { name: 'Công cụ bảng' }).count(), 1);
    assert.equal(await live.getByText('Bạn được viết').count(), 1);

    await draw(page, [0.2, 0.3], [0.5, 0.4]);
    await until(async () => (await lab(() => window.boardStudentLab.committed())).length === 1, 'the first stroke');
    assert.equal(await lab(() => window.boardStudentLab.strokes()), 1);

    await live.getByRole('button', { name: 'Hoàn tác' }).click();
    await until(async () => (await lab(() => window.boardStudentLab.strokes())) === 0, 'the undo');
    const kinds = await lab(() => window.boardStudentLab.sent());
    assert.ok(kinds.length >= 2 && kinds[kinds.length - 1] !== 'addObject', `undo sent an op: ${kinds}`);

    await live.getByRole('button', { name: /^Màu và nét/ }).click();
    await live.getByRole('button', { name: 'Màu Đỏ' }).click();
    await live.getByRole('button', { name: /^Màu và nét/ }).click();
    await live.getByRole('button', { name: 'Nét đậm' }).click();
    assert.equal(await live.getByRole('button', { name: 'Màu và nét: Đỏ · Nét đậm' }).count(), 1);

    await draw(page, [0.3, 0.6], [0.7, 0.6]);
    const objs = await until(async () => {
      const c = await lab(() => window.boardStudentLab.committed());
      return c.length === 2 && c;
    }, 'the second stroke');
    assert.deepEqual([objs[1].color, objs[1].size], ['red', 8]);
    assert.deepEqual(page.problems, []);
  });

  it('tells strokes drawn offline are waiting, then sending, then sent', async (t) => {
    const { page, lab } = await openScreen(t);
    const banner = page.locator(`${LIVE} .bst-banner`);
    await lab(() => window.boardStudentLab.dropNetwork());
    await draw(page, [0.2, 0.5], [0.6, 0.5]);
    await until(async () => (await banner.textContent().catch(() => '')) === 'Có nét chưa gửi — sẽ tự gửi khi có mạng', 'the waiting banner', 8000);
    await until(() => lab(() => window.boardStudentLab.reconnect()), 'a reconnect attempt', 15_000);
    await until(async () => (await banner.textContent().catch(() => '')) === 'Đang gửi nét vẽ lúc mất mạng…', 'the sending banner');
    await until(async () => (await lab(() => window.boardStudentLab.settle())) > 0, 'the flushed stroke');
    await until(async () => (await page.locator('#board-student-toasts').textContent()).includes('Đã gửi các nét vẽ lúc mất mạng'), 'the sent toast');
    assert.equal(await banner.count(), 0);
    assert.deepEqual(page.problems, []);
  });

  it('after class turns the pages from the strip, with no tool column', async (t) => {
    const { page, lab } = await openScreen(t);
    const done = page.locator(AFTER);
    assert.equal(await done.getByRole('toolbar').count(), 0);
    assert.equal(await done.getByText('Chỉ xem — buổi đã kết thúc').count(), 1);
    const strip = done.getByRole('group', { name: 'Các trang' });
    assert.equal(await strip.getByText('1/3').count(), 1);
    await strip.getByRole('button', { name: 'Trang sau' }).click();
    await until(async () => (await lab(() => window.boardStudentLab.reviewPage())) === 'r2', 'page 2');
    assert.equal(await strip.getByText('2/3').count(), 1);
    await strip.getByRole('button', { name: 'Trang 3' }).click();
    await until(async () => (await lab(() => window.boardStudentLab.reviewPage())) === 'r3', 'page 3');
    assert.equal(await strip.getByRole('button', { name: 'Trang sau' }).isDisabled(), true);
    assert.deepEqual(page.problems, []);
  });
});
