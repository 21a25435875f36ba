import { describe, expect, it } from 'vitest';
import type { BoardEngine } from '../engine';
import { attachBoardInput, type InputCallbacks } from './attach';
import type { InputEngine } from './engine-port';
import { fakeEngine, fakeEnv, OPEN_MATH, FakeLayer, pointer, type FakeEngineOptions, type PointerInit } from './fakes';

// The real engine has today's commands; the rest are optional.
const _realEngineFits: InputEngine = null as unknown as BoardEngine;
void _realEngineFits;

interface RigOptions extends FakeEngineOptions {
  dpr?: number;
  trace?: boolean;
  callbacks?: Partial<InputCallbacks>;
}

/** A touch layer 1000 × 500 px at the origin; board units are twice the pixels. */
function rig(o: RigOptions = {}) {
  const layer = new FakeLayer();
  const fe = fakeEngine(o);
  const { env, clock, window, traces } = fakeEnv({ dpr: o.dpr, trace: o.trace });
  const told: string[] = [];
  const cb: InputCallbacks = {
    toBoard: (x, y) => ({ x: x * 2, y: y * 2 }),
    toFrac: (x, y) => ({ u: x / 1000, v: y / 500 }),
    boxSize: () => ({ width: 1000, height: 500 }),
    onNotYours: () => told.push('notYours'),
    onReadonlyTap: () => told.push('readonly'),
    onSelect: (id) => told.push(`select:${id}`),
    onFocus: () => told.push('focus'),
    ...o.callbacks,
  };
  const detach = attachBoardInput(layer, fe.engine as InputEngine, cb, env);
  const fire = (type: string) => (init: PointerInit = {}) => layer.fire(type, pointer(init, clock.t));
  const at = (ms: number) => {
    clock.t = 10_000 + ms;
  };
  return { layer, ...fe, env, clock, window, traces, told, detach, at, down: fire('pointerdown'), move: fire('pointermove'), raw: fire('pointerrawupdate'), up: fire('pointerup'), cancel: fire('pointercancel'), lost: fire('lostpointercapture'), fire: layer.fire.bind(layer) };
}

const finger = (id: number, x = 100, y = 100, over: PointerInit = {}): PointerInit => ({ pointerId: id, pointerType: 'touch', isPrimary: id === 11, clientX: x, clientY: y, width: 20, buttons: 1, ...over });
const pen = (over: PointerInit = {}): PointerInit => ({ pointerId: 5, pointerType: 'pen', ...over });

describe('palm rejection', () => {
  it.each([
    ['1 s after the pen', 1000, 20, false],
    ['2 s after the pen', 2000, 20, true],
    ['a contact 70 px wide', 5000, 70, false],
    ['a contact 50 px wide', 5000, 50, true],
  ])('a finger %s draws: %s', (_, after, width, draws) => {
    const r = rig();
    r.down(pen({ clientX: 10, clientY: 10 }));
    r.up(pen());
    r.at(after);
    r.clear();
    r.down(finger(11, 100, 100, { width }));
    expect(r.names().includes('beginStroke')).toBe(draws);
    r.move(finger(11, 120, 100, { width }));
    expect(r.names().includes('moveStrokeBatch')).toBe(draws);
  });

  it('counts a pen hovering or moving as the hand being there', () => {
    const r = rig();
    r.at(0);
    r.move(pen({ buttons: 0 }));
    r.at(1400);
    r.down(finger(11));
    expect(r.of('beginStroke')).toHaveLength(0);
  });
});

