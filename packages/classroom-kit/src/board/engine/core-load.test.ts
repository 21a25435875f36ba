// A board made without a core (as the screens' engine holder makes it) over
// the page's core, which arrives in the background: the class view starts
// once it is there, committed strokes carry brush 2 ink, and the live lane
// runs through the core only when the switch chose it.

import { afterEach, describe, expect, it, vi } from 'vitest';
import { CoreRuntime } from '../core/bridge';
import { setCoreLoader, setCurrentCore } from '../core/current';
import { coreModule } from '../core/test-module';
import { ops } from '../model/ops';
import { FakeBoard } from './fake-board';
import { flush, useBoardTestClock } from './fake-clock';

useBoardTestClock();
const module = coreModule();

const STUDENT = { id: 'u-an', isTeacher: false };

/** The page's loader, answering when `arrive` is called; `lane` = the switch chose the core. */
function pageCore(o: { lane?: boolean; fails?: boolean } = {}) {
  let loaded: CoreRuntime | null = null;
  let arrive!: () => void;
  const load = new Promise<CoreRuntime | null>((resolve) => {
    arrive = () => {
      loaded = o.fails ? null : CoreRuntime.fromModule(module)!;
      resolve(loaded);
    };
  });
  let asked = 0;
  setCoreLoader(() => {
    asked++;
    return load;
  });
  setCurrentCore(
    () => loaded,
    () => (o.lane ? loaded : null),
  );
  return {
    arrive: async () => {
      arrive();
      await flush();
    },
    asked: () => asked,
  };
}

afterEach(() => {
  setCoreLoader(null);
  setCurrentCore(
    () => null,
    () => null,
  );
});

async function opened(canWrite = false) {
  const b = new FakeBoard({ viewer: STUDENT, engine: { now: () => Date.now() } });
  b.engine.bind();
  await b.online(flush, { canWrite });
  await flush();
  return b;
}

const added = (b: FakeBoard) =>
  b.socket
    .ops()
    .flatMap((op) => (op.kind.case === 'addObject' ? [op.kind.value.object!] : []))
    .map((o) => ({ brush: o.props!.brush ?? 0, ink: o.props!.ink.length }));

function drawLine(b: FakeBoard) {
  expect(b.engine.beginStroke(100, 100)).toBe(true);
  for (let i = 1; i <= 20; i++) {
    vi.advanceTimersByTime(8);
    b.engine.moveStroke(100 + i * 10, 100 + i * 3);
  }
  b.engine.endStroke();
}

describe('a board given no core', () => {
  it('asks the page for it once and starts its class view when it arrives after binding', async () => {
    const core = pageCore();
    const b = await opened();
    expect(core.asked()).toBe(1);
    expect(b.engine.getState().viewUi.ready).toBe(false);
    await core.arrive();
    expect(b.engine.getState().viewUi).toMatchObject({ ready: true, role: 'follower' });
    // Its committed strokes are drawn again, now with the brush.
    expect(b.draws).toContain('static');
    // The teacher's committed zoom reaches the student.
    b.play(ops.setView('p1', { x: 3000, y: 1500, zoom: 3000 }, Date.now()), 'u-gv');
    await vi.advanceTimersByTimeAsync(800);
    expect(b.engine.display).toEqual({ x: 300, y: 150, zoom: 3 });
  });

  it('stays on the whole page when the page cannot load the core', async () => {
    const core = pageCore({ fails: true });
    const b = await opened();
    await core.arrive();
    expect(b.engine.getState().viewUi.ready).toBe(false);
    b.play(ops.setView('p1', { x: 3000, y: 1500, zoom: 3000 }, Date.now()), 'u-gv');
    await vi.advanceTimersByTimeAsync(800);
    expect(b.engine.display).toEqual({ x: 0, y: 0, zoom: 1 });
  });

  it('asks nothing of the page when it was given its runtimes or told to go without', async () => {
    const core = pageCore();
    const rt = CoreRuntime.fromModule(module)!;
    new FakeBoard({ viewer: STUDENT, engine: { core: false, viewCore: rt } });
    new FakeBoard({ viewer: STUDENT, engine: { core: false, viewCore: false } });
    expect(core.asked()).toBe(0);
  });

  it.each<[string, { lane: boolean }, { brush1Frames: boolean }]>([
    ['kit path (the default switch)', { lane: false }, { brush1Frames: false }],
    ['core path (?boardCore=core)', { lane: true }, { brush1Frames: true }],
  ])('on the %s a committed stroke carries one ink byte per point', async (_name, o, want) => {
    const core = pageCore(o);
    const b = await opened(true);
    await core.arrive();
    drawLine(b);
    await flush();
    const [obj] = added(b);
    expect(obj).toBeDefined();
    expect(obj!.brush).toBe(2);
    const points = b.socket.ops().flatMap((op) => (op.kind.case === 'addObject' ? [op.kind.value.object!.props!.points.length / 2] : []))[0];
    expect(obj!.ink).toBe(points);
    // The core lane numbers its frames and marks them brush 1; the kit path leaves both unset.
    const frames = b.socket.frames('strokeProgress');
    expect(frames.length).toBeGreaterThan(0);
    expect(frames.every((f) => f.brush === 1)).toBe(want.brush1Frames);
  });

  it('commits strokes without brush or ink before the core has arrived', async () => {
    pageCore();
    const b = await opened(true);
    drawLine(b);
    await flush();
    expect(added(b)).toEqual([{ brush: 0, ink: 0 }]);
  });
});
