// The student's own shortcuts in the Linux window: real X key presses reach
// the room page. In a grade-8 class Ctrl+Shift+M and Ctrl+Shift+O flip the
// mic and the camera; Ctrl+K opens the palette, where "?" is only typed;
// "?" opens the shortcut sheet; Ctrl+Shift+H raises the hand at the school.
//   flock /tmp/window-e2e.lock bash scripts/with-xvfb.sh node --test tests/e2e/app/class-keys.test.mjs
import { describe, it } from 'node:test';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { focusPage, startClient, windowId, xdotool } from '../lib/shell.mjs';
import { startSchool } from '../lib/school.mjs';
import { control, enterClass, signIn, step } from '../lib/class-entry.mjs';

const SUBJECT = 'sub-toan-3a';
const SESSION = 'ses-toan-12';
const REPO = join(fileURLToPath(import.meta.url), '../../../..');

const seed = JSON.parse(readFileSync(join(REPO, 'test-server/fixtures/demo-school.json'), 'utf8'));
for (const s of seed.subjects) if (s.id === SUBJECT) s.grade = 8;

const stateOf = (kind) => `return document.querySelector('.sroom [data-part="dock-${kind}"]')?.dataset.state ?? null`;
const key = (combo) => xdotool('key', '--clearmodifiers', combo);

describe('own shortcuts in the Linux window', () => {
  it('real key presses reach the room: mic, camera, palette, sheet and hand', async (t) => {
    const school = await startSchool(t, { testMode: true });
    await control(school, 'reset', { seed });
    await control(school, `room/${SESSION}/class-board`, { open: false });
    const client = await startClient(t, { env: { MORAVINE_MOCK_CAPTURE: '1' } });
    await signIn(client);
    await enterClass(client, school, { subject: SUBJECT, session: SESSION });
    await step(client, `return document.querySelector('.sroom')?.dataset.ageBand === 'TEEN' && !!document.querySelector('.sroom [data-part="student-dock"]')`, 'the dock of a grade-8 class', 20_000);
    await focusPage(client, await windowId(client, '.+'));

    const mic = await step(client, stateOf('mic'), 'the mic button');
    await key('ctrl+shift+m');
    await step(client, `const s = document.querySelector('.sroom [data-part="dock-mic"]')?.dataset.state; return s && s !== ${JSON.stringify(mic)}`, 'the mic flipped by Ctrl+Shift+M');

    const cam = await step(client, stateOf('cam'), 'the camera button');
    await key('ctrl+shift+o');
    await step(client, `const s = document.querySelector('.sroom [data-part="dock-cam"]')?.dataset.state; return s && s !== ${JSON.stringify(cam)}`, 'the camera flipped by Ctrl+Shift+O');

    // The palette keeps every key typed into it: "?" is text there, Escape closes it.
    await key('ctrl+k');
    await step(client, `return document.activeElement?.getAttribute('role') === 'combobox'`, 'the palette on Ctrl+K, its field focused');
    await key('shift+question');
    await step(client, `return document.activeElement?.value === '?' && !document.querySelector('[data-component="Comp_KeysSheet"]')`, '"?" typed into the palette, no sheet');
    await key('Escape');
    await key('Escape');
    await step(client, `return !document.querySelector('[data-component="Comp_CommandPalette"]')`, 'the palette closed on Escape');

    await key('shift+question');
    await step(client, `return document.querySelector('[data-component="Comp_KeysSheet"] h2')?.textContent ?? null`, 'the shortcut sheet on "?"');
    await key('Escape');
    await step(client, `return !document.querySelector('[data-component="Comp_KeysSheet"]')`, 'the sheet closed on Escape');

    await key('ctrl+shift+h');
    await key('ctrl+k');
    await step(client, `return [...document.querySelectorAll('[data-component="Comp_CommandPalette"] [role="option"]')].some((o) => o.textContent.includes('Hạ tay'))`, 'the hand up at the school: the palette offers to lower it', 20_000);
  });
});