describe('second finger', () => {
  it.each([
    [100, true],
    [130, false],
    [200, false],
  ])('a second finger %i ms into a finger stroke turns it into a pinch: %s', (ms, pinches) => {
    const r = rig();
    r.down(finger(11, 100, 100));
    r.move(finger(11, 110, 100));
    r.at(ms);
    r.down(finger(12, 300, 100));
    expect(r.of('abortStroke')).toHaveLength(pinches ? 1 : 0);
    r.move(finger(12, 400, 100));
    r.move(finger(11, 120, 100));
    if (pinches) {
      expect(r.of('pinch').at(-1)).toEqual(['pinch', { x: 0, y: 0, zoom: 1 }, { u: 0.11, v: 0.2 }, { u: 0.3, v: 0.2 }, { u: 0.12, v: 0.2 }, { u: 0.4, v: 0.2 }]);
      expect(r.of('moveStrokeBatch')).toHaveLength(1);
      expect(r.of('endStroke')).toHaveLength(0);
    } else {
      // The stroke goes on; the second finger does nothing until it lifts.
      expect(r.of('pinch')).toHaveLength(0);
      expect(r.of('moveStrokeBatch')).toHaveLength(2);
      r.up(finger(11, 120, 100));
      expect(r.of('endStroke')).toHaveLength(1);
      r.move(finger(12, 410, 100));
      expect(r.of('moveStrokeBatch')).toHaveLength(2);
    }
  });

  it('after a pinch the finger left down draws nothing until it lifts too', () => {
    const r = rig();
    r.down(finger(11, 100, 100));
    r.down(finger(12, 300, 100));
    r.move(finger(12, 350, 100));
    expect(r.of('pinch')).toHaveLength(1);
    r.up(finger(11));
    expect(r.of('viewGestureEnd')).toHaveLength(1);
    r.clear();
    r.move(finger(12, 360, 100));
    r.move(finger(12, 370, 100));
    expect(r.calls).toEqual([]);
    r.up(finger(12));
    r.at(1000);
    r.down(finger(11, 50, 50));
    expect(r.names()).toEqual(['beginStroke']);
  });

  it('ignores a third finger while a pinch runs', () => {
    const r = rig();
    r.down(finger(11, 100, 100));
    r.down(finger(12, 300, 100));
    r.down(finger(13, 500, 100, { isPrimary: false }));
    r.move(finger(13, 520, 100));
    expect(r.names()).toEqual(['beginStroke', 'abortStroke']);
  });

  it.each([
    ['a young marquee is cancelled', { tool: 'select', press: 'marquee' }, 50, ['cancelGestures'], true],
    ['an old marquee goes on', { tool: 'select', press: 'marquee' }, 300, [], false],
    ['a one-finger pan ends, however old', { tool: 'hand' }, 5000, ['viewGestureEnd'], true],
    ['a young erase goes on', { tool: 'eraser' }, 50, [], false],
  ] as const)('%s', (_, o, ms, ended, pinches) => {
    const r = rig({ state: { tool: o.tool }, press: 'press' in o ? o.press : undefined });
    r.down(finger(11, 100, 100));
    r.clear();
    r.at(ms);
    r.down(finger(12, 300, 100));
    expect(r.names()).toEqual(ended);
    r.move(finger(12, 320, 100));
    expect(r.of('pinch')).toHaveLength(pinches ? 1 : 0);
  });

  it('ignores a finger that lands while the mouse or pen draws', () => {
    const r = rig();
    r.down(pen());
    r.at(2000);
    r.down(finger(11));
    r.down(finger(12, 200));
    r.move(finger(12, 250));
    expect(r.names()).toEqual(['beginStroke']);
  });

  it('goes on with the pen stroke when a finger that landed meanwhile lifts', () => {
    const r = rig();
    r.down(pen({ clientX: 10, clientY: 10 }));
    r.at(2000);
    r.down(finger(11));
    r.up(finger(11, 100, 100, { buttons: 0 }));
    r.move(pen({ clientX: 40, clientY: 10, buttons: 1 }));
    expect(r.names()).toEqual(['beginStroke', 'moveStrokeBatch']);
  });

  it('no pinch before the view is ready', () => {
    const r = rig({ display: null });
    r.down(finger(11, 100, 100));
    r.down(finger(12, 300, 100));
    r.move(finger(12, 350, 100));
    expect(r.names()).toEqual(['beginStroke', 'abortStroke']);
  });
});

