// Signing in and out in the client's real window, against the test school
// server's demo school.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { startClient } from '../lib/shell.mjs';
import { startSchool } from '../lib/school.mjs';
import { click, step, submitSignIn as signIn } from '../lib/class-entry.mjs';

const at = (path) => `return location.pathname === ${JSON.stringify(path)} && !document.getElementById('boot-cover')`;
const shows = (text) => `return document.getElementById('app').innerText.includes(${JSON.stringify(text)})`;

describe('signing in in the Linux window', () => {
  it('signs in to the day’s lessons, signs out and back in', async (t) => {
    await startSchool(t);
    const client = await startClient(t);
    await signIn(client);
    await step(client, at('/'), 'the home screen');
    await step(client, shows('Chào An!'), 'the greeting');
    await step(client, shows('Phép nhân trong phạm vi 100'), 'the lesson in progress on the home screen');

    await step(client, click('Đăng xuất'), 'the sign-out button');
    await step(client, at('/dang-nhap'), 'the sign-in screen after signing out');
    assert.equal(await client.evaluate(`return await window.__WEFT_IPC__.invoke('secret_get', { name: 'session-token' }, {})`), null);

    await signIn(client);
    await step(client, at('/'), 'the home screen again');
    await step(client, shows('Phép nhân trong phạm vi 100'), 'the lessons again');
  });
});
