// Board input in Debian's Chromium: mouse, pen with force and fingers with
// a contact radius, sent through the DevTools protocol as the hardware
// would, reach a real board engine (over a scripted socket) the way the
// rules say. The touch layer is 600 × 400 px over 1200 × 800 board units.
//   node --test tests/browser/board-input.test.mjs
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { closeLab, openLab, rectOf } from './lib/lab.mjs';

const LAYER = '#board-input-layer';

async function openBoard(t) {
  const page = await openLab(t, 'board-input');
  await page.waitForSelector(`${LAYER}[data-ready="true"]`, { timeout: 10_000 });
  const cdp = await page.context().newCDPSession(page);
  const box = await rectOf(page, LAYER);
  const lab = (fn, arg) => page.evaluate(fn, arg);
  const calls = async (name) => (await lab(() => window.boardInputLab.calls)).filter((c) => !name || c[0] === name);
  return { page, cdp, box, lab, calls };
}

// A drag of `steps` moves from (x0, y0) to (x1, y1), in layer coordinates.
async function mouseDrag(b, { x0, y0, x1, y1, steps = 10, pointerType = 'mouse', force, hoverFirst = 0 }) {
  const at = (x, y) => ({ x: b.box.left + x, y: b.box.top + y });
  const extra = pointerType === 'pen' ? { pointerType, force } : {};
  for (let i = 0; i < hoverFirst; i++) await b.cdp.send('Input.dispatchMouseEvent', { type: 'mouseMoved', ...at(x0 - hoverFirst + i, y0), ...extra });
  await b.cdp.send('Input.dispatchMouseEvent', { type: 'mousePressed', button: 'left', buttons: 1, clickCount: 1, ...at(x0, y0), ...extra });
  for (let i = 1; i <= steps; i++) {
    const x = x0 + ((x1 - x0) * i) / steps;
    const y = y0 + ((y1 - y0) * i) / steps;
    await b.cdp.send('Input.dispatchMouseEvent', { type: 'mouseMoved', button: 'left', buttons: 1, ...at(x, y), ...extra });
  }
  await b.cdp.send('Input.dispatchMouseEvent', { type: 'mouseReleased', button: 'left', buttons: 0, clickCount: 1, ...at(x1, y1), ...extra });
}

const touchPoint = (b, id, x, y, radius) => ({ id, x: b.box.left + x, y: b.box.top + y, radiusX: radius, radiusY: radius, force: 1 });

async function touch(b, type, points) {
  await b.cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
}

async function fingerDrag(b, { x0, y0, x1, radius = 10, steps = 8 }) {
  await touch(b, 'touchStart', [touchPoint(b, 1, x0, y0, radius)]);
  for (let i = 1; i <= steps; i++) await touch(b, 'touchMove', [touchPoint(b, 1, x0 + ((x1 - x0) * i) / steps, y0, radius)]);
  await touch(b, 'touchEnd', []);
}

const committed = (b) => b.lab(() => window.boardInputLab.committed());

