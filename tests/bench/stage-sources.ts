// What the stage controller costs a lesson with many material tabs: the
// sub-board connections open at once while a student browses every tab and
// the teacher projects one after another (each let go after its idle
// window), and the tab reads a burst of tab changes costs. The clock and the
// timers are fakes, so the figures are counts, not times.
// Run: npx tsx tests/bench/stage-sources.ts

import { StageController, IDLE_CLOSE_MS, TABS_RELOAD_MS } from '../../packages/classroom-kit/src/board/stage';
import { FakeSync, FakeTimers, ScriptedBackend, stage, tab } from '../../packages/classroom-kit/src/board/stage/fake-stage';

const TABS = 30;
const BURST = 50;

const settle = async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
};

const timers = new FakeTimers();
const main = new FakeSync('brd-lop');
const backend = new ScriptedBackend();
const ctl = new StageController({ main, mainId: 'brd-lop', viewerId: 'u-an', backend, timers, now: timers.now });
ctl.start();
backend.reads[0]!.resolve(Array.from({ length: TABS }, (_, i) => tab(`t${i}`, { tabIdx: i })));
await settle();

const openNow = () => backend.syncs.filter((s) => s.started > s.stopped).length;
const answerOpenings = async () => {
  while (backend.syncs.length < backend.opens.length) backend.openOk(backend.syncs.length);
  await settle();
};
/** The teacher projects each tab in turn for `stayMs`; the student picks another every `pickEvery` tabs (0: never). */
async function lesson(stayMs: number, pickEvery: number): Promise<{ most: number; rest: number }> {
  let most = 0;
  for (let i = 0; i < TABS; i++) {
    main.set({ stage: stage(`t${i}`, { seq: main.state.stage ? main.state.stage.seq + 1 : 1 }) });
    if (pickEvery > 0 && i % pickEvery === 0) ctl.choose(`t${(i * 7 + 3) % TABS}`);
    await answerOpenings();
    most = Math.max(most, openNow());
    timers.advance(stayMs);
    most = Math.max(most, openNow());
  }
  timers.advance(IDLE_CLOSE_MS);
  return { most, rest: openNow() };
}
const normal = await lesson(2 * 60_000, 0);
const picking = await lesson(2 * 60_000, 3);
ctl.choose(null);
const rushed = await lesson(IDLE_CLOSE_MS / 3, 1);

const readsBefore = ctl.reads;
for (let i = 1; i <= BURST; i++) {
  main.set({ tabsSeq: i });
  timers.advance(TABS_RELOAD_MS / 10);
}
timers.advance(TABS_RELOAD_MS);
const burstReads = ctl.reads - readsBefore;
ctl.stop();

console.log(`stage sources, ${TABS} material tabs projected in turn`);
console.log(`  following, 2 min a tab: at most ${normal.most} sub-board connections (${normal.rest} after the idle window)`);
console.log(`  picking another tab now and then, 2 min a tab: at most ${picking.most} (${picking.rest} after)`);
console.log(`  picking on every change, 10 s a tab: at most ${rushed.most} (${rushed.rest} after)`);
console.log(`  openings in all: ${backend.opens.length}`);
console.log(`  tab reads for a burst of ${BURST} tab changes: ${burstReads}`);
