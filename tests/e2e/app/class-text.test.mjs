// A text box on the class board in the Linux window, typed with real X key
// presses: a press with the text tool opens the box, the keys land in it,
// Enter breaks the line, the Vietnamese keyboard layout's keys (a letter
// with its circumflex, then the dot below as a combining mark) type
// "Việt", Ctrl+B bolds the selection, and Escape commits one text object
// that the school stores.
//   flock /tmp/window-e2e.lock bash scripts/with-xvfb.sh node --test tests/e2e/app/class-text.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { waitFor, windowId, xdotool } from '../lib/shell.mjs';
import { control, step } from '../lib/class-entry.mjs';
import { BOARD, onWritableBoard } from '../lib/class-board.mjs';

const anTexts = async (school) =>
  (await control(school, `boards/${BOARD}`)).pages[0].objects.filter((o) => o.owner === 'u-an' && String(o.object.type).endsWith('TEXT')).map((o) => o.object.props);

const boxText = `return document.querySelector('.tbox__in')?.textContent?.normalize('NFC') ?? null`;
const layout = (name) => promisify(execFile)('setxkbmap', [name]);

describe('a text box in the Linux window', () => {
  it('takes real key presses, Vietnamese included, and commits on Escape', async (t) => {
    const { school, client } = await onWritableBoard(t);
    const xid = await windowId(client, '.+');

    const textTool = `[...document.querySelectorAll('main[data-placeholder] [role="toolbar"] button')].find((b) => (b.getAttribute('aria-label') || b.textContent).trim().startsWith('Chữ'))`;
    await step(client, `const b = ${textTool}; if (!b) return false; b.click(); return true;`, 'the text tool');
    await step(client, `return ${textTool}?.getAttribute('aria-pressed') === 'true'`, 'the text tool taken');

    await client.evaluate(`document.querySelector('main[data-placeholder] .board__touch').scrollIntoView({ block: 'center' }); return true;`);
    const box = await client.evaluate(`const r = document.querySelector('main[data-placeholder] .board__touch').getBoundingClientRect(); return { left: r.left, top: r.top, width: r.width, height: r.height }`);
    await xdotool('mousemove', '--window', xid, String(Math.round(box.left + box.width * 0.25)), String(Math.round(box.top + box.height * 0.3)), 'click', '1');
    await step(client, `return document.activeElement?.classList.contains('tbox__in') === true`, 'the text box open, focused');

    await xdotool('type', '--delay', '40', 'xin chao');
    await step(client, `return ${JSON.stringify('xin chao')} === (${boxText.replace('return ', '')})`, 'the typed letters in the box');
    await xdotool('key', 'Return');
    // Keys of the Vietnamese layout, so no key has to be remapped while typing.
    await layout('vn');
    t.after(() => layout('us'));
    await xdotool('key', '--delay', '40', 'V', 'i', 'ecircumflex', '0x1000323', 't', 'space', 'N', 'a', 'm');
    await step(client, `return (${boxText.replace('return ', '')}) === 'xin chao\\nViệt Nam'`, 'Vietnamese letters after the line break');
    // Shift+Home selects the second line; Ctrl+B bolds it.
    await xdotool('key', 'shift+Home');
    await xdotool('key', 'ctrl+b');
    await step(client, `return !!document.querySelector('.tbox__in .trun--b')`, 'the selection bold');
    await xdotool('key', 'Escape');

    const [props] = await waitFor(async () => {
      const l = await anTexts(school);
      return l.length === 1 ? l : null;
    }, { what: 'the text committed by the school', timeout: 15_000 });
    assert.equal(props.text.normalize('NFC'), 'xin chao\nViệt Nam');
    const runs = props.runs?.items ?? [];
    assert.deepEqual(runs.map((r) => [r.text.normalize('NFC'), !!r.bold]), [['xin chao\n', false], ['Việt Nam', true]]);
    await step(client, `return !document.querySelector('.tbox')`, 'the box closed');
  });
});
