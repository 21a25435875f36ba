// The people on the stage in Debian's Chromium against the test school
// server with the fake media room: forty tiles on the stage and its column
// (the teacher, the student and thirty-eight classmates), thirty of them
// with a camera. Measured around a speaker change (the frame in which the
// new speaker's tile lands on the big place) and one wheel step of the
// camera wall:
// - from the page's own frame stamps, each change's frame, held to two
//   frames, and the speaker change's frame as a ratio to the page's own pace
//   just before it (a busy page may be drawn at half the display's rate);
// - from a Chromium trace, what the goal of one frame (16 ms) is about: the
//   main-thread task the change's frame ran in (its script, style, layout,
//   paint and commit), the longest task until the change was drawn, and the
//   frame's begin-frame to its presentation; beside them the same for a
//   one-pixel change made at a frame's start, the page's own cost of a frame;
// and what a speaker change builds: no tile element may be made again (the
// figures are the same elements before and after) and no video element
// created.
//
//   node tests/bench/room-people.mjs [speaker changes] [wheel steps]
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { REPO } from '../browser/lib/lab-server.mjs';
import { startAppServer } from '../browser/lib/app-server.mjs';
import { intoLobby, launchStudentBrowser, SESSION, signedIn, until } from '../browser/lib/student.mjs';
import { marksInFrames, spansInFrames, traceFrames } from './frame-trace.mjs';

const CHANGES = Number(process.argv[2] ?? 8);
const STEPS = Number(process.argv[3] ?? 12);
const FRAME_MS = 1000 / 60;
// Frame stamps fall on vsync: two frames, with room for the stamps' rounding.
const BUDGET_MS = 2 * FRAME_MS + 0.5;
// A change's own work on the main thread: within one frame.
const GOAL_MS = 16;

const seed = JSON.parse(readFileSync(join(REPO, 'test-server/fixtures/demo-school.json'), 'utf8'));
for (const s of seed.schools) s.mediaUrl = '/__test/media';

// The teacher and the student, then 38 classmates: 29 of them with a camera, with the teacher's 30.
const CLASS = Array.from({ length: 38 }, (_, i) => ({ identity: `c-${String(i + 1).padStart(2, '0')}`, name: `Trần Văn Bạn ${String(i + 1).padStart(2, '0')}`, camera: i < 29 }));

const p95 = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.ceil(s.length * 0.95) - 1)];
};

