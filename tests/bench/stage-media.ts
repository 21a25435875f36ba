// The stage's media player and mirrored window, on fake clocks (the figures
// are counts, except the step's cost): source switches with the teacher's
// window frame remembered or arriving late, counting renders in full frame
// before the window; the seeks a follow check makes on machines that drift;
// and the health frames sent over a long stable play and a flaky one.
// Run: npx tsx tests/bench/stage-media.ts

import { FrameMemory, FRAME_HOLD_MS } from '../../packages/classroom-kit/src/board/materials/window-geometry';
import { MediaFollower } from '../../packages/classroom-kit/src/board/media-player/follower';
import { FakeDriver, FakeMediaStage, mediaTab } from '../../packages/classroom-kit/src/board/media-player/fake-media';
import { FakeTimers } from '../../packages/classroom-kit/src/board/stage/fake-stage';
import { PLAYBACK_CHECK_MS } from '../../packages/classroom-kit/src/logic/playback';
import { printTable, time } from './measure';

const flush = async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
};

// ---- source switches: renders in full frame before the window shows ----
const SWITCHES = 200;
const WIN = { x: 0.2, y: 0.1, w: 0.5, h: 0.5, max: false };
function switches(frameLateMs: number, remembered: boolean): { flashes: number; held: number } {
  const m = new FrameMemory();
  let flashes = 0;
  let held = 0;
  let now = 0;
  if (remembered) m.held('file', WIN, now);
  for (let i = 0; i < SWITCHES; i++) {
    m.held(null, null, (now += 1_000));
    // The source change comes first; its window's frame a while after, as a separate op.
    const start = (now += 1_000);
    const renders = [...Array.from({ length: Math.ceil(frameLateMs / 16) }, (_, k) => k * 16), frameLateMs];
    for (const t of renders) {
      const got = m.held('file', t >= frameLateMs ? WIN : null, start + t).frame;
      if (got === null) flashes++;
      else if (got === 'hold') held++;
    }
    now = start + frameLateMs;
  }
  return { flashes, held };
}
const rememberedSwitch = switches(120, true);
const freshSwitch = switches(120, false);
const lateSwitch = switches(FRAME_HOLD_MS + 200, false);

// ---- follow checks ----
async function play(rate: number, checks: number, flaky = false) {
  const clock = new FakeTimers();
  const stage = new FakeMediaStage(mediaTab('youtube'), clock.now);
  let d: FakeDriver | null = null;
  const f = new MediaFollower({ stage, boardId: 'tab-media', timers: clock, now: clock.now, build: (it, hooks) => (d = new FakeDriver(it, hooks, clock.now, 3_600_000)) });
  stage.command({ state: 'PLAYING', positionMs: 0, atMs: 0 });
  f.start();
  d!.isReady = true;
  d!.rate = rate;
  // Seeks counted per check, around each run of the step.
  let most = 0;
  const step = f.step;
  f.step = () => {
    const before = f.seeks;
    step();
    most = Math.max(most, f.seeks - before);
  };
  for (let i = 0; i < checks; i++) {
    if (flaky) d!.rate = i % 10 < 3 ? 0.3 : 1;
    clock.advance(PLAYBACK_CHECK_MS);
    await flush();
  }
  f.stop();
  const keys = stage.frames.map((x) => (x.ok ? 'ok' : x.reason));
  const repeats = keys.filter((k, i) => i > 0 && k === keys[i - 1]).length;
  return { most, seeks: f.seeks, frames: keys.length, repeats, kinds: [...new Set(keys)].join('/') };
}
const CHECKS = 1_800; // an hour of checks
const steady = await play(1, CHECKS);
const slow = await play(0.4, CHECKS);
const frozen = await play(0, CHECKS);
const flaky = await play(1, CHECKS, true);

// ---- the step's cost ----
const clock = new FakeTimers();
const stage = new FakeMediaStage(mediaTab('web'), clock.now);
const f = new MediaFollower({ stage, boardId: 'tab-media', timers: clock, now: clock.now, build: (it, hooks) => Object.assign(new FakeDriver(it, hooks, clock.now), { isReady: true }) });
stage.command({ state: 'PLAYING', positionMs: 0, atMs: 0 });
f.start();

console.log(`source switches (${SWITCHES}), the window's frame 120 ms after the source change`);
console.log(`  frame remembered: ${rememberedSwitch.flashes} renders in full frame, ${rememberedSwitch.held} held`);
console.log(`  not remembered at first: ${freshSwitch.flashes} renders in full frame, ${freshSwitch.held} held invisible (the first switch only)`);
console.log(`  frame later than ${FRAME_HOLD_MS} ms: ${lateSwitch.flashes} renders in full frame (it gives up waiting)`);
console.log(`follow checks, ${CHECKS} (an hour of play)`);
for (const [name, r] of [['a machine keeping time', steady], ['a machine at 40 % speed', slow], ['a frozen picture', frozen], ['slow 3 checks in 10', flaky]] as const) {
  console.log(`  ${name}: at most ${r.most} seek per check, ${r.seeks} seeks, ${r.frames} health frames (${r.kinds}), ${r.repeats} repeated`);
}
printTable('media player', [time('one follow step, web page driver', () => f.step())]);
f.stop();
