// A formula edited where it stands on the class board in the Linux window,
// with real X pointer and key presses: An's formula is on the board, a
// double click with the select tool opens it in place, the pointer lights
// its first number, a press opens the small field over it, the new number
// is typed and Enter puts it in, and "Xong" sends the formula, which the
// school then stores with the new number.
//   flock /tmp/window-e2e.lock bash scripts/with-xvfb.sh node --test --test-concurrency=1 tests/e2e/app/class-formula-direct.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { waitFor, windowId, xdotool } from '../lib/shell.mjs';
import { control, step } from '../lib/class-entry.mjs';
import { BOARD, boardPointer, onWritableBoard } from '../lib/class-board.mjs';

const FORMULA = 'f-an-window-direct';

/** The LaTeX of An's formula as the school stores it, or null. */
const storedLatex = async (school) => {
  const o = (await control(school, `boards/${BOARD}`)).pages[0].objects.find((x) => x.object.id === FORMULA);
  return o?.object.props.runs?.items?.[0]?.math ?? null;
};

/** The page rectangle of the first element matching `selector`, or null. */
const rectOf = (client, selector) =>
  client.evaluate(`const e = document.querySelector(${JSON.stringify(selector)}); if (!e) return null; const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, width: r.width, height: r.height };`);

describe('direct formula editing in the Linux window', () => {
  it('replaces a number of a formula in place, and the school stores the new formula', async (t) => {
    const { school, client } = await onWritableBoard(t);
    const xid = await windowId(client, '.+');

    // An's formula on the first page at (400, 300), as her client would have committed it.
    const latex = '12+x';
    const pageId = (await control(school, `boards/${BOARD}`)).pages[0].id;
    const run = { text: latex, color: '#1f2a44', fontSize: 80, math: latex };
    await control(school, `boards/${BOARD}/op`, {
      as: 'u-an',
      op: { opId: 'op-an-window-direct', pageId, addObject: { object: { id: FORMULA, type: 'OBJECT_TYPE_TEXT', zKey: 'zz-an', props: { color: run.color, fontSize: 80, points: [4000, 3000], text: latex, runs: { items: [run] } } } } },
    });
    assert.equal(await storedLatex(school), latex);
    await step(client, `return document.fonts.check('20px "Vantor Math"', '∑')`, 'the formula faces', 20_000);

    const select = `[...document.querySelectorAll('main[data-placeholder] button')].find((b) => (b.getAttribute('aria-label') || b.textContent).trim().startsWith('Chọn'))`;
    await step(client, `const b = ${select}; if (!b) return false; b.click(); return true;`, 'the select tool');
    const { over } = await boardPointer(client);

    // A double click on the formula opens it in place; the board may still be
    // painting it when the first one lands, so double-click until the bar is there.
    const bar = `document.querySelector('[role="toolbar"][aria-label="Sửa trực tiếp công thức"]')`;
    await waitFor(
      async () => {
        await over(430 / 1600, 330 / 900);
        await xdotool('click', '--repeat', '2', '--delay', '60', '1');
        return waitFor(() => client.evaluate(`return !!${bar}`), { what: 'the bar', timeout: 2_000 }).then(
          () => true,
          () => false,
        );
      },
      { what: 'the formula open in place', timeout: 30_000 },
    );
    await step(client, `return document.querySelector('.mdirect__line')?.value === ${JSON.stringify(latex)}`, 'the source line');

    // Across the formula's left half until its number lights under the pointer.
    await step(client, `return document.querySelectorAll('.mdirect__tok--pulse').length === 0`, 'the opening glow over');
    const formula = await rectOf(client, '.mdirect__formula');
    const board = await rectOf(client, 'main[data-placeholder] .board__touch');
    const fraction = (px, py) => [(px - board.left) / board.width, (py - board.top) / board.height];
    let lit = null;
    for (let fy = 0.3; fy <= 0.7 && !lit; fy += 0.1) {
      for (let fx = 0.08; fx <= 0.5 && !lit; fx += 0.06) {
        const p = fraction(formula.left + fx * formula.width, formula.top + fy * formula.height);
        await over(...p);
        if (await client.evaluate(`const l = document.querySelectorAll('.mdirect__tok'); return l.length === 1 && l[0].dataset.token === '12'`)) lit = p;
      }
    }
    assert.ok(lit, 'the number lights under the pointer');
    await xdotool('click', '1');
    await step(client, `const f = document.querySelector('input[aria-label="Thay 12"]'); return !!f && document.activeElement === f && f.selectionStart === 0 && f.selectionEnd === 2`, 'the number field open, its number selected');
    await xdotool('type', '--delay', '40', '47');
    await xdotool('key', 'Return');
    await step(client, `return !document.querySelector('input[aria-label="Thay 12"]') && document.querySelector('.mdirect__line')?.value === '47+x'`, 'the new number in the source');
    // Nothing reaches the school before Done.
    assert.equal(await storedLatex(school), latex);

    const done = await rectOf(client, '.mdirect__btn--done');
    await xdotool('mousemove', '--window', xid, String(Math.round(done.left + done.width / 2)), String(Math.round(done.top + done.height / 2)), 'click', '1');
    await step(client, `return !${bar}`, 'the bar closed');
    assert.equal(await waitFor(async () => ((await storedLatex(school)) === '47+x' ? '47+x' : null), { what: 'the new formula stored by the school', timeout: 15_000 }), '47+x');
  });
});