describe('strokes', () => {
  it.each([
    ['pen', 0.5, 1],
    ['pen', 1, 1.3],
    ['pen', 0.1, 0.76],
    ['pen', 0, 1],
    ['pen', Number.NaN, 1],
    ['mouse', 0.9, 1],
  ])('%s with pressure %d begins at scale %d', (pointerType, pressure, scale) => {
    const r = rig();
    r.down({ pointerType, pointerId: 3, pressure, clientX: 10, clientY: 20 });
    const [, x, y, s, touch] = r.of('beginStroke')[0]!;
    expect([x, y, touch]).toEqual([20, 40, false]);
    expect(s).toBeCloseTo(scale, 10);
  });

  it('sends all coalesced samples of one move in one batch, each with its own time', () => {
    const r = rig();
    r.down({ clientX: 0, clientY: 0 });
    r.move({ clientX: 3, clientY: 3, shiftKey: true, coalesced: [{ clientX: 1, clientY: 1, timeStamp: 10_001 }, { clientX: 2, clientY: 2, timeStamp: 10_002 }, { clientX: 3, clientY: 3, timeStamp: 10_003 }] });
    expect(r.of('moveStrokeBatch')).toEqual([['moveStrokeBatch', [2, 2, 10_001, 4, 4, 10_002, 6, 6, 10_003], { shift: true, alt: false }]]);
  });

  it.each([
    ['an empty list', undefined],
    ['no facility', null],
  ])('takes the event itself when the coalesced list is %s', (_, coalesced) => {
    const r = rig();
    r.down({});
    r.move({ clientX: 5, clientY: 6, coalesced });
    expect(r.of('moveStrokeBatch')[0]![1]).toEqual([10, 12, 10_000]);
  });

  // Samples at x = 1, 2, 3 (board 2, 4, 6), 1 ms apart after the press at 10 000.
  const at3 = (x: number) => ({ clientX: x, clientY: 0, timeStamp: 10_000 + x });
  // Each batch with the step that sent it.
  it.each([
    {
      name: 'raw updates carry the samples at once; the pointer moves that repeat them add nothing',
      rawBefore: true,
      steps: [['raw', [1, 2]], ['move', [1, 2]], ['raw', [3]], ['move', [3]]],
      batches: [[0, [2, 0, 10_001, 4, 0, 10_002]], [2, [6, 0, 10_003]]],
    },
    {
      name: 'a pointer move brings what the raw updates did not',
      rawBefore: true,
      steps: [['raw', [1]], ['move', [1, 2, 3]]],
      batches: [[0, [2, 0, 10_001]], [1, [4, 0, 10_002, 6, 0, 10_003]]],
    },
    {
      name: 'without a raw update before the press, the pointer moves carry them and raw updates are left alone',
      rawBefore: false,
      steps: [['raw', [1]], ['move', [1, 2]], ['raw', [3]], ['move', [3]]],
      batches: [[1, [2, 0, 10_001, 4, 0, 10_002]], [3, [6, 0, 10_003]]],
    },
  ])('$name', ({ rawBefore, steps, batches }) => {
    const r = rig();
    if (rawBefore) r.raw({ buttons: 0, clientX: 0, clientY: 0, coalesced: null });
    r.down({ clientX: 0, clientY: 0 });
    const sent: [number, unknown][] = [];
    (steps as [string, number[]][]).forEach(([kind, xs], i) => {
      const list = xs.map(at3);
      const before = r.of('moveStrokeBatch').length;
      (kind === 'raw' ? r.raw : r.move)({ ...list.at(-1)!, coalesced: list });
      for (const c of r.of('moveStrokeBatch').slice(before)) sent.push([i, c[1]]);
    });
    expect(sent).toEqual(batches);
  });

  it('with raw updates, keeps samples of one millisecond at two places, and drops a repeat and one older than the last', () => {
    const r = rig();
    r.raw({ buttons: 0, coalesced: null });
    r.down({ clientX: 0, clientY: 0 });
    const s = (x: number, timeStamp: number) => ({ clientX: x, clientY: 0, timeStamp });
    r.raw({ ...s(2, 10_001), coalesced: [s(1, 10_001), s(2, 10_001)] });
    r.move({ ...s(3, 10_002), coalesced: [s(1, 10_001), s(2, 10_001), s(1, 10_000), s(3, 10_002)] });
    expect(r.of('moveStrokeBatch').map((c) => c[1])).toEqual([[2, 0, 10_001, 4, 0, 10_001], [6, 0, 10_002]]);
  });

  it('does not unpack a pointer move whose newest sample a raw update brought', () => {
    const r = rig();
    r.raw({ buttons: 0, coalesced: null });
    r.down({ clientX: 0, clientY: 0 });
    r.raw({ ...at3(2), coalesced: [at3(1), at3(2)] });
    let unpacked = 0;
    r.fire('pointermove', { ...pointer(at3(2), 10_002), getCoalescedEvents: () => (unpacked++, []) });
    expect(unpacked).toBe(0);
    expect(r.of('moveStrokeBatch')).toHaveLength(1);
  });

  it('takes raw updates only for the kind of pointer that sent them before the press, and never from a mouse without a button', () => {
    const r = rig();
    r.raw({ pointerType: 'mouse', buttons: 0 });
    r.down(pen({ clientX: 0, clientY: 0 }));
    r.raw(pen({ ...at3(1), coalesced: null }));
    expect(r.of('moveStrokeBatch')).toEqual([]);
    r.move(pen({ ...at3(1), coalesced: null }));
    expect(r.of('moveStrokeBatch').map((c) => c[1])).toEqual([[2, 0, 10_001]]);
    r.up(pen(at3(1)));
    r.down({ clientX: 0, clientY: 0 });
    r.raw({ ...at3(2), coalesced: null });
    r.raw({ ...at3(3), buttons: 0, coalesced: null });
    r.move({ ...at3(3), buttons: 0, coalesced: null });
    expect(r.of('moveStrokeBatch').map((c) => c[1])).toEqual([[2, 0, 10_001], [4, 0, 10_002]]);
    expect(r.of('endStroke')).toHaveLength(2);
  });

  it('runs the begin and every move of a stroke through the canvas, and nothing else', () => {
    const ran: string[] = [];
    const r = rig({
      callbacks: {
        inking: <T,>(run: () => T): T => {
          const before = r.names().length;
          const out = run();
          ran.push(...r.names().slice(before));
          return out;
        },
      },
    });
    r.down({ clientX: 0, clientY: 0 });
    r.move({ ...at3(1), coalesced: null });
    r.up(at3(1));
    r.state.tool = 'eraser';
    r.down({ clientX: 0, clientY: 0 });
    r.move({ ...at3(2), coalesced: null });
    r.up(at3(2));
    expect(ran).toEqual(['beginStroke', 'moveStrokeBatch']);
  });

  it.each([
    ['close to the clock', 9_500, 9_500],
    ['on another origin', 1_700_000_000_000, 10_000],
  ])('uses the event stamp when it is %s', (_, stamp, t) => {
    const r = rig();
    r.down({ timeStamp: stamp });
    expect(r.of('beginStroke')[0]![5]).toEqual({ grid: 0, t });
  });

  it('passes the finger flag and does nothing more when the engine refuses', () => {
    const r = rig({ begin: false });
    r.down(finger(11));
    expect(r.of('beginStroke')[0]![4]).toBe(true);
    expect(r.layer.captured.size).toBe(0);
    r.move(finger(11, 150));
    r.up(finger(11, 150));
    expect(r.names()).toEqual(['beginStroke']);
  });

  it('captures the pointer and releases it on the pointer up', () => {
    const r = rig();
    const e = r.down({});
    expect(e.prevented).toBe(true);
    expect([...r.layer.captured]).toEqual([1]);
    r.up({ buttons: 0 });
    expect(r.layer.captured.size).toBe(0);
    expect(r.names()).toEqual(['beginStroke', 'endStroke']);
  });
});

