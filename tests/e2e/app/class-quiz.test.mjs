// A quiz in class in the Linux window: the teacher starts it, the question
// opens over the room, a choice reaches the school, and when the teacher
// ends it the overlay closes and the toast offers the result.
//   MORAVINE_CLIENT=<a test build> bash scripts/with-xvfb.sh node --test tests/e2e/app/class-quiz.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { startClient, waitFor } from '../lib/shell.mjs';
import { startSchool } from '../lib/school.mjs';
import { control, enterClass, signIn, step } from '../lib/class-entry.mjs';

const SUBJECT = 'sub-toan-3a';
const SESSION = 'ses-toan-12';

const press = (selector) => `const b = document.querySelector(${JSON.stringify(selector)}); if (!b) return false; b.click(); return true;`;

describe('a quiz in class in the Linux window', () => {
  it('opens over the room, saves a choice at the school, and offers the result once ended', async (t) => {
    const school = await startSchool(t, { testMode: true });
    await control(school, 'reset', {});
    const client = await startClient(t, { env: { MORAVINE_MOCK_CAPTURE: '1' } });
    await signIn(client);
    await enterClass(client, school, { subject: SUBJECT, session: SESSION });
    await step(client, `return !!document.querySelector('.sroom [data-part="class-board"] .bst-screen[data-sync-status="online"]')`, 'the class board online', 20_000);

    const quiz = (body) => control(school, `room/${SESSION}/quiz-run`, body);
    await quiz({ action: 'start', limitS: 600 });
    await step(client, `return document.querySelector('[data-part="quiz-layer"] .qz-title')?.textContent === 'Câu 1/4'`, 'the first question over the room', 20_000);
    await step(client, press('.qz-choice'), 'a choice');
    await waitFor(async () => ((await quiz({ action: 'state' })).answered['u-an'] ?? 0) === 1 || null, { what: 'the choice at the school', timeout: 15_000 });

    await quiz({ action: 'end' });
    await step(client, `return !document.querySelector('[data-part="quiz-layer"]') && [...document.querySelectorAll('button')].some((b) => b.textContent.trim() === 'Xem kết quả')`, 'the overlay closed and the result offered', 20_000);
    assert.equal(await client.evaluate(`return document.querySelector('.sroom')?.dataset.quizUp ?? null`), null);
  });
});
