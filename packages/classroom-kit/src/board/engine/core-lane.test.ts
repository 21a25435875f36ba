// The board-core live path of the engine over the real module in Node:
// own frames from the core, others' strokes through its jitter buffer, the
// round-trip probe, and a trap mid-stroke that hands the stroke to the kit.

import { describe, expect, it, vi } from 'vitest';
import { ObjectType, RejectReason } from '../../generated/moravine/collab/v1/op_pb';
import { CoreRuntime } from '../core/bridge';
import { clearInkRecords, inkStats } from '../core/ink-diag';
import { coreModule } from '../core/test-module';
import { decodePoints } from '../model/convert';
import { ops } from '../model/ops';
import { CORE_FRAME_MS, CORE_RTT_MS } from './core-lane';
import { FakeBoard, stroke } from './fake-board';
import { flush, useBoardTestClock } from './fake-clock';

useBoardTestClock();

const TEACHER = { id: 'u-gv', isTeacher: true };
const module = coreModule();

async function opened(core: CoreRuntime | false = CoreRuntime.fromModule(module)!) {
  const b = new FakeBoard({ viewer: TEACHER, engine: { core, ink: false, now: () => Date.now() } });
  b.engine.bind();
  await b.online(flush, { canWrite: true });
  await flush();
  return b;
}

const added = (b: FakeBoard) => b.socket.ops().filter((op) => op.kind.case === 'addObject').map((op) => (op.kind.value as { object: { id: string; props: { points: number[] } } }).object);
const progress = (b: FakeBoard) => b.socket.frames('strokeProgress');
const framePoints = (b: FakeBoard) => progress(b).reduce((n, f) => n + f.points.length / 2, 0);

/** A pen line along x, one point per 8 ms, each point a real move. */
async function drawLine(b: FakeBoard, n: number, x0 = 100) {
  expect(b.engine.beginStroke(x0, 200, 1, false, { t: Date.now() })).toBe(true);
  for (let i = 1; i < n; i++) {
    await vi.advanceTimersByTimeAsync(8);
    b.engine.moveStroke(x0 + i * 2, 200 + (i % 3), {}, Date.now());
  }
}

describe('own strokes on the core path', () => {
  it('sends numbered frames with times, style and the previous tail, and commits what was sent', async () => {
    const b = await opened();
    await drawLine(b, 40);
    b.engine.endStroke();
    const frames = progress(b);
    expect(frames.length).toBeGreaterThan(5);
    expect(frames.map((f) => f.frame)).toEqual(frames.map((_, i) => i));
    expect(frames.every((f) => f.style?.color && f.brush === 1 && f.sentMs > 0n)).toBe(true);
    expect(frames[0]!.prevTail).toEqual([]);
    expect(frames[1]!.prevTail.length).toBe(2);
    expect(frames.at(-1)!.end).toBe(true);
    // Frames at most every 18 ms of the 20 ms period (the first goes at once).
    const objs = added(b);
    expect(objs).toHaveLength(1);
    expect(decodePoints(objs[0]!.props.points).length / 2).toBe(framePoints(b));
    // Every frame's first point is absolute: decoding one alone lands on the stroke.
    const committed = decodePoints(objs[0]!.props.points);
    const f3 = decodePoints(frames[3]!.points);
    const before = frames.slice(0, 3).reduce((n, f) => n + f.points.length / 2, 0);
    expect(f3[0]).toBeCloseTo(committed[2 * before]!, 1);
  });

  it('keeps to the frame period while points keep coming', async () => {
    const b = await opened();
    await drawLine(b, 60);
    const frames = progress(b);
    // 60 points over 472 ms: about one frame per 20 ms, never more than 60 a second.
    expect(frames.length).toBeLessThanOrEqual(Math.ceil(472 / CORE_FRAME_MS) + 2);
    expect(frames.length).toBeGreaterThan(472 / (2 * CORE_FRAME_MS));
    b.engine.endStroke();
  });

  it('a trap mid-stroke moves the rest of the stroke to the kit path without losing sent points', async () => {
    const rt = CoreRuntime.fromModule(module, { log: { warn: () => {}, error: () => {} } })!;
    const b = await opened(rt);
    await drawLine(b, 20);
    const sentBefore = framePoints(b);
    // The instance traps on its next point.
    const inner = rt as unknown as { ex: { bc_call: (...a: number[]) => number } };
    const real = inner.ex.bc_call;
    inner.ex = {
      ...inner.ex,
      bc_call: (...a: number[]) => {
        if (a[1] === 2) throw new WebAssembly.RuntimeError('unreachable');
        return real(...a);
      },
    };
    for (let i = 20; i < 40; i++) {
      await vi.advanceTimersByTimeAsync(8);
      b.engine.moveStroke(100 + i * 2, 200, {}, Date.now());
    }
    b.engine.endStroke();
    expect(rt.lost).toBe(1);
    const frames = progress(b);
    // Kit frames take over: no frame numbers, the end mark last.
    const kit = frames.slice(frames.findIndex((f) => f.brush === 0 && f.frame === 0 && f.tMs.length === 0));
    expect(kit.length).toBeGreaterThan(0);
    expect(frames.at(-1)!.end).toBe(true);
    expect(framePoints(b)).toBeGreaterThan(sentBefore);
    const objs = added(b);
    expect(objs).toHaveLength(1);
    expect(decodePoints(objs[0]!.props.points).length / 2).toBe(framePoints(b));
    // The next stroke runs on the rebuilt core again.
    const n = progress(b).length;
    await drawLine(b, 10, 300);
    b.engine.endStroke();
    expect(progress(b).slice(n).every((f) => f.brush === 1)).toBe(true);
  });
});