describe('the mouse grid', () => {
  const moveThenPress = (dpr: number, positions: number[], pointerType = 'mouse') => {
    const r = rig({ dpr });
    for (const p of positions) r.move({ clientX: p, clientY: p + 100, buttons: 0, pointerType });
    r.down({ clientX: 40, clientY: 40, pointerType });
    return (r.of('beginStroke')[0]![5] as { grid: number }).grid;
  };
  it.each([
    ['whole pixels', 1, [1, 2, 3, 4, 5, 6, 7, 8], 1],
    ['half pixels at dpr 2', 2, [1.5, 2, 3.5, 4, 5.5, 6, 7.5, 8], 0.5],
    ['fewer than 8 positions', 1, [1, 2, 3, 4, 5, 6], 0],
    ['fractional positions', 1, [1.3, 2.7, 3.1, 4.2, 5, 6, 7, 8], 0],
  ])('%s give a step of %#', (_, dpr, positions, step) => {
    expect(moveThenPress(dpr, positions)).toBe(step);
  });

  it('passes no step for a pen', () => {
    expect(moveThenPress(1, [1, 2, 3, 4, 5, 6, 7, 8, 9], 'pen')).toBe(0);
  });

  it('hands a mouse stroke trace to the trace store, never a cancelled one', () => {
    const r = rig({ trace: true, dpr: 2 });
    r.down({ clientX: 1, clientY: 2 });
    r.move({ clientX: 3, clientY: 4 });
    r.up({ buttons: 0 });
    expect(r.traces).toEqual([{ pointerType: 'mouse', dpr: 2, grid: 0, unitsPerPx: 1, events: [1, 2, 10_000, 3, 4, 10_000] }]);
    r.down({});
    r.cancel({});
    r.down(pen());
    r.up(pen());
    expect(r.traces).toHaveLength(1);
  });
});

