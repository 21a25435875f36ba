// Signing in and out in the client's real window, against the test school
// server's demo school.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { startClient, waitFor } from '../lib/shell.mjs';
import { startSchool } from '../lib/school.mjs';

// React keeps its own idea of an input's value: set it through the native
// setter, then tell React with an input event.
const fill = (label, value) => `
  const l = [...document.querySelectorAll('label')].find((x) => x.textContent.trim().startsWith(${JSON.stringify(label)}));
  const input = l && (l.control || document.getElementById(l.htmlFor));
  if (!input) return false;
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, ${JSON.stringify(value)});
  input.dispatchEvent(new Event('input', { bubbles: true }));
  return true;`;
const click = (name) => `
  const b = [...document.querySelectorAll('button')].find((x) => x.textContent.trim() === ${JSON.stringify(name)} && !x.disabled);
  if (!b) return false;
  b.click();
  return true;`;
const at = (path) => `return location.pathname === ${JSON.stringify(path)} && !document.getElementById('boot-cover')`;
const shows = (text) => `return document.getElementById('app').innerText.includes(${JSON.stringify(text)})`;

async function step(client, script, what) {
  await waitFor(() => client.evaluate(script), { what, timeout: 15_000 });
}

const hasField = (label) =>
  `return [...document.querySelectorAll('label')].some((x) => x.textContent.trim().startsWith(${JSON.stringify(label)}))`;

async function signIn(client) {
  await step(client, at('/dang-nhap'), 'the sign-in screen');
  await step(client, `${hasField('Mã trường').replace('return ', 'return (')}) || (${hasField('Tên đăng nhập').replace('return ', '')})`, 'a step of sign-in');
  // A school this machine remembers opens on the account step.
  if (await client.evaluate(hasField('Mã trường'))) {
    await step(client, fill('Mã trường', 'hoasen'), 'the school code field');
    await step(client, shows('Đúng trường của bạn? Bấm Tiếp.'), 'the school found');
    await step(client, click('Tiếp'), 'the Tiếp button');
  }
  await step(client, fill('Tên đăng nhập', 'an.nguyen'), 'the user name field');
  await step(client, fill('Mật khẩu', 'an123456'), 'the password field');
  await step(client, click('Đăng nhập'), 'the Đăng nhập button');
}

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
