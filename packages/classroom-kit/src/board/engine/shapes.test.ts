// The shape tool and the vertex drag on an engine over a fake server.

import { describe, expect, it } from 'vitest';
import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { polygonOf, rectOf } from '../model/geometry';
import { ops } from '../model/ops';
import type { BObject } from '../model/types';
import type { ShapeKind } from '../model/vocab';
import { SHAPE_TYPE } from '../model/vocab';
import { FakeBoard } from './fake-board';
import { flush, useBoardTestClock } from './fake-clock';
import type { UndoEntry } from './seams';

useBoardTestClock();

const TEACHER = { id: 'u-gv', isTeacher: true };

async function opened(o: ConstructorParameters<typeof FakeBoard>[0] = {}, canWrite = true) {
  const b = new FakeBoard({ viewer: TEACHER, ...o });
  const undo: UndoEntry[] = [];
  b.engine.seams.undoPush = (e) => undo.push(e);
  b.engine.bind();
  await b.online(flush, { canWrite });
  await flush();
  // One board unit per screen px: a snap distance of 10 units.
  b.engine.setUnitsPerCssPx(1);
  return { b, undo };
}

const sent = (b: FakeBoard) => b.socket.ops();
const frames = (b: FakeBoard) => b.socket.frames('strokeProgress');

function drag(b: FakeBoard, from: [number, number], to: [number, number], mods: { shift?: boolean; alt?: boolean } = {}) {
  expect(b.engine.beginStroke(from[0], from[1])).toBe(true);
  // Coalesced samples: the shape follows the newest.
  b.engine.moveStrokeBatch([(from[0] + to[0]) / 2, (from[1] + to[1]) / 2, 1, to[0], to[1], 2], mods);
}

/** The object a committed shape of this kind should be, in the model's own op format. */
function expected(kind: ShapeKind, id: string, zKey: string, x0: number, y0: number, x1: number, y1: number): BObject {
  const base = { color: 'black', size: 2 };
  const props =
    kind === 'line' || kind === 'arrow'
      ? { ...base, points: [x0, y0, x1, y1] }
      : kind === 'rect' || kind === 'ellipse' || kind === 'circle'
        ? { ...base, points: [], box: rectOf(x0, y0, x1, y1) }
        : { ...base, points: polygonOf(kind, rectOf(x0, y0, x1, y1), 6) };
  return { id, type: SHAPE_TYPE[kind], groupId: '', zKey, props };
}

