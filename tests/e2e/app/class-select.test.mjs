// Copy, cut and paste with the system clipboard in the Linux window: An
// draws a stroke on the teacher's board, takes the select tool, copies it
// with Ctrl+C and pastes it with Ctrl+V (a copy 16 units further), cuts the
// copy with Ctrl+X and pastes it back; the school commits each.
//   MORAVINE_CLIENT=<a test build> bash scripts/with-xvfb.sh node --test tests/e2e/app/class-select.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { waitFor, xdotool } from '../lib/shell.mjs';
import { control, step } from '../lib/class-entry.mjs';
import { BOARD, boardPointer, onWritableBoard } from '../lib/class-board.mjs';

const key = (combo) => xdotool('key', '--clearmodifiers', combo);

/** An's objects on the school's first page: id and first point (wire tenths). */
const anObjects = async (school) =>
  (await control(school, `boards/${BOARD}`)).pages[0].objects.filter((o) => o.owner === 'u-an').map(({ object: o }) => ({ id: o.id, x: o.props.points?.[0] ?? 0, y: o.props.points?.[1] ?? 0 }));

describe('the select tool in the Linux window', () => {
  it('copies, cuts and pastes through the system clipboard', async (t) => {
    const { school, client } = await onWritableBoard(t);
    const { at, over } = await boardPointer(client);

    // A stroke, then the select tool and a click on the stroke.
    await over(0.3, 0.4);
    await xdotool('mousedown', '1');
    for (let i = 1; i <= 12; i++) await xdotool(...at(0.3 + i * 0.02, 0.4));
    await xdotool('mouseup', '1');
    const [stroke] = await waitFor(async () => ((await anObjects(school)).length === 1 ? anObjects(school) : null), { what: 'the stroke committed', timeout: 15_000 });
    const select = `[...document.querySelectorAll('main[data-placeholder] button')].find((b) => (b.getAttribute('aria-label') || b.textContent).trim().startsWith('Chọn'))`;
    await step(client, `const b = ${select}; if (!b) return false; b.click(); return true;`, 'the select tool');
    await over(0.42, 0.4);
    await xdotool('click', '1');
    await step(client, `return !!document.querySelector('.bselbar')`, 'the stroke selected');

    // Ctrl+C puts the marker on the system clipboard; Ctrl+V finds the clip by it.
    await client.evaluate(`window.clips = []; for (const k of ['copy', 'cut', 'paste']) document.addEventListener(k, (e) => window.clips.push(k + ':' + (e.clipboardData?.getData('text/plain') ?? '')), true); return true;`);
    await key('ctrl+c');
    await step(client, `return window.clips.length === 1`, 'the copy event');
    await key('ctrl+v');
    const two = await waitFor(async () => {
      const l = await anObjects(school);
      return l.length === 2 ? l : null;
    }, { what: 'the pasted copy committed', timeout: 15_000 }).catch(async (e) => {
      throw new Error(`${e.message}; clipboard events: ${JSON.stringify(await client.evaluate('return window.clips'))}`);
    });
    // The paste read the marker back from the system clipboard.
    assert.match((await client.evaluate('return window.clips'))[1], /^paste:moravine-board:/);
    const copy = two.find((o) => o.id !== stroke.id);
    assert.ok(Math.abs(copy.x - stroke.x - 160) <= 1 && Math.abs(copy.y - stroke.y - 160) <= 1, JSON.stringify({ stroke, copy }));

    // Ctrl+X takes the copy (selected now) away and Ctrl+V brings it back further on.
    await key('ctrl+x');
    await waitFor(async () => ((await anObjects(school)).length === 1 ? true : null), { what: 'the cut committed', timeout: 15_000 });
    await key('ctrl+v');
    await waitFor(async () => ((await anObjects(school)).length === 2 ? true : null), { what: 'the cut pasted back', timeout: 15_000 });
  });
});
