import { describe, expect, it, vi } from 'vitest';
import { ObjectType, RejectReason } from '../../generated/moravine/collab/v1/op_pb';
import { decodePoints } from '../model/convert';
import { ops } from '../model/ops';
import { FakeBoard, stroke } from './fake-board';
import { flush, useBoardTestClock } from './fake-clock';
import { FRAME_GAP_MS, PINCH_WINDOW_MS } from './own-stroke';
import type { PenFront } from './pen-front';
import type { UndoEntry } from './seams';

useBoardTestClock();

const STUDENT = { id: 'u-an', isTeacher: false };
const TEACHER = { id: 'u-gv', isTeacher: true };

async function opened(o: ConstructorParameters<typeof FakeBoard>[0] = {}, canWrite = true) {
  const b = new FakeBoard({ viewer: TEACHER, ...o });
  const undo: UndoEntry[] = [];
  b.engine.seams.undoPush = (e) => undo.push(e);
  b.engine.bind();
  await b.online(flush, { canWrite });
  await flush();
  return { b, undo };
}

const added = (b: FakeBoard) => b.socket.ops().filter((op) => op.kind.case === 'addObject').map((op) => (op.kind.value as { object: { id: string; groupId: string; props: { points: number[]; ink: Uint8Array; brush: number; size: number }; type: ObjectType } }).object);
const progress = (b: FakeBoard) => b.socket.frames('strokeProgress');

function draw(b: FakeBoard, pts: number[], o: { touch?: boolean } = {}) {
  expect(b.engine.beginStroke(pts[0]!, pts[1]!, 1, o.touch ?? false)).toBe(true);
  for (let i = 2; i < pts.length; i += 2) b.engine.moveStroke(pts[i]!, pts[i + 1]!);
}

describe('pen strokes', () => {
  it('commits 1,500 points as 600, 600 and 302 sharing the stroke id, with one undo entry', async () => {
    const { b, undo } = await opened();
    const pts = Array.from({ length: 3000 }, (_, i) => (i % 2 === 0 ? i : 0));
    draw(b, pts);
    b.engine.endStroke();
    const objs = added(b);
    expect(objs.map((o) => decodePoints(o.props.points).length / 2)).toEqual([600, 600, 302]);
    const id = objs[0]!.id;
    expect(objs.every((o) => o.groupId === id)).toBe(true);
    expect(new Set(objs.map((o) => o.id)).size).toBe(3);
    expect(undo).toHaveLength(1);
    expect(undo[0]).toMatchObject({ kind: 'batch', items: [{ kind: 'add' }, { kind: 'add' }, { kind: 'add' }] });
    // The last frame carried the end mark and the stroke id the objects replace.
    expect(progress(b).at(-1)).toMatchObject({ strokeId: id, end: true });
  });

  it('makes a click a two-point stroke half a unit long', async () => {
    const { b } = await opened();
    draw(b, [10, 10]);
    b.engine.endStroke();
    expect(decodePoints(added(b)[0]!.props.points)).toEqual([10, 10, 10.5, 10]);
    expect(added(b)[0]!.groupId).toBe('');
  });

  it('drops raw points closer than 0.75 units and paces frames within the server budget', async () => {
    const { b } = await opened();
    draw(b, [0, 0, 0.5, 0, 1, 0, 2, 0]);
    // The first move sent at once; what follows waits for the frame gap.
    expect(progress(b)).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(FRAME_GAP_MS);
    const frames = progress(b);
    expect(frames).toHaveLength(2);
    expect(frames.flatMap((f) => decodePoints(f.points))).toEqual([0, 0, 1, 0, 2, 0]);
    // Each frame's first point is absolute, and each carries the style.
    expect(decodePoints(frames[1]!.points)).toEqual([2, 0]);
    expect(frames.every((f) => f.style?.color === 'black')).toBe(true);
    expect(FRAME_GAP_MS).toBeGreaterThanOrEqual(1000 / 60);
  });

  it('sends nothing during a finger stroke pinch window, and nothing at all when a second finger aborts it', async () => {
    const { b } = await opened();
    draw(b, [0, 0, 5, 0, 10, 0], { touch: true });
    expect(progress(b)).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(PINCH_WINDOW_MS - 10);
    b.engine.abortStroke();
    await vi.advanceTimersByTimeAsync(500);
    expect(progress(b)).toHaveLength(0);
    expect(added(b)).toHaveLength(0);
    expect(b.engine.drawing()).toBe(false);
  });

  it('lets a finger stroke that outlives the window show its points', async () => {
    const { b } = await opened();
    draw(b, [0, 0, 5, 0], { touch: true });
    await vi.advanceTimersByTimeAsync(PINCH_WINDOW_MS);
    expect(progress(b).flatMap((f) => decodePoints(f.points))).toEqual([0, 0, 5, 0]);
  });

  it('gives brush 2 ink, one byte per point, sliced with the pieces, when the pen is loaded', async () => {
    const pen: PenFront = { penInk: (p) => Uint8Array.from({ length: p.length / 2 }, (_, i) => i % 256), inkForPiece: () => null };
    const { b } = await opened({ engine: { pen } });
    draw(b, Array.from({ length: 1400 }, (_, i) => (i % 2 === 0 ? i : 0)));
    b.engine.endStroke();
    const [a, c] = added(b);
    expect([a!.props.brush, a!.props.ink.length, c!.props.ink.length]).toEqual([2, 600, 101]);
    // The repeated joint point has the same byte in both pieces.
    expect(c!.props.ink[0]).toBe(a!.props.ink[599]);
  });

  it('refuses a stroke with a full queue, and one where the viewer may not write', async () => {
    const { b } = await opened();
    vi.spyOn(b.sync, 'getState').mockReturnValue({ ...b.sync.getState(), queueFull: true });
    expect(b.engine.beginStroke(0, 0)).toBe(false);
    expect(b.notices.at(-1)?.key).toBe('bFull');
    const s = await opened({ viewer: STUDENT }, false);
    expect(s.b.engine.beginStroke(0, 0)).toBe(false);
  });
});