describe('lost pointer ups', () => {
  it('the next press finishes the old stroke as a normal release', () => {
    const r = rig();
    r.down({ clientX: 1 });
    r.down({ clientX: 50 });
    expect(r.names()).toEqual(['beginStroke', 'endStroke', 'beginStroke']);
  });

  it('a mouse move with no button held is the release', () => {
    const r = rig();
    r.down({});
    r.move({ clientX: 5, buttons: 0 });
    expect(r.names()).toEqual(['beginStroke', 'endStroke']);
  });

  it.each([
    ['pointer cancel', 'cancel', 'pen', ['endStroke']],
    ['lost capture', 'lost', 'pen', ['endStroke']],
    ['pointer cancel', 'cancel', 'select', ['cancelGestures']],
    ['lost capture', 'lost', 'select', ['cancelGestures']],
    ['pointer up', 'up', 'select', ['releaseSelect']],
    ['pointer up', 'up', 'eraser', ['endErase']],
    ['pointer up', 'up', 'laser', ['laserUp']],
  ] as const)('%s finishes a %s gesture with %j', (_, how, tool, tail) => {
    const r = rig({ state: { tool, canLaser: true } });
    r.down({});
    r.clear();
    r[how]({ buttons: 0 });
    expect(r.names()).toEqual(tail);
  });

  it('ignores a capture release refused because capture is gone', () => {
    const r = rig();
    r.down({});
    r.layer.captured.clear();
    r.up({ buttons: 0 });
    expect(r.layer.refusedReleases).toBe(1);
    expect(r.names()).toEqual(['beginStroke', 'endStroke']);
  });
});