describe("others' strokes through the core", () => {
  const frame = (strokeId: string, pts: number[], o: { frame?: number; t?: number[]; end?: boolean; uid?: string } = {}) => {
    const out: number[] = [];
    let px = 0;
    let py = 0;
    for (let i = 0; i < pts.length; i += 2) {
      out.push(Math.round(pts[i]! * 10) - px, Math.round(pts[i + 1]! * 10) - py);
      px = Math.round(pts[i]! * 10);
      py = Math.round(pts[i + 1]! * 10);
    }
    return {
      case: 'strokeProgress' as const,
      value: { strokeId, pageId: 'p1', uid: o.uid ?? 'u-binh', points: out, type: ObjectType.STROKE, end: o.end ?? false, style: { color: 'red', size: 4 }, frame: o.frame ?? 0, tMs: o.t ?? [], sentMs: BigInt(Date.now()), brush: 1 },
    };
  };

  it('plays a ghost into the live map, lists the writer, and drops it when its object comes', async () => {
    const b = await opened();
    b.socket.push(frame('s1', [0, 0, 5, 5], { t: [0, 10] }));
    expect(b.engine.live.size).toBe(0); // played on the next tick
    await vi.advanceTimersByTimeAsync(16);
    expect(b.engine.live.get('s1')?.props).toMatchObject({ color: 'red', brush: 2 });
    await vi.advanceTimersByTimeAsync(40);
    expect(b.engine.live.get('s1')?.props.points).toEqual([0, 0, 5, 5]);
    expect(b.engine.getState().writingUids).toEqual(['u-binh']);
    b.play(ops.addObject('p1', stroke('s1')), 'u-binh');
    expect(b.engine.live.size).toBe(0);
    // Late frames of the committed stroke are ignored.
    b.socket.push(frame('s1', [9, 9], { frame: 1, t: [20] }));
    await vi.advanceTimersByTimeAsync(60);
    expect(b.engine.live.size).toBe(0);
  });

  it('fades a cancelled stroke out over 300 ms', async () => {
    const b = await opened();
    b.socket.push(frame('s1', [0, 0, 5, 5], { t: [0, 1] }));
    await vi.advanceTimersByTimeAsync(20);
    b.socket.push({ case: 'strokeCancel', value: { strokeId: 's1' } });
    await vi.advanceTimersByTimeAsync(160);
    const alpha = b.engine.live.get('s1')?.alpha ?? 1;
    expect(alpha).toBeGreaterThan(0);
    expect(alpha).toBeLessThan(1);
    await vi.advanceTimersByTimeAsync(200);
    expect(b.engine.live.size).toBe(0);
    // The teacher is told whose stroke it was.
    expect(b.notices.map((n) => [n.key, n.vars])).toContainEqual(['bLiveCut', { name: 'u-binh' }]);
  });

  it('drops a ghost for good when the board closes', async () => {
    const b = await opened();
    b.socket.push(frame('s1', [0, 0, 5, 5], { t: [0, 200] }));
    await vi.advanceTimersByTimeAsync(40);
    expect(b.engine.live.has('s1')).toBe(true);
    const id = b.engine.addObject('p1', stroke('late'));
    b.socket.push({ case: 'reject', value: { opId: id, reason: RejectReason.BOARD_CLOSED, n: 1 } });
    await vi.advanceTimersByTimeAsync(40);
    expect([b.engine.getState().closed, b.engine.live.size]).toEqual([true, 0]);
    // Coming back to the page has the core tell its ghosts again: none is left to tell.
    for (const page of ['p2', 'p1']) {
      b.engine.goToPage(page);
      await vi.advanceTimersByTimeAsync(40);
    }
    expect([b.engine.getState().viewPageId, b.engine.live.size]).toEqual(['p1', 0]);
  });

  it('marks a stroke that ended without its object as unsaved', async () => {
    const b = await opened();
    b.socket.push(frame('s1', [0, 0, 5, 5], { t: [0, 1], end: true }));
    await vi.advanceTimersByTimeAsync(100);
    expect(b.engine.live.get('s1')?.unsaved).toBe(false);
    await vi.advanceTimersByTimeAsync(3000);
    expect(b.engine.live.get('s1')?.unsaved).toBe(true);
  });

  it('probes the round trip every 2 s and stops on dispose', async () => {
    const b = await opened();
    const probe = vi.spyOn(b.sync, 'probeRtt');
    b.socket.push(frame('s1', [0, 0], { t: [0] }));
    expect(probe).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(CORE_RTT_MS);
    expect(probe).toHaveBeenCalledTimes(2);
    b.engine.dispose();
    await vi.advanceTimersByTimeAsync(3 * CORE_RTT_MS);
    expect(probe).toHaveBeenCalledTimes(2);
  });

  it('stays on the kit path without the runtime', async () => {
    const b = await opened(false);
    b.socket.push(frame('s1', [0, 0, 5, 5]));
    expect(b.engine.live.get('s1')?.props.points).toEqual([0, 0, 5, 5]);
  });
});

