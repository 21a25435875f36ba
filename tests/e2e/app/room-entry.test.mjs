// Entering a class in the Linux window, up to the class's place: sign in,
// the device check with the preview from WebKit's stand-in camera, the
// lobby, the teacher's admission, the seat.
//   MORAVINE_CLIENT=<a test build> bash scripts/with-xvfb.sh node --test tests/e2e/app/room-entry.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { startClient, waitFor } from '../lib/shell.mjs';
import { startSchool } from '../lib/school.mjs';

const SUBJECT = 'sub-toan-3a';
const SESSION = 'ses-toan-12';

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
const hasField = (label) => `[...document.querySelectorAll('label')].some((x) => x.textContent.trim().startsWith(${JSON.stringify(label)}))`;
const step = (client, script, what, timeout = 15_000) => waitFor(() => client.evaluate(script), { what, timeout });

async function control(school, path, body) {
  const res = await fetch(`${school.url}/__test/${path}`, {
    method: body === undefined ? 'GET' : 'POST',
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  if (!res.ok) throw new Error(`control ${path}: ${res.status} ${text}`);
  return JSON.parse(text);
}

async function signIn(client) {
  await step(client, `return location.pathname === '/dang-nhap' && (${hasField('Mã trường')} || ${hasField('Tên đăng nhập')})`, 'the sign-in screen');
  if (await client.evaluate(`return ${hasField('Mã trường')}`)) {
    await step(client, fill('Mã trường', 'hoasen'), 'the school code field');
    await step(client, `return document.getElementById('app').innerText.includes('Đúng trường của bạn? Bấm Tiếp.')`, 'the school found');
    await step(client, click('Tiếp'), 'the Tiếp button');
  }
  await step(client, fill('Tên đăng nhập', 'an.nguyen'), 'the user name field');
  await step(client, fill('Mật khẩu', 'an123456'), 'the password field');
  await step(client, click('Đăng nhập'), 'the Đăng nhập button');
  await step(client, `return location.pathname === '/' && !document.getElementById('boot-cover')`, 'the home screen');
}

describe('entering a class in the Linux window', () => {
  it('goes from home through the device check and the lobby to the class', async (t) => {
    const school = await startSchool(t, { testMode: true });
    await control(school, 'reset', {});
    const client = await startClient(t, { env: { MORAVINE_MOCK_CAPTURE: '1' } });
    t.after(() => client.evaluate(`await window.__WEFT_IPC__.invoke('secret_delete', { name: 'session-token' }, {}); return true;`).catch(() => {}));
    await signIn(client);

    await client.evaluate(`history.pushState({}, '', '/lop/${SUBJECT}/kiem-tra'); dispatchEvent(new PopStateEvent('popstate')); return true;`);
    await step(client, `return [...document.querySelectorAll('h1')].some((h) => h.textContent === 'Kiểm tra thiết bị')`, 'the device check');
    // The preview shows frames of WebKit's stand-in camera.
    const video = await step(
      client,
      `const v = document.querySelector('[data-cam="ok"] video'); return v && v.videoWidth > 0 ? { w: v.videoWidth, h: v.videoHeight } : null;`,
      'frames from the stand-in camera',
      25_000,
    );
    assert.ok(video.w > 0 && video.h > 0);

    await step(client, `if (!document.querySelector('[data-armed]')) return false; ${click('Vào phòng chờ')}`, 'the join button, armed');
    await step(client, `return location.pathname === '/lop/${SUBJECT}' && !!document.querySelector('main[data-screen="lobby"]')`, 'the lobby');
    const entry = (await control(school, `room/${SESSION}/lobby`)).find((e) => e.accountId === 'u-an' && e.status === 'WAITING');
    assert.ok(entry, 'a waiting entry of this student');

    // The teacher admits once the lobby watches the class (an admission before that reaches no one).
    await waitFor(async () => (await control(school, `rt/connections?session=${SESSION}&open=1&account=u-an`)).length > 0, { what: 'the lobby watching the class', timeout: 15_000 });
    await control(school, `room/${SESSION}/admit`, { entry_id: entry.id });
    await step(client, `return document.querySelector('main[data-placeholder]')?.dataset.session === ${JSON.stringify(SESSION)}`, 'the class place', 20_000).catch(async (e) => {
      console.error('the page and the school at the time:', await client.evaluate(`return document.querySelector('main')?.outerHTML.slice(0, 600)`), JSON.stringify(await control(school, `room/${SESSION}/lobby`)), JSON.stringify((await control(school, 'rt/connections')).map((c) => [c.id, c.closed, c.sent, c.received])), JSON.stringify((await control(school, 'graphql/log')).map((e) => [e.operationName, e.errors ?? e.status ?? ''])));
      throw e;
    });
    const after = (await control(school, `room/${SESSION}/lobby`)).find((e) => e.id === entry.id);
    assert.equal(after.status, 'USED');
  });
});