describe('the press by state and tool', () => {
  it('with a text box open and the pen held, a tap only closes the box', () => {
    const r = rig({ state: { textEdit: 't1', tool: 'pen' } });
    r.down({});
    expect(r.names()).toEqual(['finishText']);
    expect(r.told).toEqual([]);
  });

  it('with the text tool held, the tap goes on to open a new box at the point', () => {
    const r = rig({ state: { textEdit: 't1', tool: 'text' } });
    const e = r.down({ clientX: 7, clientY: 8 });
    expect(r.calls).toEqual([['tapText', 14, 16]]);
    expect(e.prevented).toBe(true);
    expect(r.told).toEqual([]);
  });

  it('closes an open formula when the student may no longer write', () => {
    const r = rig({ state: { mathEdit: OPEN_MATH, tool: 'math', canWrite: false } });
    r.down({});
    expect(r.names()).toEqual(['finishMath']);
  });

  it.each<[string, boolean, boolean, string[]]>([
    ['a formula in its box is committed by a press elsewhere', false, true, ['finishMath']],
    ['a formula edited in place is left to its own editor', true, true, []],
    ['a formula edited in place closes once writing is taken away', true, false, ['finishMath']],
  ])('%s', (_name, direct, canWrite, want) => {
    const r = rig({ state: { mathEdit: { ...OPEN_MATH, direct }, tool: 'select', canWrite } });
    r.down({});
    expect(r.names()).toEqual(want);
  });

  it('a read-only tap tells why; while zoomed the drag pans the private view', () => {
    const r = rig({ state: { canWrite: false } });
    r.down({});
    r.up({});
    expect(r.told).toEqual(['focus', 'readonly']);
    expect(r.calls).toEqual([]);

    const z = rig({ state: { canWrite: false }, display: { x: 0, y: 0, zoom: 2 } });
    z.layer.style.cursor = 'crosshair';
    z.down({ clientX: 500, clientY: 250 });
    expect(z.layer.style.cursor).toBe('grabbing');
    z.move({ clientX: 250, clientY: 375 });
    z.up({ buttons: 0 });
    expect(z.calls).toEqual([['panBy', -0.25, 0.25], ['viewGestureEnd']]);
    expect(z.layer.style.cursor).toBe('crosshair');
    expect(z.told).toEqual(['focus']);
  });

  it('a student with the laser allowed points with it on a read-only board', () => {
    const r = rig({ state: { canWrite: false, canLaser: true, tool: 'laser' } });
    r.down({ clientX: 1, clientY: 1 });
    r.move({ clientX: 2, clientY: 2 });
    r.up({ buttons: 0 });
    expect(r.calls).toEqual([['laserDown', 2, 2], ['laserMove', 4, 4], ['laserUp']]);
  });

  it('a laser press that became a spotlight starts no drag', () => {
    const r = rig({ state: { tool: 'laser', canLaser: true }, laser: false });
    r.down({});
    r.up({ buttons: 0 });
    expect(r.names()).toEqual(['laserDown']);
    expect(r.layer.captured.size).toBe(0);
  });

  it('tells "not yours" once per erase drag', () => {
    const r = rig({ state: { tool: 'eraser' }, erase: 'notYours' });
    r.down({});
    r.move({ clientX: 5 });
    r.move({ clientX: 6 });
    r.up({ buttons: 0 });
    r.down({});
    expect(r.told.filter((t) => t === 'notYours')).toHaveLength(2);
    expect(r.of('eraseAt')).toHaveLength(4);
  });

  it.each([
    ['mouse', 10, 'drag', true],
    ['touch', 22, 'drag', true],
    ['mouse', 10, 'tap', false],
  ] as const)('select with a %s: tolerance %i px times units per px; a drag only on "drag" or "marquee"', (pointerType, px, answer, drags) => {
    const r = rig({ state: { tool: 'select', selection: ['o1'] }, unitsPerPx: 0.5, press: answer });
    r.down({ pointerType, pointerId: 11, shiftKey: true });
    expect(r.calls[0]).toEqual(['pressSelect', 0, 0, { shift: true, tol: px * 0.5, rotGap: 14 }]);
    expect(r.told).toContain('select:o1');
    r.move({ pointerType, pointerId: 11, clientX: 3, altKey: true });
    expect(r.of('dragSelect')).toEqual(drags ? [['dragSelect', 6, 0, { shift: false, alt: true }]] : []);
  });

  it.each([
    ['Space held', { tool: 'pen' }, true, { button: 0 }],
    ['the middle button', { tool: 'pen' }, false, { button: 1, buttons: 4 }],
    ['the hand tool', { tool: 'hand' }, false, { button: 0 }],
  ] as const)('%s pans', (_, state, space, init) => {
    const r = rig({ state });
    if (space) r.window.fire('keydown', { code: 'Space', repeat: false, target: {} });
    r.down({ clientX: 250, clientY: 125, ...init });
    r.move({ clientX: 500, clientY: 250, ...init });
    r.up({ ...init, buttons: 0 });
    expect(r.calls).toEqual([['panBy', 0.25, 0.25], ['viewGestureEnd']]);
  });

  it('Space typed into a field, or released, or lost with the window does not pan', () => {
    for (const after of [
      (r: ReturnType<typeof rig>) => r.window.fire('keyup', { code: 'Space' }),
      (r: ReturnType<typeof rig>) => r.window.fire('blur', {}),
    ]) {
      const r = rig();
      r.window.fire('keydown', { code: 'Space', repeat: false, target: {} });
      after(r);
      r.down({});
      expect(r.names()).toEqual(['beginStroke']);
    }
    const f = rig();
    f.window.fire('keydown', { code: 'Space', repeat: false, target: { tagName: 'INPUT' } });
    f.down({});
    expect(f.names()).toEqual(['beginStroke']);
  });

  it('ignores other mouse buttons, and the image tool does nothing', () => {
    const r = rig();
    r.down({ button: 2 });
    const i = rig({ state: { tool: 'image' } });
    i.down({});
    expect([...r.calls, ...i.calls]).toEqual([]);
  });

  it('gives focus to the board unless an editor or the text and formula tools keep it', () => {
    const cases = [
      [{ tool: 'pen' }, true],
      [{ tool: 'text' }, false],
      [{ tool: 'math', canWrite: false }, true],
      [{ tool: 'pen', textEdit: 't' }, false],
    ] as const;
    for (const [state, focus] of cases) {
      const r = rig({ state });
      r.down({});
      expect(r.told.includes('focus')).toBe(focus);
    }
  });
});

