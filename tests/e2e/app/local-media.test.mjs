// The local preview in the Linux window: the kit's own page, served like the
// client's local pages, gets a camera and a microphone stream from WebKitGTK
// (its stand-in devices: nothing real exists under Xvfb). Debian's WebKitGTK
// has no WebRTC, which the shell says once; the preview works without it.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { startShell, waitFor, windowId, xdotool } from '../lib/shell.mjs';
import { buildLab, serveLab } from '../../browser/lib/lab-server.mjs';

const NO_WEBRTC_LINE = 'weft: this WebKitGTK is built without WebRTC';

describe('local media in the Linux window', () => {
  let build;
  let server;
  before(async () => {
    build = await buildLab();
    server = await serveLab(build.dir);
  });
  after(async () => {
    await server?.close();
    build?.remove();
  });

  const state = (shell) => shell.evaluate('const el = document.querySelector("#media-state"); return el ? { ...el.dataset } : null');
  const until = (shell, test, what) => waitFor(async () => {
    const s = await state(shell);
    return s && test(s) ? s : null;
  }, { what, timeout: 20_000 });

  it('opens the camera and the microphone for the preview, and stops the camera when it is turned off', async (t) => {
    const origin = server.url.replace(/\/$/, '');
    const shell = await startShell(t, { url: `${server.url}lab.html?only=media`, remoteOrigins: [origin] });
    const opened = await until(shell, (s) => s.cam !== 'opening' && (s.micOpened !== undefined || s.mic !== 'checking'), 'the preview to open');
    assert.equal(opened.cam, 'ok', `the camera opens (${JSON.stringify(opened)})`);
    assert.equal(opened.micOpened, '', `the microphone opens (${JSON.stringify(opened)})`);
    // Audio may start only after a press in the window; then the meter
    // hears the tone of WebKit's stand-in microphone.
    const xid = await windowId(shell);
    await xdotool('mousemove', '--window', xid, '10', '10', 'click', '1');
    await until(shell, (s) => s.audioUnlocked === '', 'the press to unlock audio');
    await until(shell, (s) => s.mic === 'ok', 'the microphone to be heard');

    const video = await waitFor(
      () => shell.evaluate(`
        const v = document.querySelector('#media-preview');
        const tracks = v && v.srcObject ? v.srcObject.getVideoTracks() : [];
        return v && v.videoWidth > 0 ? { width: v.videoWidth, height: v.videoHeight, tracks: tracks.map((x) => x.readyState) } : null;
      `),
      { what: 'frames from the camera', timeout: 20_000 },
    );
    assert.deepEqual(video.tracks, ['live']);
    assert.ok(video.width > 0 && video.height > 0);

    await shell.evaluate('window.camTrack = document.querySelector("#media-preview").srcObject.getVideoTracks()[0]; return true');
    await shell.evaluate('document.querySelector("#media-cam").click(); return true');
    await until(shell, (s) => s.cam === 'off', 'the camera to turn off');
    assert.equal(await shell.evaluate('return window.camTrack.readyState'), 'ended', 'the camera track is stopped');

    const webrtc = await shell.evaluate('return typeof RTCPeerConnection');
    if (webrtc === 'undefined') {
      assert.ok(shell.stderr.some((l) => l.startsWith(NO_WEBRTC_LINE)), 'the missing WebRTC is logged');
    }
  });
});
