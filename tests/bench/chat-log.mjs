// The class chat with a log of 1,000 messages, in Debian's Chromium against
// the test school server: the cost of opening the panel (the click to the
// log laid out down to its newest row; earlier rows are drawn on scrolling
// up; the first opening and the median of a few), and of one more message
// pushed by the teacher (the page receiving the notice to its row laid out),
// median and maximum over a few.
//
//   node tests/bench/chat-log.mjs [messages] [appends] [opens]
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { REPO } from '../browser/lib/lab-server.mjs';
import { startAppServer } from '../browser/lib/app-server.mjs';
import { intoLobby, launchStudentBrowser, SESSION, signedIn } from '../browser/lib/student.mjs';

const MESSAGES = Number(process.argv[2] ?? 1000);
const APPENDS = Number(process.argv[3] ?? 20);
const OPENS = Number(process.argv[4] ?? 7);

const seed = JSON.parse(readFileSync(join(REPO, 'test-server/fixtures/demo-school.json'), 'utf8'));
for (const s of seed.schools) s.mediaUrl = '/__test/media';

const cleanups = [];
const t = { after: (fn) => cleanups.push(fn) };
const app = await startAppServer({ fakeRoom: true });
const browser = await launchStudentBrowser();
try {
  await app.control('reset', { seed });
  await app.control(`room/${SESSION}/class-board`, { open: false });
  for (let i = 0; i < MESSAGES; i++) {
    await app.control(`room/${SESSION}/chat-post`, { body: `Tin số ${i + 1} của cô: xem https://vd.edu.vn/bai/${i} nhé 👍`, ...(i % 3 ? {} : { from: 'u-binh' }) });
  }
  // Every chat message the page receives is stamped before the page's own handlers run.
  const prepare = (ctx) =>
    ctx.addInitScript(() => {
      const Socket = window.WebSocket;
      window.__chatAt = 0;
      window.WebSocket = class extends Socket {
        constructor(...args) {
          super(...args);
          this.addEventListener('message', (e) => {
            if (typeof e.data === 'string' && e.data.includes('"chat.message"')) window.__chatAt = performance.now();
          });
        }
      };
    });
  const { page } = await signedIn(browser, app, t, { prepare });
  await intoLobby(page, app);
  const [entry] = (await app.control(`room/${SESSION}/lobby`)).filter((e) => e.accountId === 'u-an');
  await app.control(`room/${SESSION}/admit`, { entry_id: entry.id });
  const button = page.getByRole('button', { name: /^Nhắn tin/ });
  await button.waitFor({ timeout: 30_000 });
  // The store has read the whole log before the panel opens.
  const pages = Math.ceil(MESSAGES / 200);
  for (;;) {
    const log = await app.control('graphql/log');
    if (log.filter((e) => e.operationName === 'StudentChatMessages').length >= pages) break;
    await new Promise((ok) => setTimeout(ok, 100));
  }
  // Opened and closed a few times: the first opening, and the median of all.
  const opens = [];
  for (let i = 0; i < OPENS; i++) {
    opens.push(
      await page.evaluate(async (n) => {
        const t0 = performance.now();
        // The young bands open it from the dock's message button, the others from the chat button.
        document.querySelector('[data-part="dock-message"], .chat-button').click();
        for (;;) {
          const last = [...document.querySelectorAll('.chat-log [data-chat-item]:not([data-chat-item="joined"])')].at(-1);
          if (last?.textContent.includes(`Tin số ${n} `)) break;
          await new Promise((ok) => { const c = new MessageChannel(); c.port1.onmessage = () => ok(); c.port2.postMessage(0); });
        }
        void document.querySelector('.chat-log').getBoundingClientRect();
        return performance.now() - t0;
      }, MESSAGES),
    );
    if (i < OPENS - 1) {
      await page.locator('.chat-panel .chat-close').click();
      await page.locator('.chat-panel').waitFor({ state: 'detached' });
      await page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok))));
    }
  }
  const open = [...opens].sort((a, b) => a - b)[Math.floor(OPENS / 2)];
  const costs = [];
  for (let i = 0; i < APPENDS; i++) {
    const key = `append ${i};`;
    // Armed before the school is asked, so the row cannot come before the watch.
    await page.evaluate((key) => {
      window.__appended = new Promise((ok) => {
        const log = document.querySelector('.chat-log');
        const mo = new MutationObserver(() => {
          const last = [...log.querySelectorAll('[data-chat-item]')].at(-1);
          if (!last?.textContent.includes(key)) return;
          mo.disconnect();
          void log.getBoundingClientRect();
          ok(performance.now() - window.__chatAt);
        });
        mo.observe(log, { childList: true, subtree: true });
      });
    }, key);
    await app.control(`room/${SESSION}/chat-post`, { body: key });
    const seen = page.evaluate(() => window.__appended);
    costs.push(await seen);
  }
  costs.sort((a, b) => a - b);
  console.log(`chat log of ${MESSAGES}: open median ${open.toFixed(1)} ms (first ${opens[0].toFixed(1)} ms, over ${OPENS}); append (notice to row laid out) median ${costs[Math.floor(costs.length / 2)].toFixed(2)} ms, max ${costs.at(-1).toFixed(2)} ms over ${APPENDS}`);
} finally {
  for (const fn of cleanups.reverse()) await fn();
  await browser.close();
  await app.close();
}
