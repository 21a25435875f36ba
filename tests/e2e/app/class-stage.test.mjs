// The stage's people in the Linux window: into the class with the board
// closed, the stage shows the teacher's tile in the big place and the
// student's own tile in the camera column. The window's web view has no
// WebRTC (its media room fails), so this reads the tiles as drawn, not
// their video.
//   MORAVINE_CLIENT=<a test build> bash scripts/with-xvfb.sh node --test tests/e2e/app/class-stage.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { startClient } from '../lib/shell.mjs';
import { startSchool } from '../lib/school.mjs';
import { control, enterClass, signIn, step } from '../lib/class-entry.mjs';

const SUBJECT = 'sub-toan-3a';
const SESSION = 'ses-toan-12';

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
      `const el = document.querySelector('[data-part="speaker-stage"] .room-pstage-big [data-part="teacher-tile"]');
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
    assert.equal(await client.evaluate(`return document.querySelectorAll('[data-part="speaker-stage"] .room-pstage-big [data-part="teacher-tile"]').length`), 1);
  });
});