describe('hover, double click, leave', () => {
  it('hover tells the shared pointer and takes the cursor the engine gives', () => {
    const r = rig({ hoverCursor: 'nwse-resize', unitsPerPx: 2 });
    r.move({ clientX: 4, clientY: 5, buttons: 0 });
    expect(r.calls).toEqual([['pointerHover', 8, 10], ['hoverCursor', 8, 10, { tol: 20, rotGap: 56 }]]);
    expect(r.layer.style.cursor).toBe('nwse-resize');
    r.fire('pointerleave', {});
    expect(r.names().at(-1)).toBe('pointerLeave');
  });

  it('keeps the cursor when the engine answers empty, and fingers do not hover', () => {
    const r = rig();
    r.layer.style.cursor = 'crosshair';
    r.move({ buttons: 0 });
    r.move(finger(11));
    expect(r.layer.style.cursor).toBe('crosshair');
    expect(r.of('pointerHover')).toHaveLength(1);
  });

  it.each([
    ['select', true],
    ['hand', true],
    ['pen', false],
  ] as const)('a double click with the %s tool opens a formula: %s', (tool, opens) => {
    const r = rig({ state: { tool } });
    const e = r.fire('dblclick', pointer({ clientX: 3, clientY: 4 }, 0));
    expect(r.calls).toEqual(opens ? [['editMathAt', 6, 8]] : []);
    expect(e.prevented).toBe(opens);
  });
});

