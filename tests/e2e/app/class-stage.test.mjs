// The stage's people in the Linux window: into the class with the board
// closed, the stage shows the teacher's tile in the big place and the
// student's own tile in the camera column. The window's web view has no
// WebRTC (its media room fails), so this reads the tiles as drawn, not
// their video. In the maximised window, a file the teacher shows in a
// maximised window of their own fills the student's board frame, and the
// board tab reads the file's page out with its own count.
//   MORAVINE_CLIENT=<a test build> bash scripts/with-xvfb.sh node --test tests/e2e/app/class-stage.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { startClient, waitFor, windowId, xdotool } from '../lib/shell.mjs';
import { startSchool } from '../lib/school.mjs';
import { control, enterClass, signIn, step } from '../lib/class-entry.mjs';

const SUBJECT = 'sub-toan-3a';
const SESSION = 'ses-toan-12';
const TAB = 'brd-tai-lieu-1';

describe('the stage in the Linux window', () => {
  it('entering the class shows the teacher tile on the stage and the own tile in the column', async (t) => {
    const school = await startSchool(t, { testMode: true });
    await control(school, 'reset', {});
    await control(school, `room/${SESSION}/class-board`, { open: false });
    const client = await startClient(t, { env: { MORAVINE_MOCK_CAPTURE: '1' } });
    await signIn(client);
    await enterClass(client, school, { subject: SUBJECT, session: SESSION });
    await step(client, `return document.querySelector('.sroom')?.dataset.roomScreen === 'stage'`, 'the stage', 20_000);

    // The test school has no media server: once the media room's connect has
    // failed (at once without WebRTC, after its tries in Chromium) nobody is
    // in it, so the teacher's place is the disabled tile saying so.
    const big = await step(
      client,
      `const el = document.querySelector('[data-part="speaker-stage"] [data-place="big"] [data-part="teacher-tile"]');
       return el && el.dataset.state !== 'sending' ? { state: el.dataset.state ?? null, text: el.textContent } : null;`,
      'the teacher tile in the big place, the media room settled',
      30_000,
    );
    assert.equal(big.state, 'disabled');
    assert.match(big.text, /Giáo viên tạm rời lớp/);
    const own = await step(
      client,
      `const el = document.querySelector('[data-part="camera-column"] [data-id="u-an"]');
       return el ? el.querySelector('figcaption .truncate')?.textContent ?? '' : null;`,
      'the own tile in the column',
      20_000,
    );
    assert.match(own, /^Bạn · /);
    assert.equal(await client.evaluate(`return document.querySelectorAll('[data-part="speaker-stage"] [data-place="big"] [data-part="teacher-tile"]').length`), 1);
  });

  it('in the maximised window, a file the teacher shows maximised fills the board frame and names its page on the board tab', async (t) => {
    const school = await startSchool(t, { testMode: true });
    await control(school, 'reset', {});
    await control(school, `materials/${TAB}`, { kind: 'PDF', status: 'READY', fileName: 'bang-cuu-chuong.pdf' });
    const client = await startClient(t, { env: { MORAVINE_MOCK_CAPTURE: '1' } });
    const { title } = await waitFor(() => client.window().then((w) => (w.mapped ? w : null)), { what: 'the window mapped' });
    await xdotool('windowsize', await windowId(client, title), '100%', '100%');
    await waitFor(() => client.window().then((w) => w.width >= 1900 && w.height >= 1000), { what: 'the window over the whole screen' });
    await signIn(client);
    await enterClass(client, school, { subject: SUBJECT, session: SESSION });
    await step(client, `return !!document.querySelector('[data-part="class-board"] .bst-screen[data-sync-status="online"]')`, 'the class board online', 30_000);

    await control(school, `room/${SESSION}/view`, { source: TAB, frame: { x: 1_000, y: 1_000, w: 5_000, h: 5_000, maximized: true } });
    const shown = await step(
      client,
      `const sub = document.querySelector('[data-part="stage-source"][data-board="${TAB}"][data-state="open"]');
       const cls = document.querySelector('[data-part="class-board"]');
       if (!sub || !sub.querySelector('.bst-screen[data-sync-status="online"]') || !cls) return null;
       const a = sub.getBoundingClientRect();
       const b = sub.parentElement.getBoundingClientRect();
       const tab = document.querySelector('[data-tab="board"]');
       const label = tab?.getAttribute('aria-label') ?? '';
       if (!label.includes('Trang')) return null;
       return { win: sub.hasAttribute('data-stage-win'), fills: Math.abs(a.width - b.width) <= 1 && Math.abs(a.height - b.height) <= 1, width: a.width, label, count: tab.querySelector('[data-part="board-tab-count"]')?.textContent ?? null };`,
      'the file over the whole board frame, named on the board tab',
      30_000,
    );
    assert.deepEqual({ win: shown.win, fills: shown.fills, label: shown.label, count: shown.count }, { win: false, fills: true, label: 'Bảng của giáo viên · Trang 1/3', count: '1/3' }, JSON.stringify(shown));
    assert.ok(shown.width > 1200, `the frame of a maximised window: ${shown.width}`);
  });
});
