// The room screen in the Linux window: into the class, the teacher's board
// shown and hidden by the school (the room turns between the board and the
// stage, the board kept drawn under the stage), and out through the leave
// dialog to the home screen.
//   MORAVINE_CLIENT=<a test build> bash scripts/with-xvfb.sh node --test tests/e2e/app/class-room.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { startClient, waitFor } from '../lib/shell.mjs';
import { startSchool } from '../lib/school.mjs';
import { control, enterClass, signIn, step } from '../lib/class-entry.mjs';

const SUBJECT = 'sub-toan-3a';
const SESSION = 'ses-toan-12';

const screenIs = (name) => `return document.querySelector('.sroom')?.dataset.roomScreen === ${JSON.stringify(name)}`;
const press = (selector) => `const b = document.querySelector(${JSON.stringify(selector)}); if (!b) return false; b.click(); return true;`;

describe('the room screen in the Linux window', () => {
  it('enters, follows the board the school shows and hides, and leaves through the dialog', async (t) => {
    const school = await startSchool(t, { testMode: true });
    await control(school, 'reset', {});
    const client = await startClient(t, { env: { MORAVINE_MOCK_CAPTURE: '1' } });
    await signIn(client);
    await enterClass(client, school, { subject: SUBJECT, session: SESSION });
    await step(client, `return document.querySelector('.sroom [data-pane="board"] .bst-screen') && document.querySelector('.sroom').dataset.roomScreen === 'boards'`, 'the teacher’s board shown', 20_000);

    // The board's canvases are marked: hidden and shown again, the board is the one first drawn.
    const canvases = `[...document.querySelectorAll('.sroom [data-pane="board"] canvas')]`;
    await step(client, `const c = ${canvases}; if (c.length < 2) return false; for (const x of c) x.dataset.kept = '1'; return true;`, 'the board’s canvases');
    const kept = `const c = ${canvases}; return c.length >= 2 && c.every((x) => { const r = x.getBoundingClientRect(); return !!x.dataset.kept && r.width > 0 && r.height > 0; })`;
    await control(school, `room/${SESSION}/board`, { shown: false });
    await step(client, screenIs('stage'), 'the stage once the board is hidden', 20_000);
    assert.equal(await client.evaluate(kept), true, 'hidden, the board keeps its canvases and their size');
    await control(school, `room/${SESSION}/board`, { shown: true });
    await step(client, screenIs('boards'), 'the board again once shown', 20_000);
    assert.equal(await client.evaluate(kept), true, 'shown again, the same canvases');

    await step(client, press('.room-boards [data-part="leave"]'), 'the leave button');
    await step(client, `return document.querySelector('[role="dialog"] h2')?.textContent ?? null`, 'the leave dialog').then((title) => assert.equal(title, 'Rời lớp?'));
    await step(client, press('[role="dialog"] [data-part="confirm-go"]'), 'the dialog’s leave button');
    await step(client, `return location.pathname === '/' && !document.querySelector('.sroom')`, 'home after leaving', 20_000);
    const reports = await waitFor(
      async () => {
        const mine = (await control(school, `room/${SESSION}/reports`)).filter((r) => r.accountId === 'u-an');
        return mine.some((x) => x.kind === 'leave') ? mine : null;
      },
      { what: 'the leave on the school', timeout: 15_000 },
    );
    const views = reports.filter((x) => x.kind === 'classView').map((x) => x.fields.view);
    assert.ok(views.includes('BOARD') && views.includes('STAGE'), `the views the room showed were reported: ${views}`);
  });
});
