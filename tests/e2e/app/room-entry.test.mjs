// Entering a class in the Linux window, up to the class's place: sign in,
// the device check with the preview from WebKit's stand-in camera, the
// lobby, the teacher's admission, the seat.
//   MORAVINE_CLIENT=<a test build> bash scripts/with-xvfb.sh node --test tests/e2e/app/room-entry.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { startClient, waitFor } from '../lib/shell.mjs';
import { startSchool } from '../lib/school.mjs';
import { admit, click, control, signIn, step } from '../lib/class-entry.mjs';

const SUBJECT = 'sub-toan-3a';
const SESSION = 'ses-toan-12';

describe('entering a class in the Linux window', () => {
  it('goes from home through the device check and the lobby to the class', async (t) => {
    const school = await startSchool(t, { testMode: true });
    await control(school, 'reset', {});
    const client = await startClient(t, { env: { MORAVINE_MOCK_CAPTURE: '1' } });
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
    const entry = await admit(school, SESSION);
    await step(client, `return document.querySelector('main[data-placeholder]')?.dataset.session === ${JSON.stringify(SESSION)}`, 'the class place', 20_000).catch(async (e) => {
      console.error('the page and the school at the time:', await client.evaluate(`return document.querySelector('main')?.outerHTML.slice(0, 600)`), JSON.stringify(await control(school, `room/${SESSION}/lobby`)), JSON.stringify((await control(school, 'rt/connections')).map((c) => [c.id, c.closed, c.sent, c.received])), JSON.stringify((await control(school, 'graphql/log')).map((e) => [e.operationName, e.errors ?? e.status ?? ''])));
      throw e;
    });
    const after = (await control(school, `room/${SESSION}/lobby`)).find((e) => e.id === entry.id);
    assert.equal(after.status, 'USED');
    // The class place shows the class header, the connection and the class board's pages.
    const place = await step(
      client,
      `const m = document.querySelector('main[data-placeholder]'); return m && m.dataset.pages !== '' ? { title: m.querySelector('header h1')?.textContent ?? '', pages: Number(m.dataset.pages), connection: m.dataset.connection } : null;`,
      'the class header and the board',
      15_000,
    );
    assert.match(place.title, /Toán/);
    assert.ok(place.pages >= 1);
    assert.equal(place.connection, 'online');
  });
});
