// Closing the Linux window while a photo of the own work still waits to be
// sent: the page asks through its confirm with the leave texts, and the
// window stays when the student cancels and closes when they agree. The
// test answers the window's confirm dialog through the test build's dialog
// folder (MORAVINE_TEST_DIALOGS), in whichever window backend runs.
//   MORAVINE_CLIENT=<a test build> bash scripts/with-xvfb.sh node --test tests/e2e/app/close-photos.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { allowExit, startClient, waitFor } from '../lib/shell.mjs';
import { startSchool } from '../lib/school.mjs';
import { control, enterClass, signIn, step } from '../lib/class-entry.mjs';

const SUBJECT = 'sub-toan-3a';
const SESSION = 'ses-toan-12';
const ASKED = 'Rời lớp? Bài của bạn đang lưu trên máy này — có mạng sẽ tự gửi lên, rồi hiện ở Bài đã lưu.';

const press = (selector) => `const b = document.querySelector(${JSON.stringify(selector)}); if (!b) return false; b.click(); return true;`;

// A PNG made in the page, given to the work's photo input as the file chooser would.
const choosePhoto = `
  const input = document.querySelector('[data-pane="workspace"] [data-part="add-image-file"]');
  if (!input) return false;
  const c = document.createElement('canvas');
  c.width = 640;
  c.height = 480;
  const g = c.getContext('2d');
  g.fillStyle = '#3a7';
  g.fillRect(0, 0, 640, 480);
  const blob = await new Promise((ok) => c.toBlob(ok, 'image/png'));
  const data = new DataTransfer();
  data.items.add(new File([blob], 'hinh.png', { type: 'image/png' }));
  input.files = data.files;
  input.dispatchEvent(new Event('change', { bubbles: true }));
  return true;`;

describe('closing the window while photos wait', () => {
  it('asks with the leave texts: Cancel keeps the class, OK closes', async (t) => {
    const dialogs = mkdtempSync(join(tmpdir(), 'dialogs-'));
    t.after(() => rmSync(dialogs, { recursive: true, force: true }));
    const answer = (word) => writeFileSync(join(dialogs, 'answer'), word);
    const seen = () => {
      try {
        return readFileSync(join(dialogs, 'seen'), 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l));
      } catch {
        return [];
      }
    };
    answer('dismiss');
    const school = await startSchool(t, { testMode: true });
    await control(school, 'reset', {});
    const client = await startClient(t, { env: { MORAVINE_MOCK_CAPTURE: '1', MORAVINE_TEST_DIALOGS: dialogs } });
    await signIn(client);
    await enterClass(client, school, { subject: SUBJECT, session: SESSION });
    await step(client, `return !!document.querySelector('.sroom [data-pane="board"] .bst-screen[data-sync-status="online"]')`, 'the teacher’s board', 20_000);
    await step(client, press('[role="tab"][data-tab="workspace"]'), 'the work tab');
    await step(client, `return !!document.querySelector('[data-pane="workspace"] .bst-screen[data-sync-status="online"]')`, 'the work board online', 20_000);

    // The store refuses uploads: the photo waits on this device.
    await control(school, 'fault', { kind: 'object-status', status: 503, path: '/edu/uploads/' });
    await step(client, choosePhoto, 'the photo chosen');
    await step(client, `return !!document.querySelector('[data-pane="workspace"] [data-part="image-pill"][data-pill="failed"]')`, 'the photo waiting', 30_000);

    // Cancel: the window and the class stay.
    await client.close();
    await waitFor(() => seen().length === 1, { what: 'the confirm asked' });
    assert.deepEqual(seen(), [ASKED]);
    await step(client, `return !!document.querySelector('.sroom [data-pane="workspace"]')`, 'still in the class');
    assert.equal(client.exitStatus, null);
    assert.equal((await client.window()).exists, true);

    // OK: the class is left and the window closes.
    answer('accept');
    await allowExit(client.close());
    assert.deepEqual(await client.waitForExit(), { code: 0, signal: null });
    assert.deepEqual(seen(), [ASKED, ASKED]);
  });
});
