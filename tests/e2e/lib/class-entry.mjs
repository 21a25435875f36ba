// The student's way into a class in the Linux window, for suites that need to
// be in the class: sign in, the device check, the lobby, the teacher's
// admission through the test school's control routes.
import { waitFor } from './shell.mjs';

export const fill = (label, value) => `
  const l = [...document.querySelectorAll('label')].find((x) => x.textContent.trim().startsWith(${JSON.stringify(label)}));
  const input = l && (l.control || document.getElementById(l.htmlFor));
  if (!input) return false;
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, ${JSON.stringify(value)});
  input.dispatchEvent(new Event('input', { bubbles: true }));
  return true;`;
export const click = (name) => `
  const b = [...document.querySelectorAll('button')].find((x) => x.textContent.trim() === ${JSON.stringify(name)} && !x.disabled);
  if (!b) return false;
  b.click();
  return true;`;
export const hasField = (label) => `[...document.querySelectorAll('label')].some((x) => x.textContent.trim().startsWith(${JSON.stringify(label)}))`;
export const step = (client, script, what, timeout = 15_000) => waitFor(() => client.evaluate(script), { what, timeout });

export async function control(school, path, body) {
  const res = await fetch(`${school.url}/__test/${path}`, {
    method: body === undefined ? 'GET' : 'POST',
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  if (!res.ok) throw new Error(`control ${path}: ${res.status} ${text}`);
  return JSON.parse(text);
}

/** Fills in the sign-in screen and presses Đăng nhập; what follows is the caller's. */
export async function submitSignIn(client, { username = 'an.nguyen', password = 'an123456' } = {}) {
  await step(
    client,
    `return location.pathname === '/dang-nhap' && !document.getElementById('boot-cover') && (${hasField('Mã trường')} || ${hasField('Tên đăng nhập')})`,
    'the sign-in screen',
  );
  if (await client.evaluate(`return ${hasField('Mã trường')}`)) {
    await step(client, fill('Mã trường', 'hoasen'), 'the school code field');
    await step(client, `return document.getElementById('app').innerText.includes('Đúng trường của bạn? Bấm Tiếp.')`, 'the school found');
    await step(client, click('Tiếp'), 'the Tiếp button');
  }
  await step(client, fill('Tên đăng nhập', username), 'the user name field');
  await step(client, fill('Mật khẩu', password), 'the password field');
  await step(client, click('Đăng nhập'), 'the Đăng nhập button');
}

export async function signIn(client, account) {
  await submitSignIn(client, account);
  await step(client, `return location.pathname === '/' && !document.getElementById('boot-cover')`, 'the home screen');
}

/** From the device check into the lobby (the client runs with MORAVINE_MOCK_CAPTURE=1). */
export async function intoLobby(client, subject) {
  await client.evaluate(`history.pushState({}, '', '/lop/${subject}/kiem-tra'); dispatchEvent(new PopStateEvent('popstate')); return true;`);
  await step(client, `return [...document.querySelectorAll('h1')].some((h) => h.textContent === 'Kiểm tra thiết bị')`, 'the device check');
  await step(client, `if (!document.querySelector('[data-armed]')) return false; ${click('Vào phòng chờ')}`, 'the join button, armed', 25_000);
  await step(client, `return location.pathname === '/lop/${subject}' && !!document.querySelector('main[data-screen="lobby"]')`, 'the lobby');
}

/** The teacher admits this student's waiting entry once the lobby watches the class; returns the entry. */
export async function admit(school, session, account = 'u-an') {
  const entry = await waitFor(
    async () => (await control(school, `room/${session}/lobby`)).find((e) => e.accountId === account && e.status === 'WAITING'),
    { what: 'a waiting entry of this student', timeout: 15_000 },
  );
  // An admission before the lobby watches the class reaches no one.
  await waitFor(async () => (await control(school, `rt/connections?session=${session}&open=1&account=${account}`)).length > 0, {
    what: 'the lobby watching the class',
    timeout: 15_000,
  });
  await control(school, `room/${session}/admit`, { entry_id: entry.id });
  return entry;
}

/** The whole way from the home screen to the class's place. */
export async function enterClass(client, school, { subject, session }) {
  await intoLobby(client, subject);
  const entry = await admit(school, session);
  await step(client, `return document.querySelector('main[data-placeholder]')?.dataset.session === ${JSON.stringify(session)}`, 'the class place', 20_000);
  return entry;
}
