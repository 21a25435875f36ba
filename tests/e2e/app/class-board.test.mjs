// The whole walk in the Linux window: sign in, the device check, the lobby,
// the class, a stroke drawn with xdotool on the teacher's board that the
// test school commits, and the viewed page exported to PNG into the
// client's Downloads folder; the board core in the packed front end: the
// teacher's committed zoom, panning with the hand tool, brush 2 ink, and the
// live lane through the core with ?boardCore=core.
//   MORAVINE_CLIENT=<a test build> bash scripts/with-xvfb.sh node --test tests/e2e/app/class-board.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { waitFor, xdotool } from '../lib/shell.mjs';
import { control, step } from '../lib/class-entry.mjs';
import { BOARD, boardPointer, onWritableBoard } from '../lib/class-board.mjs';
const PNG_MAGIC = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

const strokesOf = async (school, uid) => (await control(school, `boards/${BOARD}/log`)).filter((e) => e.uid === uid && 'addObject' in (e.op ?? {}));

/** An's strokes on the school's first page: brush, ink bytes and points. */
const anStrokes = async (school) =>
  (await control(school, `boards/${BOARD}`)).pages[0].objects
    .filter((o) => o.owner === 'u-an')
    .map(({ object: o }) => ({ brush: o.props.brush ?? 0, ink: Buffer.from(o.props.ink ?? '', 'base64').length, points: (o.props.points?.length ?? 0) / 2 }));

/** Signs in, enters the class and waits for the writable board; returns a mouse drag over it by fractions of the board. */
async function inClass(t, { search = '' } = {}) {
  const { school, client } = await onWritableBoard(t, {
    beforeSignIn: search
      ? async (c) => {
          await step(c, `return location.pathname === '/dang-nhap'`, 'the sign-in screen');
          await c.evaluate(`window.leftPage = true; location.replace('/dang-nhap${search}'); return true;`);
          await step(c, `return !window.leftPage && location.pathname === '/dang-nhap'`, 'the page opened with its switch');
        }
      : undefined,
  });
  const { at, over } = await boardPointer(client);
  const drag = async (from, to) => {
    await over(...from);
    await xdotool('mousedown', '1');
    for (let i = 1; i <= 12; i++) await xdotool(...at(from[0] + ((to[0] - from[0]) * i) / 12, from[1] + ((to[1] - from[1]) * i) / 12));
    await xdotool('mouseup', '1');
  };
  const oneStroke = () =>
    waitFor(async () => {
      const s = await anStrokes(school);
      return s.length === 1 ? s[0] : null;
    }, { what: 'the stroke committed by the school', timeout: 15_000 });
  return { school, client, drag, oneStroke };
}

describe('the class board in the Linux window', () => {
  it('draws on the teacher’s board from sign-in and exports the page to PNG', async (t) => {
    const { school, client } = await onWritableBoard(t);
    assert.equal(await client.evaluate(`return document.querySelector('[data-part="class-board"]')?.dataset.board`), BOARD);
    assert.equal((await strokesOf(school, 'u-an')).length, 0);

    const { box, at } = await boardPointer(client);
    assert.ok(box.width > 200 && box.height > 100, `a board to draw on: ${JSON.stringify(box)}`);
    for (let i = 0; i < 6; i++) {
      await xdotool(...at(0.3 + i * 0.005, 0.4));
      await waitFor(() => client.evaluate(`return window.seen >= ${i + 1}`), { what: `hover move ${i + 1}` });
    }
    await xdotool('mousedown', '1');
    for (let i = 1; i <= 12; i++) await xdotool(...at(0.33 + i * 0.02, 0.4 + i * 0.01));
    await xdotool('mouseup', '1');

    const committed = await waitFor(async () => {
      const s = await strokesOf(school, 'u-an');
      return s.length > 0 ? s : null;
    }, { what: 'the stroke committed by the school', timeout: 15_000 });
    assert.equal(committed.length, 1);
    await step(client, `return document.querySelector('main[data-placeholder] .bst-screen')?.dataset.pending === '0'`, 'nothing left to send');

    // The export lands in the client's Downloads folder under the page's name;
    // a double click gives one file.
    const downloads = join(client.home, 'Downloads');
    await step(client, `const b = [...document.querySelectorAll('button')].find((x) => x.textContent.trim() === 'Xuất PNG'); if (!b) return false; b.click(); b.click(); return true;`, 'the export button');
    const file = join(downloads, 'bang-trang-1.png');
    await waitFor(() => existsSync(file) && readFileSync(file).length > 100, { what: `${file}`, timeout: 15_000 }).catch((e) => {
      throw new Error(`${e.message}; toast: ${client.stdout.slice(-400)}`);
    });
    assert.deepEqual([...readFileSync(file).subarray(0, 8)], PNG_MAGIC);
    await step(client, `return document.querySelector('[data-part="board-toast"]')?.textContent === 'Đã xuất trang 1 ra PNG'`, 'the export toast');
    await new Promise((r) => setTimeout(r, 1500));
    assert.deepEqual(readdirSync(downloads), ['bang-trang-1.png']);
  });
  it('follows the teacher’s committed zoom, pans with the hand tool and commits strokes with ink bytes', async (t) => {
    const { school, client, drag, oneStroke } = await inClass(t);
    await drag([0.3, 0.4], [0.55, 0.5]);
    const stroke = await oneStroke();
    assert.equal(stroke.brush, 2);
    assert.ok(stroke.points > 2, JSON.stringify(stroke));
    assert.equal(stroke.ink, stroke.points, 'one ink byte per point');

    const pageId = (await control(school, `boards/${BOARD}`)).pages[0].id;
    await control(school, `boards/${BOARD}/op`, { op: { setViewLock: { locked: false } } });
    await control(school, `boards/${BOARD}/op`, { op: { pageId, setView: { view: { x: 4000, y: 2250, zoom: 2000 }, sentMs: String(Date.now()) } } });
    await step(client, `return !!document.querySelector('main[data-placeholder] .board[data-zoomed]')`, 'the teacher’s zoom on the board');

    const hand = `[...document.querySelectorAll('main[data-placeholder] button')].find((b) => (b.getAttribute('aria-label') || b.textContent).trim().startsWith('Di chuyển'))`;
    await step(client, `const b = ${hand}; if (!b || b.disabled) return false; b.click(); return true;`, 'the hand tool, enabled');
    await step(client, `return ${hand}?.getAttribute('aria-pressed') === 'true'`, 'the hand tool taken');
    await drag([0.6, 0.5], [0.3, 0.5]);
    await step(client, `return document.getElementById('app').innerText.includes('Bạn đang xem riêng')`, 'looking around alone');
    assert.equal((await anStrokes(school)).length, 1, 'panning drew nothing');
  });

  it('runs the live lane through the board core with ?boardCore=core', async (t) => {
    const { client, drag, oneStroke } = await inClass(t, { search: '?boardCore=core' });
    await step(client, `return typeof window.moravineBoardCore?.stats === 'function'`, 'the board core loaded');
    // The class view's cores exist already; the live lane makes its own at the first stroke.
    const before = await client.evaluate('return window.moravineBoardCore.stats().length');
    await drag([0.3, 0.4], [0.55, 0.5]);
    const stroke = await oneStroke();
    assert.equal(stroke.brush, 2);
    assert.equal(stroke.ink, stroke.points);
    assert.equal(await client.evaluate('return window.moravineBoardCore.stats().length'), before + 1);
  });
});