describe('drawing shapes', () => {
  // From (100, 100) to (300, 220); even kinds end at (300, 300).
  it.each<[ShapeKind, number]>([
    ['line', 220],
    ['arrow', 220],
    ['rect', 220],
    ['ellipse', 220],
    ['circle', 300],
    ['triangle', 220],
    ['right_triangle', 220],
    ['square', 300],
    ['parallelogram', 220],
    ['diamond', 220],
    ['trapezoid', 220],
    ['regular_polygon', 300],
    ['star', 220],
  ])('%s: nothing sent while dragged, one AddObject at the release, then selected', async (kind, y1) => {
    const { b } = await opened();
    const undoable: string[] = [];
    b.engine.seams.undoAdd = (_p, o) => undoable.push(o.id);
    b.engine.setShape(kind);
    drag(b, [100, 100], [300, 220]);
    expect(sent(b)).toHaveLength(0);
    expect(frames(b)).toHaveLength(0);
    expect(b.engine.ownStroke()?.type).toBe(SHAPE_TYPE[kind]);
    b.engine.endStroke();
    const ops1 = sent(b);
    expect(ops1).toHaveLength(1);
    const obj = ops1[0]!.kind.value as { object: { id: string; zKey: string } };
    expect(ops1[0]!.kind).toEqual(ops.addObject('p1', expected(kind, obj.object.id, obj.object.zKey, 100, 100, 300, y1)).kind);
    expect(b.engine.getState()).toMatchObject({ tool: 'select', selection: [obj.object.id] });
    expect(b.engine.ownStroke()).toBeNull();
    expect(b.engine.shapeGuide()).toBeNull();
    expect(undoable).toEqual([obj.object.id]);
  });

  it.each([
    { name: 'a click adds nothing', to: [102, 102] as [number, number], abort: false },
    { name: 'a drag just under 4 units adds nothing', to: [103.9, 100] as [number, number], abort: false },
    { name: 'a second finger drops it', to: [300, 300] as [number, number], abort: true },
  ])('$name', async ({ to, abort }) => {
    const { b } = await opened();
    b.engine.setShape('rect');
    drag(b, [100, 100], to);
    if (abort) b.engine.abortStroke();
    else b.engine.endStroke();
    expect(sent(b)).toHaveLength(0);
    expect(b.engine.getState().tool).toBe('shape');
    expect(b.engine.ownStroke()).toBeNull();
  });

  it.each([
    { name: 'a nearly square rectangle becomes square with its guide', kind: 'rect' as ShapeKind, to: [200, 204], mods: {}, box: { x: 100, y: 100, w: 104, h: 104 }, hint: 'square' },
    { name: '100 × 110 stays', kind: 'rect' as ShapeKind, to: [200, 210], mods: {}, box: { x: 100, y: 100, w: 100, h: 110 }, hint: null },
    { name: 'a circle is even also with Alt', kind: 'circle' as ShapeKind, to: [160, 230], mods: { alt: true }, box: { x: 100, y: 100, w: 130, h: 130 }, hint: 'circle' },
    { name: 'a circle at the page edge shrinks, outline inside', kind: 'circle' as ShapeKind, to: [1700, 500], mods: {}, start: [1500, 300], box: { x: 1500, y: 300, w: 99, h: 99 }, hint: 'circle' },
    { name: 'a rectangle at the page edge stops at its outline', kind: 'rect' as ShapeKind, to: [1700, 950], mods: {}, start: [1500, 300], box: { x: 1500, y: 300, w: 99, h: 599 }, hint: null },
  ])('$name', async ({ kind, to, mods, box, hint, start }) => {
    const { b } = await opened();
    b.engine.setShape(kind);
    drag(b, (start ?? [100, 100]) as [number, number], to as [number, number], mods);
    expect(b.engine.shapeGuide()?.hints.map((h) => h.kind)).toEqual(hint ? [hint] : []);
    expect(b.engine.shapeGuide()?.size).toEqual({ kind: 'box', w: box.w, h: box.h });
    b.engine.endStroke();
    expect((sent(b)[0]!.kind.value as { object: { props: { box: unknown } } }).object.props.box).toEqual(expect.objectContaining({ x: box.x * 10, y: box.y * 10, w: box.w * 10, h: box.h * 10 }));
  });

  it('a line 3° off horizontal ends level with a horizontal guide; its start snaps onto another shape', async () => {
    const { b } = await opened();
    b.engine.setShape('rect');
    drag(b, [400, 400], [500, 450]);
    b.engine.endStroke();
    b.engine.setShape('line');
    const [x, y] = [100 + 200 * Math.cos(0.05), 100 + 200 * Math.sin(0.05)];
    drag(b, [395, 396], [x, y]);
    // Started on the rectangle's corner (400, 400), so the line locks from there.
    expect(b.engine.shapeGuide()).toMatchObject({ hints: [], size: { kind: 'line' } });
    b.engine.abortStroke();
    drag(b, [100, 100], [x, y]);
    expect(b.engine.shapeGuide()?.hints).toEqual([{ kind: 'axis', x: 100, y: 100, deg: 0 }]);
    expect(b.engine.ownStroke()?.props.points[3]).toBe(100);
    b.engine.abortStroke();
    expect(b.engine.beginStroke(395, 396)).toBe(true);
    expect(b.engine.ownStroke()?.props.points.slice(0, 2)).toEqual([400, 400]);
  });

  it('a dashed shape is sent dashed', async () => {
    const { b } = await opened();
    b.engine.setShape('ellipse');
    b.engine.setDashed(true);
    drag(b, [100, 100], [300, 160]);
    b.engine.endStroke();
    expect((sent(b)[0]!.kind.value as { object: { props: { dashed: boolean } } }).object.props.dashed).toBe(true);
  });

  it('no shape starts on a page that is not writable', async () => {
    const { b } = await opened({ viewer: { id: 'u-an', isTeacher: false } }, false);
    b.engine.setShape('rect');
    expect(b.engine.beginStroke(100, 100)).toBe(false);
  });
});

