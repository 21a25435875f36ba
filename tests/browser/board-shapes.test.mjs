// Shapes on the class board in Debian's Chromium against the test school
// server: An picks each shape from the tool column's menu and drags it out
// with the mouse and with a finger; the school commits each as one object
// of its type, the tool turns to select with the shape selected, and
// Bình's board in another browser receives every one; an end of a line
// dragged with the select tool reaches the school as one SetProps.
//   node --test tests/browser/board-shapes.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { BINH, onClassBoard, studentSuite, until } from './lib/student.mjs';

const BOARD = 'brd-lop-toan-12';

let app;
let browser;
studentSuite((s) => ({ app, browser } = s));

// The menu's names and the object type the school stores.
const SHAPES = [
  ['Tam giác', 'POLYGON'],
  ['Tam giác vuông', 'POLYGON'],
  ['Hình tròn', 'ELLIPSE'],
  ['Elip', 'ELLIPSE'],
  ['Đa giác đều', 'POLYGON'],
  ['Hình vuông', 'POLYGON'],
  ['Hình chữ nhật', 'RECT'],
  ['Hình bình hành', 'POLYGON'],
  ['Hình thoi', 'POLYGON'],
  ['Hình thang', 'POLYGON'],
  ['Đường thẳng', 'LINE'],
  ['Mũi tên', 'ARROW'],
  ['Ngôi sao', 'POLYGON'],
];

const anShapes = async () =>
  (await app.control(`boards/${BOARD}`)).pages[0].objects.filter((o) => o.owner === 'u-an').map(({ object: o }) => String(o.type));

async function pick(page, name) {
  const tools = page.getByRole('toolbar', { name: 'Công cụ bảng' });
  await tools.getByRole('button', { name: /^Hình/ }).first().click();
  await page.getByRole('dialog', { name: 'Hình' }).getByRole('button', { name, exact: true }).click();
}

async function mouseDrag(page, from, to) {
  const r = await page.locator('main[data-placeholder] .board__touch').boundingBox();
  const at = (p) => [r.x + p[0] * r.width, r.y + p[1] * r.height];
  await page.mouse.move(...at(from));
  await page.mouse.down();
  for (let i = 1; i <= 6; i++) await page.mouse.move(...at([from[0] + ((to[0] - from[0]) * i) / 6, from[1] + ((to[1] - from[1]) * i) / 6]));
  await page.mouse.up();
}

async function fingerDrag(page, cdp, from, to) {
  const r = await page.locator('main[data-placeholder] .board__touch').boundingBox();
  const pt = (p) => [{ id: 1, x: r.x + p[0] * r.width, y: r.y + p[1] * r.height, radiusX: 8, radiusY: 8, force: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: pt(from) });
  for (let i = 1; i <= 6; i++) await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: pt([from[0] + ((to[0] - from[0]) * i) / 6, from[1] + ((to[1] - from[1]) * i) / 6]) });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

describe('shapes on the class board in Chromium', () => {
  it('draws every shape with the mouse and with a finger; the school commits each and a classmate receives them', async (t) => {
    const binh = await onClassBoard(browser, app, t, BINH);
    const { page, errors } = await onClassBoard(browser, app, t);
    const cdp = await page.context().newCDPSession(page);
    assert.deepEqual(await anShapes(), []);

    const want = [];
    for (const [how, drag] of [
      ['mouse', (a, b) => mouseDrag(page, a, b)],
      ['finger', (a, b) => fingerDrag(page, cdp, a, b)],
    ]) {
      for (const [k, [name, type]] of SHAPES.entries()) {
        await pick(page, name);
        const x = 0.05 + (k % 7) * 0.13;
        const y = (how === 'mouse' ? 0.08 : 0.52) + Math.floor(k / 7) * 0.22;
        await drag([x, y], [x + 0.1, y + 0.15]);
        want.push(type);
        await until(anShapes, (got) => got.length === want.length, 10_000).catch(() => assert.fail(`${how}: ${name} not committed`));
        // The tool is select now, with the new shape selected.
        await page.getByRole('toolbar', { name: 'Công cụ bảng' }).getByRole('button', { name: /^Chọn/, pressed: true }).waitFor({ timeout: 5_000 });
      }
    }
    const got = await anShapes();
    assert.deepEqual(
      got.map((v) => v.replace(/^OBJECT_TYPE_/, '')),
      want,
    );
    // Bình's board has every one of them.
    await binh.page.getByRole('img', { name: new RegExp(`^Bảng trang 1, ${want.length} nét`) }).waitFor({ timeout: 15_000 });
    assert.deepEqual(errors, []);
    assert.deepEqual(binh.errors, []);
  });

  it('drags an end of the line just drawn; the school gets one SetProps with the new points', async (t) => {
    const { page, errors } = await onClassBoard(browser, app, t);
    await pick(page, 'Đường thẳng');
    await mouseDrag(page, [0.2, 0.3], [0.5, 0.3]);
    await until(anShapes, (got) => got.length === 1);
    await page.getByRole('toolbar', { name: 'Công cụ bảng' }).getByRole('button', { name: /^Chọn/, pressed: true }).waitFor({ timeout: 5_000 });
    await mouseDrag(page, [0.5, 0.3], [0.6, 0.45]);
    const log = await until(
      async () => (await app.control(`boards/${BOARD}/log`)).filter((e) => e.uid === 'u-an' && e.op.setProps),
      (l) => l.length === 1,
    );
    // Wire tenths, the end as a step from the start: the start stays, the end follows the pointer.
    const [{ object }] = (await app.control(`boards/${BOARD}`)).pages[0].objects.filter((o) => o.owner === 'u-an');
    assert.equal(log[0].op.setProps.id, object.id);
    const [x0, y0, dx, dy] = object.props.points;
    assert.ok(Math.abs(x0 - 3200) <= 20 && Math.abs(x0 + dx - 9600) <= 20 && Math.abs(y0 + dy - 1.5 * y0) <= 20, `moved end: ${JSON.stringify(object.props)}`);
    assert.deepEqual(errors, []);
  });
});
