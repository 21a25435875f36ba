// The select tool on the class board in Debian's Chromium against the test
// school server: An draws a rectangle, moves it with the mouse, scales it
// by a corner and turns it by the handle above, nudges it with the arrow
// keys, copies and pastes it through the system clipboard, duplicates it
// from the selection bar and deletes it; each step reaches the school as
// its op, and undo takes each back.
//   node --test tests/browser/board-select.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { admittedToBoard, intoLobby, signedIn, studentSuite, until } from './lib/student.mjs';

const BOARD = 'brd-lop-toan-12';

let app;
let browser;
studentSuite((s) => ({ app, browser } = s));

const anObjects = async () => (await app.control(`boards/${BOARD}`)).pages[0].objects.filter((o) => o.owner === 'u-an').map(({ object }) => object);
const anOps = async (kind) => (await app.control(`boards/${BOARD}/log`)).filter((e) => e.uid === 'u-an' && e.op[kind]);

/** Board units (1600 × 900) to page px of the board's touch layer. */
async function toPx(page) {
  const r = await page.locator('main[data-placeholder] .board__touch').boundingBox();
  return (x, y) => [r.x + (x / 1600) * r.width, r.y + (y / 900) * r.height];
}

async function mouseDrag(page, from, to) {
  await page.mouse.move(...from);
  await page.mouse.down();
  for (let i = 1; i <= 8; i++) await page.mouse.move(from[0] + ((to[0] - from[0]) * i) / 8, from[1] + ((to[1] - from[1]) * i) / 8);
  await page.mouse.up();
}

// Wire values: tenths of a unit; a box is x, y, w, h.
const boxOf = (o) => o.props.box;
const near = (a, b, tol = 20) => Math.abs(a - b) <= tol;

describe('the select tool in Chromium', () => {
  it('moves, scales, turns, nudges, copies, pastes, duplicates and deletes, each undone', async (t) => {
    const { page, errors } = await signedIn(browser, app, t);
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
    await intoLobby(page, app);
    await admittedToBoard(page, app);
    const px = await toPx(page);
    const tools = page.getByRole('toolbar', { name: 'Công cụ bảng' });
    await tools.getByRole('button', { name: /^Hình/ }).first().click();
    await page.getByRole('dialog', { name: 'Hình' }).getByRole('button', { name: 'Hình chữ nhật', exact: true }).click();
    await mouseDrag(page, px(300, 200), px(500, 350));
    const [rect] = await until(anObjects, (l) => l.length === 1);
    await tools.getByRole('button', { name: /^Chọn/, pressed: true }).waitFor({ timeout: 5_000 });
    const b0 = boxOf(rect);
    assert.ok(near(b0.x, 3000) && near(b0.w, 2000), JSON.stringify(b0));
    const box = async () => boxOf((await anObjects()).find((o) => o.id === rect.id));
    const setProps = async (n) => until(() => anOps('setProps'), (l) => l.length === n);
    // Undo leaves nothing selected: a tap selects the rectangle again.
    const reselect = async () => {
      const b = await box();
      await page.mouse.click(...px((b.x + b.w / 2) / 10, (b.y + b.h / 2) / 10));
    };

    // Move: one SetProps with the box 100 units to the right.
    await mouseDrag(page, px(400, 275), px(500, 275));
    await setProps(1);
    assert.ok(near((await box()).x, 4000), JSON.stringify(await box()));
    await page.keyboard.press('Control+z');
    await setProps(2);
    assert.ok(near((await box()).x, 3000));
    await reselect();

    // Scale by the bottom-right corner: the box grows, still one SetProps.
    await mouseDrag(page, px(500, 350), px(600, 400));
    await setProps(3);
    const scaled = await box();
    assert.ok(scaled.w > 2100 && scaled.h > 1550, JSON.stringify(scaled));
    await page.keyboard.press('Control+z');
    await setProps(4);
    assert.ok(near((await box()).w, 2000));
    await reselect();

    // Turn by the handle above the top edge (28 px above it): the rotation changes.
    const [tx, ty] = px(400, 200);
    // The handles come with the board core, which loads after the class opens: the cursor tells
    // when (and that the selection bar above the frame leaves the handle free).
    const grabbing = () => page.evaluate(() => [...document.querySelectorAll('.board__touch')].some((e) => getComputedStyle(e).cursor === 'grab'));
    // The cursor is worked out on a move: the pointer goes to and fro until it tells.
    let wiggle = 0;
    await until(async () => {
      await page.mouse.move(tx + (wiggle++ % 2), ty - 28);
      return grabbing();
    }, (ok) => ok);
    await page.mouse.down();
    for (let i = 1; i <= 8; i++) await page.mouse.move(tx + (120 * i) / 8, ty - 28 + (68 * i) / 8);
    await page.mouse.up();
    await setProps(5);
    const turned = (await anObjects()).find((o) => o.id === rect.id).props.rotation ?? 0;
    assert.notEqual(turned, 0);
    await page.keyboard.press('Control+z');
    await setProps(6);
    assert.equal((await anObjects()).find((o) => o.id === rect.id).props.rotation ?? 0, 0);
    await reselect();

    // Five arrow presses: one SetProps 5 units to the right; undo takes the 5 back.
    for (let i = 0; i < 5; i++) await page.keyboard.press('ArrowRight');
    await setProps(7);
    assert.ok(near((await box()).x, 3050, 1), JSON.stringify(await box()));
    await page.keyboard.press('Control+z');
    await setProps(8);
    assert.ok(near((await box()).x, 3000, 1));
    await reselect();

    // Copy and paste through the system clipboard: a copy 16 units further.
    await page.keyboard.press('Control+c');
    assert.match(await page.evaluate(() => navigator.clipboard.readText()), /^moravine-board:/);
    await page.keyboard.press('Control+v');
    const two = await until(anObjects, (l) => l.length === 2);
    const copy = two.find((o) => o.id !== rect.id);
    assert.ok(near(boxOf(copy).x, 3160, 1) && near(boxOf(copy).y, b0.y + 160, 1), JSON.stringify(boxOf(copy)));

    // Duplicate from the selection bar, then delete it with the key; undo brings it back.
    await page.getByRole('button', { name: 'Nhân đôi' }).click();
    await until(anObjects, (l) => l.length === 3);
    await page.keyboard.press('Delete');
    await until(anObjects, (l) => l.length === 2);
    await page.keyboard.press('Control+z');
    await until(anObjects, (l) => l.length === 3);
    assert.deepEqual(errors, []);
  });
});