describe('highlights', () => {
  it.each([
    [200, 115, [100, 100, 200, 100]],
    [200, 120, [100, 100, 200, 120]],
  ])('dragged to (%d, %d) commits %j, sending no live frame', async (x, y, want) => {
    const { b } = await opened();
    b.engine.setTool('highlight');
    draw(b, [100, 100, x, y]);
    b.engine.endStroke();
    const [o] = added(b);
    expect(o).toMatchObject({ type: ObjectType.HIGHLIGHT, props: { size: 18, color: 'black' } });
    expect(decodePoints(o!.props.points)).toEqual(want);
    expect(progress(b)).toHaveLength(0);
  });

  it('commits nothing when shorter than 4 units', async () => {
    const { b } = await opened();
    b.engine.setTool('highlight');
    draw(b, [100, 100, 103, 100]);
    b.engine.endStroke();
    expect(added(b)).toHaveLength(0);
  });
});

describe('others drawing', () => {
  const frame = (strokeId: string, pts: number[], o: { end?: boolean; pageId?: string; uid?: string; style?: boolean } = {}) => ({
    case: 'strokeProgress' as const,
    value: {
      strokeId,
      pageId: o.pageId ?? 'p1',
      uid: o.uid ?? 'u-binh',
      points: encode(pts),
      type: ObjectType.STROKE,
      end: o.end ?? false,
      style: o.style === false ? undefined : { color: 'red', size: 4 },
    },
  });
  const encode = (pts: number[]) => {
    const out: number[] = [];
    let px = 0;
    let py = 0;
    for (let i = 0; i < pts.length; i += 2) {
      out.push(Math.round(pts[i]! * 10) - px, Math.round(pts[i + 1]! * 10) - py);
      px = Math.round(pts[i]! * 10);
      py = Math.round(pts[i + 1]! * 10);
    }
    return out;
  };

  it('appends frames to a live stroke, lists the writer, and gives up on a silent sender after 5 s', async () => {
    const { b } = await opened();
    b.socket.push(frame('s1', [0, 0, 5, 5]));
    b.socket.push(frame('s1', [10, 10]));
    expect(b.engine.live.get('s1')?.props).toMatchObject({ points: [0, 0, 5, 5, 10, 10], color: 'red', brush: 2 });
    expect(b.engine.getState().writingUids).toEqual(['u-binh']);
    expect(b.engine.cursors()).toMatchObject([{ uid: 'u-binh', x: 10, y: 10, color: 'red', stale: false, name: '' }]);
    await vi.advanceTimersByTimeAsync(2001);
    expect(b.engine.getState().writingUids).toEqual([]);
    expect(b.engine.cursors()[0]?.stale).toBe(true);
    await vi.advanceTimersByTimeAsync(3000);
    expect(b.engine.live.size).toBe(0);
  });

  it('takes the style from a later frame when the first was missed', async () => {
    const { b } = await opened();
    b.socket.push(frame('s1', [0, 0], { style: false }));
    expect(b.engine.live.get('s1')?.props.color).toBe('black');
    b.socket.push(frame('s1', [4, 4]));
    expect(b.engine.live.get('s1')?.props.color).toBe('red');
  });

  it('drops the live stroke when its object comes, on another page, and on a cancel', async () => {
    const { b } = await opened();
    b.socket.push(frame('s1', [0, 0, 5, 5]));
    b.socket.push(frame('s2', [0, 0, 5, 5]));
    b.socket.push(frame('s3', [0, 0, 5, 5]));
    b.play(ops.addObject('p1', stroke('s1')), 'u-binh');
    b.socket.push(frame('s2', [6, 6], { pageId: 'p2' }));
    b.socket.push({ case: 'strokeCancel', value: { strokeId: 's3' } });
    expect([...b.engine.live.keys()]).toEqual([]);
    // Frames of a committed stroke that arrive late are ignored.
    b.socket.push(frame('s1', [9, 9]));
    expect(b.engine.live.size).toBe(0);
  });

  it.each([
    ['an own op is refused as the board is closed', async (b: FakeBoard) => {
      const id = b.engine.addObject('p1', stroke('late'));
      b.socket.push({ case: 'reject', value: { opId: id, reason: RejectReason.BOARD_CLOSED, n: 1 } });
    }],
    ['the greeting after a reconnect says the board is closed', async (b: FakeBoard) => {
      b.socket.serverClose(1006);
      await vi.advanceTimersByTimeAsync(2000);
      b.socket.open();
      b.socket.helloOk({ closed: true });
      await vi.advanceTimersByTimeAsync(100);
    }],
  ])('drops every page\u2019s live strokes when %s', async (_n, close) => {
    const { b } = await opened();
    b.socket.push(frame('s1', [0, 0, 5, 5]));
    expect(b.engine.live.size).toBe(1);
    await close(b);
    expect([b.engine.getState().closed, b.engine.live.size]).toEqual([true, 0]);
  });

  it('ignores its own frames', async () => {
    const { b } = await opened();
    b.socket.push(frame('s1', [0, 0], { uid: TEACHER.id }));
    expect(b.engine.live.size).toBe(0);
  });
});

