// The class board in Debian's Chromium against the test school server: from
// sign-in into the class, a mouse stroke the school commits, undo, the
// teacher turning to the second page, and strokes drawn while the network
// is gone, sent when it is back; the page exported to PNG; the board core:
// the teacher's committed zoom, panning with the hand tool, strokes with
// brush 2 ink, and the live lane through the core with ?boardCore=core.
//   node --test tests/browser/class-board.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { intoLobby, SESSION, signedIn, studentSuite } from './lib/student.mjs';

const BOARD = 'brd-lop-toan-12';

let app;
let browser;
studentSuite((s) => ({ app, browser } = s));

const until = async (fn, what, ms = 10_000) => {
  const end = Date.now() + ms;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
};

/** What the school holds of An's strokes: objects on each page, in page order. */
const anObjects = async () => (await app.control(`boards/${BOARD}`)).pages.map((p) => p.objects.filter((o) => o.owner === 'u-an').length);
// An op's kind is its one message-valued field.
const anOps = async () => (await app.control(`boards/${BOARD}/log`)).filter((e) => e.uid === 'u-an').map((e) => Object.keys(e.op).find((k) => typeof e.op[k] === 'object'));

async function inClass(t, before = async () => {}) {
  const { page, errors } = await signedIn(browser, app, t);
  await before(page);
  await intoLobby(page, app);
  const [entry] = (await app.control(`room/${SESSION}/lobby`)).filter((e) => e.accountId === 'u-an');
  await app.control(`room/${SESSION}/admit`, { entry_id: entry.id });
  const screen = page.locator('main[data-placeholder] .bst-screen');
  await screen.waitFor({ timeout: 20_000 });
  await page.locator('main[data-placeholder] .bst-screen[data-sync-status="online"]').waitFor({ timeout: 15_000 });
  await page.getByRole('toolbar', { name: 'Công cụ bảng' }).waitFor();
  return { page, errors, screen };
}

/** An's strokes on the school's first page, as brush and ink bytes against the point count. */
const anStrokes = async () =>
  (await app.control(`boards/${BOARD}`)).pages[0].objects
    .filter((o) => o.owner === 'u-an')
    .map(({ object: o }) => ({ brush: o.props.brush ?? 0, ink: Buffer.from(o.props.ink ?? '', 'base64').length, points: (o.props.points?.length ?? 0) / 2 }));

const frame = (page) => page.locator('main[data-placeholder] .board');

/** The teacher frames the first page (board units, zoom 1 to 4) and commits it, as the teacher's client does. */
async function teacherView(x, y, zoom) {
  const pageId = (await app.control(`boards/${BOARD}`)).pages[0].id;
  await app.control(`boards/${BOARD}/op`, { op: { pageId, setView: { view: { x: x * 10, y: y * 10, zoom: zoom * 1000 }, sentMs: String(Date.now()) } } });
}

async function draw(page, from, to) {
  const r = await page.locator('main[data-placeholder] .board__touch').boundingBox();
  const at = (p) => [r.x + p[0] * r.width, r.y + p[1] * r.height];
  await page.mouse.move(...at(from));
  await page.mouse.down();
  for (let i = 1; i <= 8; i++) await page.mouse.move(...at([from[0] + ((to[0] - from[0]) * i) / 8, from[1] + ((to[1] - from[1]) * i) / 8]));
  await page.mouse.up();
}