describe('the ink conditioner in the engine', () => {
  async function inkBoard(core: CoreRuntime | false) {
    const rt = CoreRuntime.fromModule(module)!;
    const b = new FakeBoard({ viewer: TEACHER, engine: { core: core === false ? false : rt, ink: { runtime: rt }, now: () => Date.now() } });
    b.engine.bind();
    await b.online(flush, { canWrite: true });
    await flush();
    return b;
  }

  it.each([
    ['the kit path', false],
    ['the core path', true],
  ] as const)('conditions a mouse stroke on a grid on %s and commits as many points as were sent', async (_, withCore) => {
    const b = await inkBoard(withCore ? CoreRuntime.fromModule(module)! : false);
    clearInkRecords();
    expect(b.engine.beginStroke(100, 100, 1, false, { grid: 1, t: Date.now() })).toBe(true);
    let sawTail = false;
    for (let i = 1; i <= 60; i++) {
      await vi.advanceTimersByTimeAsync(8);
      // A slow diagonal on whole pixels: a staircase.
      b.engine.moveStrokeBatch([100 + Math.round(i * 0.6), 100 + Math.round(i * 0.25), Date.now()]);
      const own = b.engine.ownStroke()!;
      // Drawn ahead of what was sent: the provisional tail.
      if (own.props.points.length > 2 * Math.max(1, framePoints(b))) sawTail = true;
    }
    b.engine.endStroke();
    expect(sawTail).toBe(true);
    const objs = added(b);
    expect(objs).toHaveLength(1);
    expect(decodePoints(objs[0]!.props.points).length / 2).toBe(framePoints(b));
    expect(inkStats()).toHaveLength(1);
    expect(inkStats()[0]!.fellBack).toBe(false);
  });
});