const cleanups = [];
const t = { after: (fn) => cleanups.push(fn) };
const app = await startAppServer({ fakeRoom: true });
const browser = await launchStudentBrowser();
try {
  await app.control('reset', { seed });
  await app.control(`room/${SESSION}/class-board`, { open: false });
  await app.control(`room/${SESSION}/session`, { fields: { spotlight: null, peerCamsAllowed: true }, parts: ['session'] });
  const { page } = await signedIn(browser, app, t, { prepare: (ctx) => ctx.addInitScript(() => localStorage.setItem('moravine.peerCams.v2', '1')) });
  await page.setViewportSize({ width: 1366, height: 768 });
  await intoLobby(page, app);
  const [entry] = (await app.control(`room/${SESSION}/lobby`)).filter((e) => e.accountId === 'u-an');
  await app.control(`room/${SESSION}/admit`, { entry_id: entry.id });
  await page.locator('[data-media="connected"]').waitFor({ state: 'attached', timeout: 30_000 });
  const [token] = await until(() => app.control('media/rooms'), (r) => r.length === 1);
  const send = async (cmd) => (await app.control('media/send', { token, cmd }))[0];
  await app.control('media/people', { token, op: 'join', accountId: 'u-gv-lan' });
  for (const c of CLASS) await send({ op: 'join', ...c, mic: true });
  await page.locator('[data-part="speaker-stage"] figure[data-id]').nth(39).waitFor({ state: 'attached', timeout: 30_000 });
  const tiles = await page.locator('[data-part="speaker-stage"] figure[data-id]').count();

  // Frames are stamped all along; a change's frame is the one in which its commit lands.
  await page.evaluate(() => {
    const frames = (window.__frames = []);
    const tick = (now) => {
      frames.push(now);
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    window.__made = { video: 0, figure: 0 };
    const create = Document.prototype.createElement;
    Document.prototype.createElement = function (tag, ...rest) {
      const k = String(tag).toLowerCase();
      if (k in window.__made) window.__made[k]++;
      return create.call(this, tag, ...rest);
    };
    // Tasks over 50 ms, by start and length: a change's share of the main thread beyond one frame.
    window.__long = [];
    new PerformanceObserver((list) => window.__long.push(...list.getEntries().map((e) => [e.startTime, e.duration]))).observe({ type: 'longtask', buffered: false });
    window.__frameOf = (at) => {
      const i = frames.findIndex((f) => f >= at);
      return i > 0 ? frames[i] - frames[i - 1] : null;
    };
    // How far into its frame a commit ends: the frame's own work up to it.
    window.__intoFrame = (at) => {
      const i = frames.findIndex((f) => f >= at);
      return i > 0 ? at - frames[i - 1] : null;
    };
    // The page's own pace before a moment: the median frame of the second before it.
    window.__paceBefore = (at) => {
      const f = frames.filter((x) => x > at - 1000 && x <= at);
      const d = f.slice(1).map((x, k) => x - f[k]).sort((a, b) => a - b);
      return d.length ? d[d.length >> 1] : null;
    };
  });
  const trace = await traceFrames(page);
  const frameAfter = async (at) => {
    await page.waitForFunction((at) => window.__frames.some((f) => f > at + 50), at);
    return page.evaluate((at) => window.__frameOf(at), at);
  };

  // Speaker changes: two classmates take turns; the commit is seen by the stage's data-speaker.
  const speakerFrames = [];
  const speakerRatios = [];
  const paces = [];
  const intoFrame = [];
  const longTasks = [];
  let rebuilt = 0;
  let videosMade = 0;
  for (let i = 0; i < CHANGES; i++) {
    const who = i % 2 === 0 ? 'c-30' : 'c-05';
    await page.evaluate((who) => {
      window.__tiles = new Map([...document.querySelectorAll('[data-part="speaker-stage"] figure[data-id]')].map((e) => [e.dataset.id, e]));
      window.__madeBefore = { ...window.__made };
      const stage = document.querySelector('[data-part="speaker-stage"]');
      const mo = new MutationObserver(() => {
        if (stage.dataset.speaker !== who) return;
        mo.disconnect();
        window.__committedAt = performance.now();
        performance.mark('speaker:landed');
      });
      window.__committedAt = 0;
      mo.observe(stage, { attributes: true, attributeFilter: ['data-speaker'] });
    }, who);
    const sentAt = await page.evaluate(() => (performance.mark('speaker:sent'), performance.now()));
    await send({ op: 'speakers', identities: [who] });
    await page.waitForFunction(() => window.__committedAt > 0, null, { timeout: 30_000 });
    const at = await page.evaluate(() => window.__committedAt);
    const frame = await frameAfter(at);
    await page.evaluate(() => performance.mark('speaker:done'));
    speakerFrames.push(frame);
    const pace = await page.evaluate((t) => window.__paceBefore(t), sentAt);
    if (pace) paces.push(pace);
    if (frame !== null && pace) speakerRatios.push(frame / pace);
    intoFrame.push(await page.evaluate((at) => window.__intoFrame(at), at));
    // The long task the commit ran in, if any.
    longTasks.push(await page.evaluate((at) => window.__long.find(([start, d]) => start <= at && at <= start + d)?.[1] ?? 0, at));
    const r = await page.evaluate(() => ({
      rebuilt: [...document.querySelectorAll('[data-part="speaker-stage"] figure[data-id]')].filter((e) => window.__tiles.get(e.dataset.id) !== e).length,
      videos: window.__made.video - window.__madeBefore.video,
    }));
    rebuilt += r.rebuilt;
    videosMade += r.videos;
  }

  // Wheel steps down the wall: each moves exactly one tile once the wheel pause is over.
  const wall = page.locator('[data-part="camera-wall"]');
  await wall.hover();
  const stepFrames = [];
  const settled = () =>
    page.waitForFunction(
      () =>
        new Promise((ok) => {
          const w = document.querySelector('[data-part="camera-wall"]');
          const a = w.scrollTop;
          requestAnimationFrame(() => requestAnimationFrame(() => ok(w.scrollTop === a)));
        }),
      null,
      { timeout: 15_000 },
    );
  for (let i = 0; i < STEPS; i++) {
    // The step before has landed (its smooth scroll is over).
    await settled();
    const before = await page.evaluate(() => (performance.mark('wheel:sent'), document.querySelector('[data-part="camera-wall"]').scrollTop));
    await page.evaluate(() => {
      const w = document.querySelector('[data-part="camera-wall"]');
      window.__scrolledAt = 0;
      w.addEventListener(
        'scroll',
        () => {
          window.__scrolledAt ||= performance.now();
          performance.mark('wheel:scrolled');
        },
        { once: true },
      );
    });
    // A wheel inside the pause of the one before is ignored: wheel again until the wall moves.
    await until(
      async () => {
        await page.mouse.wheel(0, 120);
        return page.evaluate((b) => document.querySelector('[data-part="camera-wall"]').scrollTop !== b && window.__scrolledAt > 0, before);
      },
      (moved) => moved,
      15_000,
    ).catch(async (e) => {
      const at = await page.evaluate(() => {
        const w = document.querySelector('[data-part="camera-wall"]');
        const r = w.getBoundingClientRect();
        return { top: w.scrollTop, room: w.scrollHeight - w.clientHeight, snap: w.dataset.snap ?? null, box: [r.x, r.y, r.width, r.height] };
      });
      throw new Error(`wheel step ${i + 1} did not move the wall: ${JSON.stringify(at)}`, { cause: e });
    });
    stepFrames.push(await frameAfter(await page.evaluate(() => window.__scrolledAt)));
    // The step's own frames are over once its smooth scroll has settled.
    await settled();
    await page.evaluate(() => performance.mark('wheel:done'));
  }

  // The reference: a one-pixel change made at the start of a frame, as a speaker change is.
  await page.evaluate(() => {
    const dot = document.createElement('i');
    dot.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none';
    dot.id = '__dot';
    document.body.append(dot);
  });
  for (let i = 0; i < CHANGES; i++) {
    const at = await page.evaluate(
      (i) =>
        new Promise((ok) =>
          requestAnimationFrame(() => {
            document.getElementById('__dot').style.background = i % 2 ? '#000' : '#fff';
            performance.mark('dot:set');
            ok(performance.now());
          }),
        ),
      i,
    );
    await frameAfter(at);
    await page.evaluate(() => performance.mark('dot:done'));
  }
  const traced = await trace.stop();
  if (process.env.ROOM_PEOPLE_TRACE) (await import('node:fs')).writeFileSync(process.env.ROOM_PEOPLE_TRACE, JSON.stringify(traced));
  const speakerP95 = p95(speakerFrames.filter((x) => x !== null));
  const stepP95 = p95(stepFrames.filter((x) => x !== null));
  console.log(`room people: ${tiles} tiles, ${CLASS.filter((c) => c.camera).length + 1} with video`);
  console.log(`speaker change: ${CHANGES} changes, frame p95 ${speakerP95.toFixed(2)} ms (max ${Math.max(...speakerFrames).toFixed(2)} ms); commits in a task over 50 ms: ${longTasks.filter((d) => d > 0).length} (longest ${Math.max(...longTasks).toFixed(1)} ms); tile elements rebuilt ${rebuilt}, videos made ${videosMade}`);
  const pct = (xs, q) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.ceil(xs.length * q) - 1)];
  console.log(`speaker change against the page's own pace (its median frame in the second before the change): p50 ${pct(speakerRatios, 0.5).toFixed(2)}x, p95 ${p95(speakerRatios).toFixed(2)}x; the commit ends ${pct(intoFrame, 0.5).toFixed(1)} ms into its frame (p95 ${p95(intoFrame).toFixed(1)} ms)`);
  console.log(`camera wall wheel step: ${STEPS} steps, frame p95 ${stepP95.toFixed(2)} ms (max ${Math.max(...stepFrames).toFixed(2)} ms)`);
  // From the trace: main-thread work and begin-frame to presentation, each change's and its reference's.
  const fmt = (xs) => {
    const v = xs.filter((x) => x !== null);
    return v.length ? `p50 ${pct(v, 0.5).toFixed(1)} ms, p95 ${p95(v).toFixed(1)} ms (${v.length})` : 'none';
  };
  const landed = marksInFrames(traced, 'speaker:landed');
  const speakerSpans = spansInFrames(traced, 'speaker:sent', 'speaker:done');
  const scrolled = marksInFrames(traced, 'wheel:scrolled');
  const wheelSpans = spansInFrames(traced, 'wheel:sent', 'wheel:done');
  const dots = marksInFrames(traced, 'dot:set');
  const dotSpans = spansInFrames(traced, 'dot:set', 'dot:done');
  console.log(`traced, the page's own pace: frame p50 ${pct(paces, 0.5).toFixed(1)} ms`);
  console.log(`traced, speaker change: its frame's main-thread task ${fmt(landed.map((x) => x.task))}; longest task from the media message to the frame after ${fmt(speakerSpans.map((x) => x.longest))}; begin-frame to presented ${fmt(landed.map((x) => x.latency))}`);
  console.log(`traced, wall wheel step: its first scroll frame's task ${fmt(scrolled.map((x) => x.task))}; longest task until settled ${fmt(wheelSpans.map((x) => x.longest))}; begin-frame to presented, first frame ${fmt(scrolled.map((x) => x.latency))}, slowest of the step ${fmt(wheelSpans.map((x) => x.latency))}`);
  console.log(`traced, reference (a one-pixel change at a frame's start): its frame's task ${fmt(dots.map((x) => x.task))}; longest task until the frame after ${fmt(dotSpans.map((x) => x.longest))}; begin-frame to presented ${fmt(dots.map((x) => x.latency))}`);
  const faults = [];
  if (speakerP95 > BUDGET_MS) faults.push(`speaker change frame p95 ${speakerP95.toFixed(2)} ms is over ${BUDGET_MS.toFixed(1)} ms`);
  if (stepP95 > BUDGET_MS) faults.push(`wheel step frame p95 ${stepP95.toFixed(2)} ms is over ${BUDGET_MS.toFixed(1)} ms`);
  const landedP95 = p95(landed.map((x) => x.task).filter((x) => x !== null));
  const wheelP95 = p95(wheelSpans.map((x) => x.longest));
  if (landedP95 > GOAL_MS) faults.push(`speaker change: its frame's main-thread task p95 ${landedP95.toFixed(1)} ms is over ${GOAL_MS} ms`);
  if (wheelP95 > GOAL_MS) faults.push(`wheel step: its longest main-thread task p95 ${wheelP95.toFixed(1)} ms is over ${GOAL_MS} ms`);
  if (rebuilt || videosMade) faults.push('a speaker change rebuilt a tile');
  if (faults.length) {
    console.error(faults.join('\n'));
    process.exitCode = 1;
  }
} finally {
  for (const fn of cleanups.reverse()) await fn();
  await browser.close();
  await app.close();
}