describe('board input in Chromium', { concurrency: 3 }, () => {
  after(closeLab);

  it('a mouse stroke reaches the engine on the whole-pixel grid and is committed', async (t) => {
    const b = await openBoard(t);
    await mouseDrag(b, { x0: 100, y0: 100, x1: 300, y1: 150, hoverFirst: 10 });
    const [begin] = await b.calls('beginStroke');
    assert.ok(begin, 'a stroke began');
    const [, x, y, scale, isTouch, info] = begin;
    assert.deepEqual([Math.round(x), Math.round(y), scale, isTouch], [200, 200, 1, false]);
    assert.equal(info.grid, 1, 'the mouse reports whole CSS pixels');
    const now = await b.lab(() => performance.now());
    assert.ok(info.t > 0 && info.t <= now, `the event time is on the page clock: ${info.t} vs ${now}`);
    const batches = await b.calls('moveStrokeBatch');
    assert.ok(batches.length >= 1, 'moves reached the engine as batches');
    const samples = batches.flatMap((c) => c[1]);
    assert.equal(samples.length % 3, 0, 'x, y, t per sample');
    assert.deepEqual(samples.slice(-3, -1).map(Math.round), [600, 300], 'the last sample is the end point in board units');
    assert.deepEqual((await b.calls('endStroke')).length, 1);
    const objs = await committed(b);
    assert.equal(objs.length, 1, 'one AddObject');
    assert.ok(objs[0].points >= 2);
    assert.ok((await b.lab(() => window.boardInputLab.frames())) >= 1, 'others saw it live');
    assert.deepEqual(b.page.problems, []);
  });

  it('every sample of a mouse drag reaches the engine once and in order, from raw updates when Chromium sends them', async (t) => {
    const b = await openBoard(t);
    // Sent without waiting for each other, so that moves queue up and are coalesced.
    const at = (x) => ({ x: b.box.left + x, y: b.box.top + 100 });
    await b.cdp.send('Input.dispatchMouseEvent', { type: 'mouseMoved', ...at(40) });
    await b.cdp.send('Input.dispatchMouseEvent', { type: 'mousePressed', button: 'left', buttons: 1, clickCount: 1, ...at(50) });
    const moves = [];
    for (let i = 1; i <= 40; i++) moves.push(b.cdp.send('Input.dispatchMouseEvent', { type: 'mouseMoved', button: 'left', buttons: 1, ...at(50 + 5 * i) }));
    await Promise.all(moves);
    await b.cdp.send('Input.dispatchMouseEvent', { type: 'mouseReleased', button: 'left', buttons: 0, clickCount: 1, ...at(250) });
    await b.page.waitForFunction(() => window.boardInputLab.calls.some((c) => c[0] === 'endStroke'));
    const batches = await b.calls('moveStrokeBatch');
    const xs = batches.flatMap((c) => c[1].filter((_, i) => i % 3 === 0).map((x) => Math.round(x / 2)));
    assert.deepEqual(xs, Array.from({ length: 40 }, (_, i) => 55 + 5 * i), 'each sample once, in order');
    assert.ok(batches.some((c) => c[3] === 'pointerrawupdate'), `samples came with raw updates: ${batches.map((c) => c[3])}`);
  });

  it('a pen with force varies the stroke width; force 0.5 is no pressure', async (t) => {
    const b = await openBoard(t);
    await b.lab(() => window.boardInputLab.setSize('medium'));
    for (const [i, force] of [0.1, 0.5, 1].entries()) {
      await mouseDrag(b, { x0: 50, y0: 50 + 60 * i, x1: 250, y1: 50 + 60 * i, pointerType: 'pen', force });
    }
    const scales = (await b.calls('beginStroke')).map((c) => c[3]);
    assert.deepEqual(scales.map((s) => Math.round(s * 100) / 100), [0.76, 1, 1.3]);
    assert.ok((await b.calls('beginStroke')).every((c) => c[5].grid === 0), 'no grid for a pen');
    assert.deepEqual((await committed(b)).map((o) => o.size), [3, 4, 5], 'medium (4) at 76 %, 100 %, 130 %');
  });

  it('a finger draws; a palm-wide contact does not', async (t) => {
    const b = await openBoard(t);
    await fingerDrag(b, { x0: 100, y0: 100, x1: 300, radius: 40 });
    assert.deepEqual(await b.calls('beginStroke'), [], 'a contact 80 px wide is a palm');
    await fingerDrag(b, { x0: 100, y0: 200, x1: 300, radius: 10 });
    const begins = await b.calls('beginStroke');
    assert.equal(begins.length, 1);
    assert.equal(begins[0][4], true, 'a finger stroke');
    assert.equal(begins[0][5].grid, 0);
    // The engine holds a finger stroke back for the pinch window, then commits it.
    await b.page.waitForFunction(() => window.boardInputLab.committed().length === 1, null, { timeout: 5000 });
  });

  it('a second finger at once turns the finger stroke into a pinch that nobody saw', async (t) => {
    const b = await openBoard(t);
    // Sent together: the second finger must land within the pinch window,
    // which a round trip per event can outlast on a busy machine.
    await Promise.all([
      touch(b, 'touchStart', [touchPoint(b, 1, 200, 200, 10)]),
      touch(b, 'touchMove', [touchPoint(b, 1, 210, 200, 10)]),
      touch(b, 'touchStart', [touchPoint(b, 1, 210, 200, 10), touchPoint(b, 2, 400, 200, 10)]),
    ]);
    await touch(b, 'touchMove', [touchPoint(b, 1, 180, 200, 10), touchPoint(b, 2, 450, 200, 10)]);
    await touch(b, 'touchEnd', []);
    const names = (await b.calls()).map((c) => c[0]).filter((n) => n !== 'moveStrokeBatch');
    assert.deepEqual(names.slice(0, 2), ['beginStroke', 'abortStroke'], `${names}`);
    assert.ok(names.includes('pinch'), `the two fingers zoom: ${names}`);
    assert.equal(names.at(-1), 'viewGestureEnd');
    assert.ok(!names.includes('endStroke'), 'the stroke was dropped, not committed');
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await b.lab(() => window.boardInputLab.frames()), 0, 'no live frame was sent');
    assert.deepEqual(await committed(b), []);
  });

  it('Ctrl+wheel zooms the board around the pointer and never the page; the plain wheel at fit scrolls the page', async (t) => {
    const b = await openBoard(t);
    const at = { x: b.box.left + 150, y: b.box.top + 100 };
    await b.cdp.send('Input.dispatchMouseEvent', { type: 'mouseWheel', ...at, deltaX: 0, deltaY: 100, modifiers: 2 });
    await b.page.waitForFunction(() => window.boardInputLab.calls.some((c) => c[0] === 'zoomAt'));
    const [[, u, v, factor]] = await b.calls('zoomAt');
    assert.ok(Math.abs(u - 0.25) < 0.01 && Math.abs(v - 0.25) < 0.01, `at the pointer: ${u}, ${v}`);
    assert.ok(Math.abs(factor - Math.exp(-0.25)) < 0.01, `factor ${factor}`);
    const page = await b.lab(() => ({ zoom: window.visualViewport.scale, dpr: window.devicePixelRatio }));
    assert.deepEqual(page, { zoom: 1, dpr: 1 }, 'the page itself did not zoom');

    await b.page.setViewportSize({ width: 800, height: 400 });
    await b.cdp.send('Input.dispatchMouseEvent', { type: 'mouseWheel', ...at, deltaX: 0, deltaY: 100 });
    await b.page.waitForFunction(() => window.scrollY > 0, null, { timeout: 5000 });
    assert.deepEqual(await b.calls('panBy'), [], 'the page scrolled, the board did not pan');
    const box = await rectOf(b.page, LAYER);
    Object.assign(at, { x: box.left + 150, y: box.top + 100 });
    await b.lab(() => window.boardInputLab.setZoom(2));
    await b.cdp.send('Input.dispatchMouseEvent', { type: 'mouseWheel', ...at, deltaX: 0, deltaY: 100 });
    await b.page.waitForFunction(() => window.boardInputLab.calls.some((c) => c[0] === 'panBy'));
    const [[, du, dv]] = await b.calls('panBy');
    assert.equal(du, 0);
    assert.ok(Math.abs(dv + 0.25) < 0.01, `pans a quarter of the frame: ${dv}`);
  });
});