describe('the class board in Chromium', () => {
  it('draws a stroke the school commits, undoes it, and follows the teacher to page 2', async (t) => {
    const { page, errors, screen } = await inClass(t);
    assert.equal(await page.locator('main[data-placeholder]').getAttribute('data-pages'), '2');
    assert.deepEqual(await anObjects(), [0, 0]);

    await draw(page, [0.2, 0.3], [0.5, 0.45]);
    await until(async () => (await anObjects())[0] === 1, 'the stroke on the school');
    await page.getByRole('button', { name: /^Hoàn tác/ }).click();
    await until(async () => (await anObjects())[0] === 0, 'the undo on the school');
    const ops = await anOps();
    assert.equal(ops[0], 'addObject');
    assert.ok(ops.length >= 2 && ops.at(-1) !== 'addObject', `undo sent its own op: ${ops}`);

    // The teacher turns the page: the student's board follows and draws there.
    const pg2 = (await app.control(`boards/${BOARD}`)).pages[1].id;
    await app.control(`boards/${BOARD}/op`, { op: { setCurrentPage: { pageId: pg2 } } });
    await page.getByRole('img', { name: /^Bảng trang 2, 0 nét/ }).waitFor({ timeout: 10_000 });
    await draw(page, [0.3, 0.6], [0.7, 0.6]);
    await until(async () => (await anObjects()).join() === '0,1', 'the stroke on page 2');
    // The school holds it before its answer reaches the board.
    await until(async () => (await screen.getAttribute('data-pending')) === '0', 'the answer to the stroke');

    // Export of the viewed page: a double click gives one file.
    const downloads = [];
    page.on('download', (d) => downloads.push(d));
    await page.getByRole('button', { name: 'Xuất PNG' }).dblclick();
    await page.locator('[data-part="board-toast"]', { hasText: 'Đã xuất trang 2 ra PNG' }).waitFor({ timeout: 10_000 });
    await new Promise((r) => setTimeout(r, 1200));
    assert.deepEqual(downloads.map((d) => d.suggestedFilename()), ['bang-trang-2.png']);
    assert.deepEqual(errors, []);
  });

  it('follows the teacher’s committed zoom, pans with the hand tool and commits strokes with ink bytes', async (t) => {
    const { page, errors } = await inClass(t);
    await draw(page, [0.2, 0.3], [0.5, 0.45]);
    const [stroke] = await until(async () => ((await anStrokes()).length === 1 ? anStrokes() : null), 'the stroke on the school');
    assert.equal(stroke.brush, 2);
    assert.ok(stroke.points > 2, `a stroke of several points: ${JSON.stringify(stroke)}`);
    assert.equal(stroke.ink, stroke.points, 'one ink byte per point');
    // The kit path is this build's default: no core diagnostics.
    assert.equal(await page.evaluate(() => typeof window.moravineBoardCore), 'undefined');

    const hand = page.getByRole('button', { name: /^Di chuyển/ });
    assert.equal(await hand.isDisabled(), true, 'nothing to move at the whole page');
    await app.control(`boards/${BOARD}/op`, { op: { setViewLock: { locked: false } } });
    await teacherView(400, 225, 2);
    await frame(page).and(page.locator('[data-zoomed]')).waitFor({ timeout: 10_000 });

    // Looking around alone: the hand drags the view, and the board says so.
    await hand.click();
    await until(async () => (await hand.getAttribute('aria-pressed')) === 'true', 'the hand tool taken');
    await draw(page, [0.6, 0.5], [0.3, 0.5]);
    await page.getByText('Bạn đang xem riêng').waitFor({ timeout: 10_000 });
    await page.getByRole('button', { name: 'Về chỗ giáo viên đang dạy' }).click();
    await page.getByText('Bạn đang xem riêng').waitFor({ state: 'detached', timeout: 10_000 });
    // Panning drew nothing.
    assert.equal((await anStrokes()).length, 1);
    assert.deepEqual(errors, []);
  });

  it('runs the live lane through the board core with ?boardCore=core', async (t) => {
    const { page, errors } = await inClass(t, async (p) => {
      await p.goto(`${app.url}/?boardCore=core`);
      await p.waitForURL((u) => u.pathname === '/');
    });
    await page.waitForFunction(() => typeof window.moravineBoardCore?.stats === 'function');
    // The class view's cores exist already; the live lane makes its own at the first stroke.
    const before = await page.evaluate(() => window.moravineBoardCore.stats().length);
    await draw(page, [0.2, 0.3], [0.5, 0.45]);
    const [stroke] = await until(async () => ((await anStrokes()).length === 1 ? anStrokes() : null), 'the stroke on the school');
    assert.equal(stroke.brush, 2);
    assert.equal(stroke.ink, stroke.points);
    assert.equal(await page.evaluate(() => window.moravineBoardCore.stats().length), before + 1);
    assert.equal(await page.evaluate(() => localStorage.getItem('moravine.boardCore')), 'core');
    assert.deepEqual(errors, []);
  });

  it('keeps strokes drawn while offline and sends them when the network is back', async (t) => {
    // Chromium's offline mode leaves sockets alone: the board's socket goes through a route that can drop it.
    const net = { up: true, live: new Set() };
    const { page, errors } = await inClass(t, (p) =>
      p.routeWebSocket(/\/edu\/collab/, (ws) => {
        if (!net.up) return void ws.close({ code: 1011 });
        net.live.add(ws);
        ws.connectToServer();
      }),
    );
    const banner = page.locator('main[data-placeholder] .bst-banner');
    net.up = false;
    // The work board shares the route: every board socket drops.
    for (const ws of net.live) await ws.close({ code: 1011 });
    await page.locator('main[data-placeholder] .bst-screen:not([data-sync-status="online"])').waitFor({ timeout: 10_000 });
    await draw(page, [0.2, 0.5], [0.6, 0.5]);
    await until(async () => (await banner.textContent().catch(() => '')) === 'Có nét chưa gửi — sẽ tự gửi khi có mạng', 'the waiting banner');
    assert.deepEqual(await anObjects(), [0, 0]);

    net.up = true;
    await until(async () => (await anObjects())[0] === 1, 'the offline stroke on the school', 30_000);
    await page.locator('[data-part="board-toast"]', { hasText: 'Đã gửi các nét vẽ lúc mất mạng' }).waitFor({ timeout: 10_000 });
    assert.deepEqual(errors, []);
  });
});
