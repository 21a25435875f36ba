// Desktops whose keyring cannot give the client its secrets, in the real
// window: the student is told about the keyring, never about the network or
// a header; no sign-in leaves without the machine's key, the key is never
// replaced by a new one, and no secret lands anywhere in the clear.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { startClient } from '../lib/shell.mjs';
import { startSchool } from '../lib/school.mjs';
import { bareSessionBus, clientSecret, fakeSecretService } from '../lib/keyring.mjs';
import { click, control, step, submitSignIn } from '../lib/class-entry.mjs';

const shows = (text) => `return document.getElementById('app').innerText.includes(${JSON.stringify(text)})`;
const WAITING = 'Đang chờ mở khoá chuỗi khoá của máy…';
const REFUSED = 'Chuỗi khoá của máy chưa được mở khoá';
const ABSENT = 'Máy này chưa có chuỗi khoá để giữ đăng nhập';
const DEVICE_KEY = 'e2e-device-key-0123456789abcdef';

const pageText = (client) => client.evaluate(`return document.getElementById('app').innerText`);

// The alert of a keyring failure: its title, a Thử lại, and no word of the network or of headers.
async function assertKeyringAlert(client, title) {
  await step(client, `return document.querySelector('[role="alert"]')?.innerText.includes(${JSON.stringify(title)}) ?? false`, `the alert "${title}"`);
  const text = await pageText(client);
  assert.doesNotMatch(text, /mạng|máy chủ|X-Moravine|header/i);
  assert.ok(await client.evaluate(`return [...document.querySelectorAll('button')].some((b) => b.textContent.trim() === 'Thử lại' && !b.disabled)`), 'a Thử lại button');
}

const logins = async (school) => (await control(school, 'graphql/log')).filter((e) => e.operationName === 'ClassroomLogin');

// A file the running client deletes meanwhile (a database's journal) holds nothing any more.
function gone(e) {
  if (e?.code === 'ENOENT') return true;
  throw e;
}

// Every file under the client's home, as bytes.
function filesUnder(dir) {
  let entries;
  try {
    entries = readdirSync(dir, { withFileTypes: true });
  } catch (e) {
    if (gone(e)) return [];
  }
  return entries.flatMap((d) => {
    const p = join(d.parentPath ?? dir, d.name);
    if (d.isDirectory()) return filesUnder(p);
    try {
      return d.isFile() && statSync(p).size > 0 ? [p] : [];
    } catch (e) {
      if (gone(e)) return [];
    }
  });
}

// No secret in any file of the client's (WebKit keeps local storage as UTF-16) nor in the page's storages.
async function assertNowhereInTheClear(client, secrets) {
  for (const file of filesUnder(client.home)) {
    let bytes;
    try {
      bytes = readFileSync(file);
    } catch (e) {
      if (gone(e)) continue;
    }
    for (const s of secrets) {
      assert.ok(!bytes.includes(Buffer.from(s, 'utf8')) && !bytes.includes(Buffer.from(s, 'utf16le')), `${file} holds a secret in the clear`);
    }
  }
  const stored = await client.evaluate(`return [localStorage, sessionStorage].flatMap((s) => Object.keys(s).map((k) => k + '=' + s.getItem(k))).join('\\n')`);
  for (const s of secrets) assert.ok(!stored.includes(s), 'the page keeps a secret in its storage');
}

describe('a desktop without a Secret Service', () => {
  it('reaches sign-in and says so on Đăng nhập, with Thử lại, sending nothing', async (t) => {
    const school = await startSchool(t, { testMode: true });
    await control(school, 'reset', {});
    const bus = await bareSessionBus(t);
    const client = await startClient(t, { env: bus, keyring: false });
    await submitSignIn(client);
    await assertKeyringAlert(client, ABSENT);
    await step(client, click('Thử lại'), 'the Thử lại button');
    await assertKeyringAlert(client, ABSENT);
    assert.deepEqual(await logins(school), []);
    assert.equal(await client.evaluate(`return Object.keys(localStorage).filter((k) => k.startsWith('secret:')).length`), 0);
  });
});

describe('a keyring whose unlock prompt is dismissed', () => {
  it('waits on the prompt, refuses the sign-in without the key, and signs in with the same key once unlocked', async (t) => {
    const school = await startSchool(t, { testMode: true });
    await control(school, 'reset', {});
    // A sign-in of an earlier day and the machine's key, both locked.
    const keyring = await fakeSecretService(t, { items: [clientSecret('session-token', 'an-earlier-token'), clientSecret('device-key', DEVICE_KEY)] });
    const client = await startClient(t, { env: keyring.env, keyring: false });

    // The start asks the keyring and waits on its prompt, saying so.
    await keyring.promptOpen(1);
    await step(client, shows(WAITING), 'the waiting text while the prompt is up');
    await keyring.dismiss();
    await step(client, `return location.pathname === '/dang-nhap' && !document.getElementById('boot-cover')`, 'the sign-in screen');
    // One dismissal answers every read the start made: the prompt is not raised again.
    assert.equal(keyring.prompts().length, 1);

    await submitSignIn(client);
    await keyring.promptOpen(2);
    await step(client, shows(WAITING), 'the waiting text on sign-in');
    await keyring.dismiss();
    await assertKeyringAlert(client, REFUSED);
    assert.deepEqual(await logins(school), [], 'a sign-in was sent without the machine’s key');

    await step(client, click('Thử lại'), 'the Thử lại button');
    await keyring.promptOpen(3);
    await keyring.accept();
    await step(client, `return location.pathname === '/' && !document.getElementById('boot-cover')`, 'the home screen');
    const sent = await logins(school);
    assert.deepEqual(sent.map((e) => e.headers['x-moravine-device']), [DEVICE_KEY]);

    const items = await keyring.items();
    const of = (account) => items.filter((i) => i.attributes.account === account).map((i) => i.secret);
    assert.deepEqual(of('device-key'), [DEVICE_KEY], 'the machine’s key was replaced');
    const [token] = of('session-token');
    assert.ok(token, 'the sign-in kept its token in the keyring');
    await assertNowhereInTheClear(client, [token, DEVICE_KEY]);
  });
});
