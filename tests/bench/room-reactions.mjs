// Reactions and hands in the room screen, in Debian's Chromium against the
// test school server with the fake media room: 28 classmates react at once
// (the sky's limit of flights in the air) while the page's frames are
// timed, reported as the p95 frame time; then a burst of 20 `hands.changed`
// notices, which the room merges into one read of the hand list.
//
//   node tests/bench/room-reactions.mjs
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { REPO } from '../browser/lib/lab-server.mjs';
import { startAppServer } from '../browser/lib/app-server.mjs';
import { intoLobby, launchStudentBrowser, SESSION, signedIn, until } from '../browser/lib/student.mjs';

const FLIGHTS = 28;
const BURST = 20;

const seed = JSON.parse(readFileSync(join(REPO, 'test-server/fixtures/demo-school.json'), 'utf8'));
for (const s of seed.schools) s.mediaUrl = '/__test/media';

const cleanups = [];
const t = { after: (fn) => cleanups.push(fn) };
const app = await startAppServer({ fakeRoom: true });
const browser = await launchStudentBrowser();
const emit = (message) => app.control('rt/emit', { session: SESSION, message: { session_id: SESSION, ...message } });
const reads = async () => (await app.control('graphql/log')).filter((e) => e.operationName === 'ClassroomRaisedHands').length;
try {
  await app.control('reset', { seed });
  await app.control(`room/${SESSION}/class-board`, { open: false });
  const { page } = await signedIn(browser, app, t);
  await intoLobby(page, app);
  const [entry] = (await app.control(`room/${SESSION}/lobby`)).filter((e) => e.accountId === 'u-an');
  await app.control(`room/${SESSION}/admit`, { entry_id: entry.id });
  await page.locator('[data-part="hand"]').waitFor({ timeout: 30_000 });
  await page.locator('[data-part="reaction-stream"]').waitFor({ state: 'attached' });

  // Frames over the flights' whole life, the most in the air at once.
  const timing = page.evaluate(
    () =>
      new Promise((done) => {
        const gaps = [];
        let most = 0;
        let last = performance.now();
        const end = last + 3_800;
        const frame = (now) => {
          gaps.push(now - last);
          last = now;
          most = Math.max(most, document.querySelectorAll('.room-rx-flight').length);
          if (now < end) requestAnimationFrame(frame);
          else done({ gaps, most });
        };
        requestAnimationFrame(frame);
      }),
  );
  const codes = ['THUMBS_UP', 'CLAP', 'HEART', 'SMILE', 'WOW', 'THINKING'];
  await Promise.all(Array.from({ length: FLIGHTS }, (_, i) => emit({ type: 'reaction', emoji: codes[i % codes.length], from_account_id: `c-${i + 1}` })));
  const { gaps, most } = await timing;
  const sorted = gaps.slice(1).sort((a, b) => a - b);
  const q = (p) => sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
  console.log(`${FLIGHTS} reactions at once: ${most} flights in the air at most; frame time median ${q(0.5).toFixed(1)} ms, p95 ${q(0.95).toFixed(1)} ms, max ${sorted.at(-1).toFixed(1)} ms over ${sorted.length} frames`);

  // A burst of hand notices: merged, then one read.
  const before = await reads();
  const burstAt = Date.now();
  for (let i = 0; i < BURST; i++) await emit({ type: 'hands.changed' });
  const burstMs = Date.now() - burstAt;
  await until(reads, (n) => n > before);
  // The merge (300 ms) and the spread (up to 500 ms) are over well within this.
  await new Promise((r) => setTimeout(r, 2_000));
  console.log(`${BURST} hands.changed in a burst of ${burstMs} ms: ${(await reads()) - before} read(s) of the hand list`);
} finally {
  for (const fn of cleanups.reverse()) await fn();
  await browser.close();
  await app.close();
}