describe('wheel and WebKit gestures', () => {
  const wheel = (o: Partial<{ deltaX: number; deltaY: number; deltaMode: number; ctrlKey: boolean; metaKey: boolean; shiftKey: boolean }>) => {
    const e = { deltaX: 0, deltaY: 0, deltaMode: 0, ctrlKey: false, metaKey: false, shiftKey: false, clientX: 250, clientY: 100, prevented: false, preventDefault: () => (e.prevented = true), ...o };
    return e;
  };

  it.each([
    ['Ctrl, line mode', { ctrlKey: true, deltaY: 100, deltaMode: 1 }, Math.exp(-4)],
    ['Ctrl, pixel mode', { ctrlKey: true, deltaY: 100 }, 0.7788],
    ['Cmd, pixel mode, out', { metaKey: true, deltaY: -100 }, 1.284],
  ])('%s zooms around the pointer', (_, o, factor) => {
    const r = rig();
    const e = r.fire('wheel', wheel(o));
    expect(e.prevented).toBe(true);
    const [, u, v, f] = r.calls[0]!;
    expect([u, v]).toEqual([0.25, 0.2]);
    expect(f).toBeCloseTo(factor, 3);
  });

  it('leaves the plain wheel to the page at fit zoom', () => {
    const r = rig({ display: { x: 0, y: 0, zoom: 1 } });
    const e = r.fire('wheel', wheel({ deltaY: 100 }));
    expect(e.prevented).toBe(false);
    expect(r.calls).toEqual([]);
  });

  it.each([
    ['plain', { deltaX: 10, deltaY: 50 }, [-0.01, -0.1]],
    ['line mode', { deltaY: 3, deltaMode: 1 }, [0, -0.096]],
    ['Shift: the vertical delta pans sideways', { deltaY: 50, shiftKey: true }, [-0.05, 0]],
    ['Shift with the delta already moved to x', { deltaX: 50, shiftKey: true }, [-0.05, 0]],
  ])('pans while zoomed: %s', (_, o, [du, dv]) => {
    const r = rig({ display: { x: 0, y: 0, zoom: 2 } });
    expect(r.fire('wheel', wheel(o)).prevented).toBe(true);
    const [name, a, b] = r.calls[0]!;
    expect(name).toBe('panBy');
    expect(a).toBeCloseTo(du!, 9);
    expect(b).toBeCloseTo(dv!, 9);
  });

  it('registers the wheel as not passive', () => {
    expect(rig().layer.options.get('wheel')).toEqual({ passive: false });
  });

  it('zooms by each WebKit gesture step relative to the last', () => {
    const r = rig();
    const g = (scale: number) => ({ scale, clientX: 500, clientY: 250, prevented: false, preventDefault() {} });
    r.fire('gesturestart', g(1));
    r.fire('gesturechange', g(1.5));
    r.fire('gesturechange', g(3));
    r.fire('gesturechange', g(0));
    r.fire('gestureend', g(3));
    expect(r.calls).toEqual([['zoomAt', 0.5, 0.5, 1.5], ['zoomAt', 0.5, 0.5, 2], ['viewGestureEnd']]);
  });
});

describe('attachment', () => {
  it('the detach function removes every listener it registered', () => {
    const r = rig();
    expect(r.layer.count()).toBe(12);
    expect(r.window.count()).toBe(3);
    r.detach();
    expect(r.layer.count() + r.window.count()).toBe(0);
  });

  it('works with an engine that has only the ink commands', () => {
    const layer = new FakeLayer();
    const { engine, calls } = fakeEngine({ state: { tool: 'select' } });
    const { env } = fakeEnv();
    const inkOnly: InputEngine = {
      getState: engine.getState,
      beginStroke: engine.beginStroke,
      moveStrokeBatch: engine.moveStrokeBatch,
      endStroke: engine.endStroke,
      abortStroke: engine.abortStroke,
      eraseAt: engine.eraseAt,
      endErase: engine.endErase,
      setTool: engine.setTool,
      pickTool: engine.pickTool,
    };
    attachBoardInput(layer, inkOnly, { toBoard: (x, y) => ({ x, y }) }, env);
    for (const type of ['pointerdown', 'pointermove', 'pointerup', 'dblclick', 'pointerleave']) layer.fire(type, pointer({}, 10_000));
    layer.fire('wheel', { deltaX: 0, deltaY: 10, deltaMode: 0, ctrlKey: true, metaKey: false, shiftKey: false, clientX: 0, clientY: 0, preventDefault() {} });
    expect(calls).toEqual([]);
  });
});
