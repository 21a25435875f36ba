// The class's media in the client's real window: the media layer's connect
// to an address that refuses it ends failed, with the room's band saying the
// sound and picture are down; and the window carries a camera track (the
// browser's fake camera) over a pair of peer connections inside it.
//   MORAVINE_TEST_BACKEND=chromium bash scripts/with-xvfb.sh node --test tests/e2e/app/window-media.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { skipOn, startClient } from '../lib/shell.mjs';
import { startSchool } from '../lib/school.mjs';
import { control, enterClass, signIn, step } from '../lib/class-entry.mjs';

const SUBJECT = 'sub-toan-3a';
const SESSION = 'ses-toan-12';
const NO_WEBRTC = 'Debian’s WebKitGTK is built without WebRTC: its window has no media connection';

// A port that refuses connections: bound, then closed again.
async function refusingPort() {
  const srv = createServer();
  await new Promise((ok) => srv.listen(0, '127.0.0.1', ok));
  const { port } = srv.address();
  await new Promise((ok) => srv.close(ok));
  return port;
}

describe('the class’s media in the Linux window', () => {
  it('a connect to a media server that refuses it ends failed, and the room says so', { skip: skipOn({ webkitgtk: NO_WEBRTC }) }, async (t) => {
    const school = await startSchool(t, { testMode: true });
    const seed = JSON.parse(readFileSync(new URL('../../../test-server/fixtures/demo-school.json', import.meta.url), 'utf8'));
    const port = await refusingPort();
    for (const s of seed.schools) s.mediaUrl = `ws://127.0.0.1:${port}`;
    // Each suite of the class resets the school before it starts.
    await control(school, 'reset', { seed });
    const client = await startClient(t, { env: { MORAVINE_MOCK_CAPTURE: '1' } });
    await signIn(client);
    await enterClass(client, school, { subject: SUBJECT, session: SESSION });
    await step(client, `return document.querySelector('[data-part="class-media"]')?.dataset.media === 'failed'`, 'the media layer failed', 45_000);
    const band = await step(client, `return document.querySelector('[data-part="room-band"][data-band="mediaDown"]')?.textContent ?? null`, 'the band', 20_000);
    assert.match(band, /Đường truyền hình và tiếng đang gián đoạn/);
  });

  it('carries the fake camera’s track over a pair of peer connections in the window', { skip: skipOn({ webkitgtk: NO_WEBRTC }) }, async (t) => {
    const client = await startClient(t, { env: { MORAVINE_MOCK_CAPTURE: '1' } });
    await step(client, 'return document.readyState === "complete"', 'the first page');
    const got = await client.evaluate(`
      const stream = await navigator.mediaDevices.getUserMedia({ video: { width: 320, height: 240 } });
      const a = new RTCPeerConnection(), b = new RTCPeerConnection();
      a.onicecandidate = (e) => e.candidate && b.addIceCandidate(e.candidate);
      b.onicecandidate = (e) => e.candidate && a.addIceCandidate(e.candidate);
      const track = new Promise((r) => { b.ontrack = (e) => r(e.track); });
      stream.getTracks().forEach((x) => a.addTrack(x, stream));
      await a.setLocalDescription();
      await b.setRemoteDescription(a.localDescription);
      await b.setLocalDescription();
      await a.setRemoteDescription(b.localDescription);
      const remote = await track;
      const video = document.createElement('video');
      video.muted = true;
      video.srcObject = new MediaStream([remote]);
      document.body.appendChild(video);
      await video.play();
      // Frames that came over the connection, counted as they are shown.
      const frames = await new Promise((r) => {
        let n = 0;
        const next = () => video.requestVideoFrameCallback(() => (++n >= 5 ? r(n) : next()));
        next();
      });
      const size = [video.videoWidth, video.videoHeight];
      for (const x of stream.getTracks()) x.stop();
      a.close();
      b.close();
      video.remove();
      return { kind: remote.kind, frames, size };
    `, { timeout: 60_000 });
    assert.equal(got.kind, 'video');
    assert.ok(got.frames >= 5, JSON.stringify(got));
    assert.ok(got.size[0] > 0 && got.size[1] > 0, JSON.stringify(got));
  });
});