describe('dragging a vertex', () => {
  async function withRect() {
    const o = await opened();
    o.b.engine.setShape('rect');
    drag(o.b, [100, 100], [300, 200]);
    o.b.engine.endStroke();
    const id = o.b.engine.getState().selection[0]!;
    return { ...o, id, before: sent(o.b).length };
  }

  it('sends one SetProps with the new box, undoable, and nothing while dragging', async () => {
    const { b, undo, id, before } = await withRect();
    expect(b.engine.vertexHandles()).toEqual([100, 100, 300, 100, 300, 200, 100, 200]);
    // Rectangles show the frame's square handles, not round dots.
    expect(b.engine.vertexDots()).toBeNull();
    expect(b.engine.pressSelect(302, 203, { tol: 8 })).toBe('drag');
    expect(b.engine.vertexDragging()).toBe(true);
    expect(b.engine.staticSkip().has(id)).toBe(true);
    b.engine.dragSelect(400, 260, {});
    expect(b.engine.vertexPreview()?.props.box).toEqual({ x: 100, y: 100, w: 300, h: 160 });
    expect(sent(b)).toHaveLength(before);
    b.engine.releaseSelect();
    const op = sent(b).at(-1)!;
    const now = b.engine.page()!.objects.get(id)!;
    expect(op.kind).toEqual(ops.setProps('p1', id, now.props).kind);
    expect(now.props.box).toEqual({ x: 100, y: 100, w: 300, h: 160 });
    expect(undo.at(-1)).toMatchObject({ kind: 'props', id, after: { box: { w: 300, h: 160 } }, before: { box: { w: 200, h: 100 } } });
    expect(b.engine.vertexDragging()).toBe(false);
  });

  it.each([
    { name: 'released where it started', act: (b: FakeBoard) => b.engine.dragSelect(300, 200, {}), release: true },
    { name: 'cancelled', act: (b: FakeBoard) => b.engine.dragSelect(400, 260, {}), release: false },
    { name: 'the object deleted meanwhile', act: (b: FakeBoard, id: string) => (b.engine.dragSelect(400, 260, {}), b.play(ops.delete('p1', id))), release: true },
  ])('sends nothing when $name', async ({ act, release }) => {
    const { b, id, before } = await withRect();
    expect(b.engine.pressSelect(300, 200, { tol: 8 })).toBe('drag');
    act(b, id);
    await flush();
    if (release) b.engine.releaseSelect();
    else b.engine.cancelGestures();
    expect(sent(b)).toHaveLength(before);
    expect(b.engine.vertexDragging()).toBe(false);
  });

  it('turning to another page ends the drag without a SetProps', async () => {
    const { b } = await withRect();
    expect(b.engine.pressSelect(300, 200, { tol: 8 })).toBe('drag');
    b.engine.dragSelect(400, 260, {});
    b.engine.goPage('p2');
    await flush();
    expect(b.engine.vertexDragging()).toBe(false);
    b.engine.releaseSelect();
    expect(sent(b).filter((op) => op.kind.case === 'setProps')).toEqual([]);
  });

  it('a student who loses write access meanwhile sends nothing', async () => {
    const { b } = await opened({ viewer: { id: 'u-an', isTeacher: false }, perm: { writers: ['u-an'] } });
    b.engine.setShape('line');
    drag(b, [100, 100], [300, 180]);
    b.engine.endStroke();
    const before = sent(b).length;
    expect(before).toBe(1);
    expect(b.engine.pressSelect(300, 180, { tol: 8 })).toBe('drag');
    b.engine.dragSelect(350, 260, {});
    b.socket.push({ case: 'permChanged', value: { perm: { writers: [], version: 2n }, canWrite: false } });
    b.engine.releaseSelect();
    expect(sent(b)).toHaveLength(before);
  });

  it('a handed-in work page shows the dots without a word; only a press there says it is locked', async () => {
    const { b } = await opened({ viewer: { id: 'u-an', isTeacher: false }, engine: { workspace: { owner: true } } });
    b.engine.setShape('line');
    drag(b, [100, 100], [300, 180]);
    b.engine.endStroke();
    b.engine.setWorkDone('p1', { atMs: 1, late: false });
    expect(b.engine.vertexDots()).toEqual([100, 100, 300, 180]);
    expect(b.notices.map((n) => n.key)).toEqual([]);
    expect(b.engine.pressSelect(300, 180, { tol: 8 })).toBe('none');
    expect(b.notices.map((n) => n.key)).toEqual(['wsDoneLocked']);
  });

  it('a press away from every vertex starts no vertex drag: inside the shape it moves it', async () => {
    const { b } = await withRect();
    expect(b.engine.pressSelect(200, 150, { tol: 8 })).toBe('drag');
    expect(b.engine.vertexDragging()).toBe(false);
    expect(b.engine.xfPreview()?.ids).toEqual(b.engine.getState().selection);
  });

  it('a polygon shows its vertex dots and keeps its family', async () => {
    const { b } = await opened();
    b.engine.setShape('regular_polygon');
    drag(b, [100, 100], [300, 300]);
    b.engine.endStroke();
    const id = b.engine.getState().selection[0]!;
    expect(b.engine.vertexDots()).toHaveLength(12);
    const [x, y] = b.engine.vertexDots()!;
    expect(b.engine.pressSelect(x!, y!, { tol: 8 })).toBe('drag');
    b.engine.dragSelect(200, 20, {});
    b.engine.releaseSelect();
    const pts = b.engine.page()!.objects.get(id)!.props.points;
    expect(pts[0]).toBeCloseTo(200, 6);
    expect(pts[1]).toBeCloseTo(20, 6);
    expect(b.engine.page()!.objects.get(id)!.type).toBe(ObjectType.POLYGON);
  });
});
