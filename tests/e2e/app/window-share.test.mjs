// Screen sharing's capture in the client's real window: the share's
// constraints meet Chromium's chooser, which the test build has pick the
// (fake) whole screen; the track is the screen, kept within the share's
// size and frame rate, and shows frames.
//   MORAVINE_TEST_BACKEND=chromium bash scripts/with-xvfb.sh node --test tests/e2e/app/window-share.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { skipOn, startClient } from '../lib/shell.mjs';
import { step } from '../lib/class-entry.mjs';

const NO_CAPTURE = 'Debian’s WebKitGTK is built without WebRTC: its window has no display capture';

describe('screen capture in the Linux window', () => {
  it('the share’s constraints get the auto-selected whole screen, within 1920 × 1080 at 15 fps', { skip: skipOn({ webkitgtk: NO_CAPTURE }) }, async (t) => {
    const client = await startClient(t, { env: { MORAVINE_MOCK_CAPTURE: '1' } });
    await step(client, 'return document.readyState === "complete"', 'the first page');
    const got = await client.evaluate(`
      const stream = await navigator.mediaDevices.getDisplayMedia({ video: { width: { max: 1920 }, height: { max: 1080 }, frameRate: { max: 15 } }, audio: false });
      const [track] = stream.getVideoTracks();
      track.contentHint = 'detail';
      const video = document.createElement('video');
      video.muted = true;
      video.srcObject = new MediaStream([track]);
      document.body.appendChild(video);
      await video.play();
      const frames = await new Promise((r) => {
        let n = 0;
        const next = () => video.requestVideoFrameCallback(() => (++n >= 3 ? r(n) : next()));
        next();
      });
      const s = track.getSettings();
      const out = { surface: s.displaySurface, width: s.width, height: s.height, frameRate: s.frameRate, audio: stream.getAudioTracks().length, hint: track.contentHint, frames };
      track.stop();
      video.remove();
      return out;
    `, { timeout: 60_000 });
    assert.equal(got.surface, 'monitor', JSON.stringify(got));
    assert.equal(got.audio, 0);
    assert.equal(got.hint, 'detail');
    assert.ok(got.width <= 1920 && got.height <= 1080 && got.frameRate <= 15, JSON.stringify(got));
    assert.ok(got.frames >= 3, JSON.stringify(got));
  });
});
