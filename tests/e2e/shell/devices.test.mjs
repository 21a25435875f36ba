// Camera, microphone, the names in the device list and display capture are
// for our own pages only, and not while a frame of another origin is in the
// page: WebKit does not say which frame asks. The shell runs with WebKit's
// stand-in devices and a display-capture hook that allows and says so.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { PAGES_DIR, skipOn, startHttpServer, startShell, waitFor, windowId, xdotool } from '../lib/shell.mjs';

const HOOK_LINE = 'weft-test-shell: capture ';

// What became of each request, in a few words.
function summary(results) {
  if (!results) return null;
  const fate = (r) => (r.ok ? 'allowed' : r.error);
  const out = { camera: fate(results.camera), microphone: fate(results.microphone), names: results.named.value > 0 ? 'shown' : 'hidden' };
  if (results.display) out.display = fate(results.display);
  return out;
}

const ALLOWED = { camera: 'allowed', microphone: 'allowed', names: 'shown' };
const REFUSED = { camera: 'NotAllowedError', microphone: 'NotAllowedError', names: 'hidden' };

describe('devices', { skip: skipOn({ chromium: 'display capture goes through Chromium’s own picker, not the shell’s hook (its devices: weft_chromium.window)' }) }, () => {
  let shell;
  let server;
  let foreign;
  let xid;
  before(async () => {
    // Another origin serving the same pages.
    server = await startHttpServer(null, PAGES_DIR);
    foreign = `http://127.0.0.1:${server.port}`;
    shell = await startShell(null, { foreignOrigins: [foreign], options: ['--capture', 'allow'] });
    await shell.page();
    xid = await windowId(shell);
  });
  after(async () => {
    await shell?.stop();
    await server?.close();
  });

  const ours = 'weft://localhost/devices.html';
  const framing = (src) => `${ours}?frame=${encodeURIComponent(src)}`;
  const cases = [
    { name: 'our page', url: () => ours, page: { ...ALLOWED, display: 'allowed' }, frame: null, hook: true },
    { name: 'a page of another origin', url: () => `${foreign}/devices.html`, page: { ...REFUSED, display: 'NotAllowedError' }, frame: null, hook: false },
    // The page's own requests are refused too while the frame is in it.
    { name: 'a frame of another origin in our page', url: () => framing(`${foreign}/devices.html`), page: REFUSED, frame: { ...REFUSED, display: 'NotAllowedError' }, hook: false },
    // A page of ours is never let into a frame; the page around keeps its rights.
    { name: 'a frame of our own origin in our page', url: () => framing(ours), page: { ...ALLOWED, display: 'allowed' }, frame: null, hook: true },
    { name: 'our page again, in a new document', url: () => ours, page: { ...ALLOWED, display: 'allowed' }, frame: null, hook: true },
  ];

  for (const c of cases) {
    it(c.name, async () => {
      const url = c.url();
      const hooked = shell.stdout.filter((l) => l.startsWith(HOOK_LINE)).length;
      await shell.navigate(url);
      const state = () =>
        shell.evaluate(`
          const f = window.location.href === ${JSON.stringify(url)} && window.fixture;
          return f && f.devices ? { page: f.devices, frame: f.frameDevices && f.frameDevices.results } : null;
        `);
      await waitFor(async () => {
        const s = await state();
        return s && s.page.done && (!c.frame || (s.frame && s.frame.done));
      }, { what: `the device requests of ${url}` });

      // Display capture needs a gesture: a click in the middle of the
      // window, which the frame (when there is one) covers.
      const w = await shell.window();
      await xdotool('mousemove', '--window', xid, String(Math.floor(w.width / 2)), String(Math.floor(w.height / 2)), 'click', '1');
      const got = await waitFor(async () => {
        const s = await state();
        return (c.frame ? s.frame : s.page).display ? s : null;
      }, { what: 'the display-capture request to be answered' });

      assert.deepEqual({ page: summary(got.page), frame: summary(got.frame) }, { page: c.page, frame: c.frame });
      // A page we refuse is never offered to the hook.
      const calls = shell.stdout.filter((l) => l.startsWith(HOOK_LINE)).slice(hooked);
      assert.deepEqual(calls, c.hook ? [HOOK_LINE + url] : []);
    });
  }
});
