// A student photo in Debian's Chromium against the test school server: the
// preparation of a 12 MP camera photo (decode, scale to 2,000 px, JPEG)
// from the file chooser to the upload address being asked for, held to
// 1.5 s; then its upload on a slowed link, whose progress the pill beside
// the button must move at least every 250 ms.
//
//   node tests/bench/student-photo.mjs [upload bytes per second]
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { REPO } from '../browser/lib/lab-server.mjs';
import { startAppServer } from '../browser/lib/app-server.mjs';
import { intoLobby, launchStudentBrowser, SESSION, signedIn } from '../browser/lib/student.mjs';

const UPLOAD_BPS = Number(process.argv[2] ?? 400 * 1024);
const PREPARE_MS = 1500;
const PROGRESS_GAP_MS = 250;

const seed = JSON.parse(readFileSync(join(REPO, 'test-server/fixtures/demo-school.json'), 'utf8'));
for (const s of seed.schools) s.mediaUrl = '/__test/media';

const cleanups = [];
const t = { after: (fn) => cleanups.push(fn) };
const app = await startAppServer({ fakeRoom: true });
const browser = await launchStudentBrowser();
let failed = false;
try {
  await app.control('reset', { seed });
  // The moment the page asks for an upload address ends the preparation.
  const prepare = (ctx) =>
    ctx.addInitScript(() => {
      const f = window.fetch;
      window.__askedAt = 0;
      window.fetch = function (input, init) {
        if (typeof init?.body === 'string' && init.body.includes('StudentBoardUploadUrl') && !window.__askedAt) window.__askedAt = performance.now();
        return f.call(this, input, init);
      };
    });
  const { page } = await signedIn(browser, app, t, { prepare });
  await intoLobby(page, app);
  const [entry] = (await app.control(`room/${SESSION}/lobby`)).filter((e) => e.accountId === 'u-an');
  await app.control(`room/${SESSION}/admit`, { entry_id: entry.id });
  await page.locator('[data-pane="board"] .bst-screen[data-sync-status="online"]').waitFor({ timeout: 30_000 });
  await page.getByRole('tab', { name: /Bài của bạn/ }).click();
  const work = page.locator('[data-pane="workspace"]');
  await work.locator('.bst-screen[data-sync-status="online"]').waitFor({ timeout: 30_000 });

  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: UPLOAD_BPS });

  const result = await page.evaluate(async () => {
    // A camera-like photo: noise compresses about as badly as a real scene.
    const w = 4000;
    const h = 3000;
    const c = new OffscreenCanvas(w, h);
    const g = c.getContext('2d');
    const img = g.createImageData(w, h);
    let seed = 7;
    for (let i = 0; i < img.data.length; i += 4) {
      seed = (seed * 1103515245 + 12345) >>> 0;
      img.data[i] = seed & 255;
      img.data[i + 1] = (seed >> 8) & 255;
      img.data[i + 2] = ((i >> 2) % w) & 255;
      img.data[i + 3] = 255;
    }
    g.putImageData(img, 0, 0);
    const file = new File([await c.convertToBlob({ type: 'image/jpeg', quality: 0.92 })], 'IMG_0001.jpg', { type: 'image/jpeg' });
    const input = document.querySelector('[data-pane="workspace"] [data-part="add-image-file"]');
    const marks = [];
    const seen = new MutationObserver(() => {
      const pill = document.querySelector('[data-pane="workspace"] [data-part="image-pill"][data-pill="sending"]');
      const m = pill?.textContent.match(/(\d+)%/);
      if (m && Number(m[1]) !== marks.at(-1)?.pct) marks.push({ at: performance.now(), pct: Number(m[1]) });
    });
    seen.observe(document.body, { subtree: true, childList: true, characterData: true });
    const data = new DataTransfer();
    data.items.add(file);
    input.files = data.files;
    const t0 = performance.now();
    input.dispatchEvent(new Event('change', { bubbles: true }));
    await new Promise((ok) => {
      const tick = () => (document.querySelector('[data-pane="workspace"] [data-part="image-pill"]') === null && marks.length > 0 ? ok() : setTimeout(tick, 20));
      tick();
    });
    seen.disconnect();
    return { bytes: file.size, prepareMs: window.__askedAt - t0, marks };
  });
  const moving = result.marks.filter((m) => m.pct > 0 && m.pct < 100);
  let gap = 0;
  for (let i = 1; i < moving.length; i++) gap = Math.max(gap, moving[i].at - moving[i - 1].at);
  const span = moving.length ? moving.at(-1).at - moving[0].at : 0;
  console.log(`12 MP photo (${(result.bytes / 1e6).toFixed(1)} MB JPEG): prepared in ${result.prepareMs.toFixed(0)} ms (budget ${PREPARE_MS})`);
  console.log(`upload at ${(UPLOAD_BPS / 1024).toFixed(0)} KiB/s: ${moving.length} progress steps over ${span.toFixed(0)} ms, longest gap ${gap.toFixed(0)} ms (budget ${PROGRESS_GAP_MS})`);
  if (!(result.prepareMs <= PREPARE_MS)) failed = true;
  if (moving.length < 2 || gap > PROGRESS_GAP_MS) failed = true;
} finally {
  for (const fn of cleanups.reverse()) await fn();
  await browser.close();
  await app.close();
}
process.exit(failed ? 1 : 0);