describe('the eraser', () => {
  it('cuts the middle of a stroke: Delete of it, AddObject of two pieces, one undo for the drag', async () => {
    const { b, undo } = await opened();
    b.engine.addObject('p1', { ...stroke('s', 0, 0), props: { points: [0, 0, 100, 0], color: 'black', size: 2 } });
    const sent = b.socket.ops().length;
    expect(b.engine.eraseAt(50, 0)).toBe('erased');
    // Cut here at once, sent in a batch.
    expect(b.engine.page('p1')!.objects.has('s')).toBe(false);
    expect(b.engine.page('p1')!.objects.size).toBe(2);
    expect(b.socket.ops()).toHaveLength(sent);
    await vi.advanceTimersByTimeAsync(60);
    const batch = b.socket.ops().slice(sent);
    expect(batch.map((op) => op.kind.case)).toEqual(['delete', 'addObject', 'addObject']);
    b.engine.endErase();
    expect(undo.at(-1)).toMatchObject({ kind: 'batch', items: [{ kind: 'del' }, { kind: 'add' }, { kind: 'add' }] });
  });

  it('cuts each wavy stroke once per move: its pieces are not cut again by the same move', async () => {
    let ids = 0;
    const { b } = await opened({ engine: { newId: () => `n${++ids}` } });
    for (let i = 0; i < 20; i++) {
      const points: number[] = [];
      for (let k = 0; k < 40; k++) points.push(40 + i * 3 + k * 2 + Math.sin(k / 3) * 5, 100 + i * 1.7 + Math.cos(k / 4) * 10);
      b.engine.addObject('p1', { ...stroke(`w${i}`, 0, 0), props: { points, color: 'black', size: 4 } });
    }
    const before = ids;
    expect(b.engine.eraseAt(90, 110)).toBe('erased');
    const pieces = [...b.engine.page('p1')!.objects.values()].filter((o) => o.id.startsWith('n'));
    // Every id made is a piece still on the page: none was made and cut again.
    expect(ids - before).toBe(pieces.length);
    // Radius 12 CSS px at one unit per px, plus half the pen's width: cut ends lie on that circle or outside.
    for (const p of pieces) {
      const ends = [p.props.points.slice(0, 2), p.props.points.slice(-2)];
      expect(ends.some(([x, y]) => Math.abs(Math.hypot(x! - 90, y! - 110) - 14) < 1e-6)).toBe(true);
    }
  });

  it('replaces a piece cut again within the batch, sending only what is left', async () => {
    const { b } = await opened();
    b.engine.addObject('p1', { ...stroke('s', 0, 0), props: { points: [0, 0, 100, 0], color: 'black', size: 2 } });
    const sent = b.socket.ops().length;
    b.engine.eraseAt(50, 0);
    b.engine.eraseAt(80, 0);
    b.engine.endErase();
    const batch = b.socket.ops().slice(sent);
    expect(batch.map((op) => op.kind.case)).toEqual(['delete', 'addObject', 'addObject', 'addObject']);
    expect(batch.filter((op) => op.kind.case === 'delete')).toHaveLength(1);
    expect(b.engine.page('p1')!.objects.size).toBe(3);
  });

  it('does not bring back a piece cut again before its Delete was echoed, when its add echoes', async () => {
    const { b } = await opened();
    b.engine.addObject('p1', { ...stroke('s', 0, 0), props: { points: [0, 0, 100, 0], color: 'black', size: 2 } });
    const sent = b.socket.ops().length;
    b.engine.eraseAt(50, 0);
    await vi.advanceTimersByTimeAsync(60);
    const firstBatch = b.socket.ops().slice(sent);
    const pieceAdd = firstBatch[1]!;
    const pieceId = (pieceAdd.kind.value as { object: { id: string } }).object.id;
    // The piece is cut again in the next batch, then the first batch echoes.
    b.engine.eraseAt(20, 0);
    firstBatch.forEach((op, i) => b.socket.broadcast(i + 1, op, TEACHER.id));
    expect(b.engine.page('p1')!.objects.has(pieceId)).toBe(false);
    b.engine.endErase();
  });

  it("leaves someone else's stroke to a student and says so, and never erases a pinned object", async () => {
    const { b } = await opened({ viewer: STUDENT, perm: { writers: ['u-an'] } });
    b.seed('p1', { ...stroke('other', 0, 0), props: { points: [0, 0, 100, 0], color: 'black', size: 2 } }, 'u-binh');
    b.seed('p1', { ...stroke('pin', 0, 50), props: { points: [0, 50, 100, 50], color: 'black', size: 2, locked: true } }, 'u-an');
    await b.engine.reloadPage('p1');
    expect(b.engine.eraseAt(50, 0)).toBe('notYours');
    expect(b.engine.eraseAt(50, 50)).toBe('none');
    expect(b.engine.page('p1')!.objects.size).toBe(2);
  });

  const line = (id: string, y = 0) => ({ ...stroke(id, 0, y), props: { points: [0, y, 100, y], color: 'black', size: 2 } });
  const rect = (id: string, x: number) => ({ id, type: ObjectType.RECT, groupId: '', zKey: id, props: { points: [x, 0, x + 40, 40], color: 'black', size: 2 } });

  it.each([
    ['a cut lifted before its batch went out', (b: FakeBoard) => void b.engine.eraseAt(50, 0), ['delete', 'addObject', 'addObject'], ['del', 'add', 'add']],
    ['two whole objects', (b: FakeBoard) => [0, 200].forEach((x) => b.engine.eraseAt(x, 20)), ['delete', 'delete'], ['del', 'del']],
  ])('sends and undoes as one entry %s', async (_n, erase, kinds, items) => {
    const { b, undo } = await opened();
    b.engine.addObject('p1', line('s'));
    b.engine.addObject('p1', rect('r1', 0));
    b.engine.addObject('p1', rect('r2', 200));
    const sent = b.socket.ops().length;
    undo.length = 0;
    erase(b);
    b.engine.endErase();
    expect(b.socket.ops().slice(sent).map((op) => op.kind.case)).toEqual(kinds);
    expect(undo).toMatchObject([{ kind: 'batch', items: items.map((kind) => ({ kind })) }]);
  });

  it('puts a stroke back unmarked when the server refuses its cut', async () => {
    const { b } = await opened();
    b.engine.addObject('p1', line('s'));
    const sent = b.socket.ops().length;
    b.engine.eraseAt(50, 0);
    b.engine.endErase();
    const del = b.socket.ops().slice(sent).find((op) => op.kind.case === 'delete')!;
    b.socket.push({ case: 'reject', value: { opId: del.opId, reason: RejectReason.NO_PERMISSION, n: 1 } });
    await flush();
    expect([b.engine.page('p1')!.objects.has('s'), b.engine.cutPieces.has('s')]).toEqual([true, false]);
  });

  it('erases a whole object the circle hits that is not ink', async () => {
    const { b, undo } = await opened();
    b.engine.addObject('p1', { id: 'r', type: ObjectType.RECT, groupId: '', zKey: 'a', props: { points: [0, 0, 40, 40], color: 'black', size: 2 } });
    const sent = b.socket.ops().length;
    expect(b.engine.eraseAt(0, 20)).toBe('erased');
    expect(b.socket.ops().slice(sent).map((op) => op.kind.case)).toEqual(['delete']);
    b.engine.endErase();
    expect(undo.at(-1)).toMatchObject({ kind: 'del', obj: { id: 'r' } });
  });
});
