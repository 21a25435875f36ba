// The student's own work in the Linux window: into the class, over to the
// work the teacher just assigned (its bar and due clock), and back to the
// teacher’s board, both boards kept drawn. The due clock reads the school’s
// time as this device estimates it, so it may run a second ahead.
//   MORAVINE_CLIENT=<a test build> bash scripts/with-xvfb.sh node --test tests/e2e/app/class-work.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { startClient } from '../lib/shell.mjs';
import { startSchool } from '../lib/school.mjs';
import { control, enterClass, signIn, step } from '../lib/class-entry.mjs';

const SUBJECT = 'sub-toan-3a';
const SESSION = 'ses-toan-12';

const press = (selector) => `const b = document.querySelector(${JSON.stringify(selector)}); if (!b) return false; b.click(); return true;`;
const viewIs = (v) => `return document.querySelector('.sroom')?.dataset.view === ${JSON.stringify(v)}`;

describe('the work in the Linux window', () => {
  it('switches to the assigned work and back to the teacher’s board', async (t) => {
    const school = await startSchool(t, { testMode: true });
    await control(school, 'reset', {});
    const client = await startClient(t, { env: { MORAVINE_MOCK_CAPTURE: '1' } });
    await signIn(client);
    await enterClass(client, school, { subject: SUBJECT, session: SESSION });
    await step(client, `return !!document.querySelector('.sroom [data-pane="board"] .bst-screen[data-sync-status="online"]')`, 'the teacher’s board', 20_000);

    await step(client, press('[role="tab"][data-tab="workspace"]'), 'the work tab');
    await step(client, `return !!document.querySelector('[data-pane="workspace"] .bst-screen[data-sync-status="online"]')`, 'the work board online', 20_000);
    await control(school, `room/${SESSION}/assign`, { accountId: 'u-an', title: 'Bài 7', dueInMin: 10 });
    const clock = await step(client, `return document.querySelector('[data-part="assignment-bar"] [data-part="due-clock"]')?.textContent || null`, 'the due clock', 20_000);
    assert.match(clock, /^Còn (10:0\d|9:\d\d)$/);

    await step(client, press('[role="tab"][data-tab="board"]'), 'the board tab');
    await step(client, viewIs('board'), 'the teacher’s board again');
    await step(client, press('[role="tab"][data-tab="workspace"]'), 'the work tab again');
    await step(client, viewIs('workspace'), 'the work again');
    assert.equal(await client.evaluate(`return document.querySelectorAll('.room-pane canvas').length >= 2`), true, 'both boards drawn');
  });
});
