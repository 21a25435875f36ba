// The select tool on an engine over a fake server: what a press starts,
// what a release and the commands send, undo of each, and the own moves
// that wait for their echo.

import { describe, expect, it, vi } from 'vitest';
import { ObjectType, RejectReason, type Op } from '../../generated/moravine/collab/v1/op_pb';
import { ops } from '../model/ops';
import type { BObject } from '../model/types';
import { setClip } from '../select/paste';
import { transformProps, xfTranslate, xfFromMatrix } from '../transform';
import { fakeClockTimers } from '../sync/fake-socket';
import { BoardEngine } from './engine';
import { FakeBoard, stroke } from './fake-board';
import { flush, useBoardTestClock } from './fake-clock';
import { NUDGE_IDLE_MS } from './select-commands';
import { openedForSelect } from './select-fixture';

useBoardTestClock();

const TEACHER = { id: 'u-gv', isTeacher: true };
const STUDENT = { id: 'u-an', isTeacher: false };

const piece = (id: string, x: number, groupId: string): BObject => ({ ...stroke(id, x, 300), groupId });
const rect = (id: string, x: number, y: number, w = 100, h = 60): BObject => ({
  id,
  type: ObjectType.RECT,
  groupId: '',
  zKey: id,
  props: { points: [], box: { x, y, w, h }, color: 'black', size: 2 },
});
const pinned = (o: BObject): BObject => ({ ...o, props: { ...o.props, locked: true } });

interface Seeded {
  obj: BObject;
  uid: string;
}

const opened = (viewer = TEACHER, seeded: Seeded[] = [], o: ConstructorParameters<typeof FakeBoard>[0] = {}) =>
  openedForSelect(new FakeBoard({ viewer, perm: viewer.isTeacher ? {} : { writers: [viewer.id] }, ...o }), seeded);

const sent = (b: FakeBoard) => b.socket.ops();
const kinds = (list: Op[]) => list.map((op) => op.kind);
const sentOf = (b: FakeBoard, kind: Op['kind']['case']) => sent(b).filter((op) => op.kind.case === kind);
const obj = (b: FakeBoard, id: string) => b.engine.page('p1')!.objects.get(id)!;
const TOL = 6;

// Own stroke a at (100,100); another's stroke b at (400,100); a pinned own
// stroke c at (700,100); the two pieces g1, g2 of one long stroke at y 300;
// a line l of the viewer's from (100,600) to (300,600).
const world = (viewer: { id: string }): Seeded[] => [
  { obj: stroke('a', 100, 100), uid: viewer.id },
  { obj: stroke('b', 400, 100), uid: 'u-other' },
  { obj: pinned(stroke('c', 700, 100)), uid: viewer.id },
  { obj: piece('g1', 100, 'G'), uid: viewer.id },
  { obj: piece('g2', 140, 'G'), uid: viewer.id },
  { obj: { id: 'l', type: ObjectType.LINE, groupId: '', zKey: 'l', props: { points: [100, 600, 300, 600], color: 'black', size: 2 } }, uid: viewer.id },
];

describe('what a press starts', () => {
  it.each<[string, typeof TEACHER, string[], [number, number, boolean], string, string[]]>([
    ['nothing under the point: a marquee from an empty selection', TEACHER, ['a'], [1000, 800, false], 'marquee', []],
    ['nothing under the point with shift: a marquee keeping the selection', TEACHER, ['a'], [1000, 800, true], 'marquee', ['a']],
    ['an own object: it is selected and moved', STUDENT, [], [110, 110, false], 'drag', ['a']],
    ['a piece of a long stroke: all its pieces', STUDENT, [], [110, 310, false], 'drag', ['g1', 'g2']],
    ['shift on an unselected object adds its group', STUDENT, ['a'], [150, 310, true], 'tap', ['a', 'g1', 'g2']],
    ['shift on a selected object removes its group', STUDENT, ['a', 'g1', 'g2'], [110, 310, true], 'tap', ['a']],
    ["a student on another's object: nothing selected, a marquee", STUDENT, ['a'], [410, 110, false], 'marquee', []],
    ['a student on an own pinned object: nothing selected, a marquee', STUDENT, [], [710, 110, false], 'marquee', []],
    ['a teacher on a pinned object selects it and starts a marquee', TEACHER, [], [710, 110, false], 'marquee', ['c']],
    ['an end of the selected line: a vertex drag', STUDENT, ['l'], [300, 600, false], 'drag', ['l']],
  ])('%s', async (_name, viewer, before, [x, y, shift], answer, after) => {
    const b = await opened(viewer, world(viewer));
    b.engine.clearSelection();
    for (const id of before) b.engine.getState().selection.includes(id) || b.engine.pressSelect(...center(b, id), { shift: true, tol: TOL });
    b.engine.releaseSelect();
    expect(b.engine.getState().selection).toEqual(before.length > 0 ? expect.arrayContaining(before) : []);
    expect(b.engine.pressSelect(x, y, { shift, tol: TOL, rotGap: 20 })).toBe(answer);
    expect([...b.engine.getState().selection].sort()).toEqual([...after].sort());
    expect(b.engine.vertexDragging()).toBe(answer === 'drag' && after[0] === 'l');
    b.engine.releaseSelect();
    expect(sent(b)).toEqual([]);
  });

  it('answers none on a page the viewer may not write on', async () => {
    const b = await opened(STUDENT, world(STUDENT));
    b.socket.push({ case: 'permChanged', value: { perm: { writers: [], version: 2n }, canWrite: false } });
    expect(b.engine.pressSelect(110, 110, { tol: TOL })).toBe('none');
  });

  it('a press inside a larger selection released without moving selects only its group', async () => {
    const b = await opened(TEACHER, world(TEACHER));
    b.engine.selectAll();
    expect(b.engine.getState().selection).toHaveLength(5);
    expect(b.engine.pressSelect(110, 110, { tol: TOL })).toBe('drag');
    b.engine.releaseSelect();
    expect(b.engine.getState().selection).toEqual(['a']);
    expect(sent(b)).toEqual([]);
  });
});

function center(b: FakeBoard, id: string): [number, number] {
  const p = obj(b, id).props;
  return p.box ? [p.box.x + p.box.w / 2, p.box.y + p.box.h / 2] : [p.points[0]!, p.points[1]!];
}

describe('moving without the board core', () => {
  it('one object: an exact SetProps; undo puts it back', async () => {
    const b = await opened(STUDENT, world(STUDENT));
    expect(b.engine.pressSelect(100, 100, { tol: TOL })).toBe('drag');
    b.engine.dragSelect(130, 90);
    expect(b.engine.xfPreview()?.m).toEqual([1, 0, 0, 1, 30, -10]);
    expect(b.engine.staticSkip()).toEqual(new Set(['a']));
    b.engine.releaseSelect();
    expect(kinds(sent(b))).toEqual(kinds([ops.setProps('p1', 'a', { ...stroke('a', 130, 90).props })]));
    b.engine.undoOnce();
    expect(obj(b, 'a').props.points).toEqual([100, 100, 120, 120]);
  });

  it('the pieces of a long stroke: one TransformObjects with every id', async () => {
    const b = await opened(STUDENT, world(STUDENT));
    b.engine.pressSelect(110, 310, { tol: TOL });
    b.engine.dragSelect(120, 330);
    b.engine.releaseSelect();
    expect(kinds(sent(b))).toEqual(kinds([ops.transformObjects('p1', ['g1', 'g2'], xfTranslate(10, 20))]));
  });

  it('keeps the frame centre on the page', async () => {
    const b = await opened(STUDENT, world(STUDENT));
    b.engine.pressSelect(100, 100, { tol: TOL });
    b.engine.dragSelect(-5000, 100);
    // The stroke's frame centre is at x 110 (2 units of margin both sides).
    expect(b.engine.xfPreview()?.m[4]).toBeCloseTo(-110, 6);
  });

  it('a change from elsewhere during a one-object drag is not overwritten', async () => {
    const b = await opened(TEACHER, world(TEACHER));
    b.engine.pressSelect(100, 100, { tol: TOL });
    b.engine.dragSelect(150, 100);
    b.play(ops.setProps('p1', 'a', { ...obj(b, 'a').props, color: 'red' }));
    b.engine.releaseSelect();
    expect(sentOf(b, 'setProps')).toEqual([]);
    expect(obj(b, 'a').props.color).toBe('red');
  });

  it("the echo of the viewer's own earlier change during a drag does not stop it", async () => {
    const b = await opened(TEACHER, world(TEACHER));
    b.engine.pressSelect(100, 100, { tol: TOL });
    b.engine.dragSelect(150, 100);
    b.engine.releaseSelect();
    const [first] = sent(b);
    b.engine.pressSelect(150, 100, { tol: TOL });
    b.engine.dragSelect(170, 100);
    const e = b.commit(first!, TEACHER.id);
    b.socket.broadcast(e.seq, first!, TEACHER.id);
    b.engine.releaseSelect();
    expect(kinds(sent(b))).toEqual(kinds([first!, ops.setProps('p1', 'a', stroke('a', 170, 100).props)]));
  });

  it.each<[string, string, (b: FakeBoard) => void]>([
    ['a move', 'a', (b) => b.engine.pressSelect(100, 100, { tol: TOL })],
    [
      'a vertex drag',
      'l',
      (b) => {
        b.engine.pressSelect(200, 600, { tol: TOL });
        b.engine.releaseSelect();
        expect(b.engine.pressSelect(300, 600, { tol: TOL })).toBe('drag');
        expect(b.engine.vertexDragging()).toBe(true);
      },
    ],
  ])('%s of an object deleted elsewhere ends at once with a notice, nothing sent', async (_name, id, start) => {
    const b = await opened(TEACHER, world(TEACHER));
    start(b);
    b.play(ops.delete('p1', id));
    expect(b.notices.map((n) => n.key)).toEqual(['bXfGone']);
    expect(b.engine.xfPreview()).toBeNull();
    expect(b.engine.vertexDragging()).toBe(false);
    b.engine.dragSelect(150, 100);
    b.engine.releaseSelect();
    expect(b.notices.map((n) => n.key)).toEqual(['bXfGone']);
    expect(sent(b)).toEqual([]);
    expect(b.engine.getState().selection).toEqual([]);
  });
});

describe('several objects', () => {
  const many = (n: number): Seeded[] => Array.from({ length: n }, (_, i) => ({ obj: stroke(`s${String(i).padStart(4, '0')}`, (i % 70) * 20, 40 + Math.floor(i / 70) * 40), uid: TEACHER.id }));

  it('700 objects move with TransformObjects of 300, 300 and 100 ids and one undo entry', async () => {
    const b = await opened(TEACHER, many(700));
    b.engine.selectAll();
    b.engine.pressSelect(0, 40, { tol: TOL });
    b.engine.dragSelect(5, 40);
    b.engine.releaseSelect();
    expect(sentOf(b, 'transformObjects').map((op) => (op.kind.value as { ids: string[] }).ids.length)).toEqual([300, 300, 100]);
    b.engine.undoOnce();
    const back = sentOf(b, 'transformObjects').slice(3);
    expect(back.map((op) => (op.kind.value as { ids: string[] }).ids.length)).toEqual([300, 300, 100]);
    expect(b.engine.getState().canUndo).toBe(false);
  });

  it('a refused chunk leaves undo to the objects that moved', async () => {
    const b = await opened(TEACHER, many(700));
    b.engine.selectAll();
    b.engine.pressSelect(0, 40, { tol: TOL });
    b.engine.dragSelect(5, 40);
    b.engine.releaseSelect();
    const [first, second] = sentOf(b, 'transformObjects');
    const refused = (second!.kind.value as { ids: string[] }).ids;
    b.socket.push({ case: 'reject', value: { opId: second!.opId, reason: RejectReason.NO_PERMISSION, n: 1 } });
    const firstId = (first!.kind.value as { ids: string[] }).ids[0]!;
    const movedX = obj(b, firstId).props.points[0]!;
    const refusedX = obj(b, refused[0]!).props.points[0]!;
    b.engine.undoOnce();
    const back = sentOf(b, 'transformObjects').slice(3);
    const backIds = back.flatMap((op) => (op.kind.value as { ids: string[] }).ids);
    expect(backIds).toHaveLength(400);
    expect(backIds.some((id) => refused.includes(id))).toBe(false);
    expect(obj(b, firstId).props.points[0]).toBe(movedX - 5);
    expect(obj(b, refused[0]!).props.points[0]).toBe(refusedX);
  });

  it('every chunk refused: no undo entry is left', async () => {
    const b = await opened(TEACHER, many(20));
    b.engine.selectAll();
    b.engine.pressSelect(0, 40, { tol: TOL });
    b.engine.dragSelect(5, 40);
    b.engine.releaseSelect();
    const [move] = sentOf(b, 'transformObjects');
    b.socket.push({ case: 'reject', value: { opId: move!.opId, reason: RejectReason.NO_PERMISSION, n: 1 } });
    expect(b.engine.getState().canUndo).toBe(false);
  });
});

describe('own moves waiting for their echo', () => {
  const two = (): Seeded[] => [
    { obj: stroke('a', 100, 100), uid: TEACHER.id },
    { obj: stroke('b', 300, 100), uid: TEACHER.id },
  ];
  const turn = xfFromMatrix([0, 1, -1, 0, 1000, 0], Math.PI / 2, 1)!;

  // The server's page (its fold of the log) and this client's must end alike.
  async function converged(b: FakeBoard) {
    await b.engine.reloadPage('p1').catch(() => {});
    return b;
  }

  it.each<[string, (b: FakeBoard) => Op, 'ack' | 'reject']>([
    ["another's SetProps, then the own move is refused", (b) => ops.setProps('p1', 'a', { ...stroke('a', 500, 500).props, color: 'red' }), 'reject'],
    ["another's SetProps, then the own move's echo", (b) => ops.setProps('p1', 'a', { ...stroke('a', 500, 500).props, color: 'red' }), 'ack'],
    ["another's turn, then the own move is refused", () => ops.transformObjects('p1', ['a', 'b'], turn), 'reject'],
    ["another's turn, then the own move's echo", () => ops.transformObjects('p1', ['a', 'b'], turn), 'ack'],
  ])('%s: the page ends as the server folds it', async (_name, remote, outcome) => {
    const b = await opened(TEACHER, two());
    b.engine.selectAll();
    b.engine.pressSelect(100, 100, { tol: TOL });
    b.engine.dragSelect(107, 103);
    b.engine.releaseSelect();
    const [own] = sentOf(b, 'transformObjects');
    b.play(remote(b), 'u-other');
    if (outcome === 'ack') {
      const e = b.commit(own!, TEACHER.id);
      b.socket.broadcast(e.seq, own!, TEACHER.id);
      b.socket.ack(own!.opId, e.seq);
    } else b.socket.push({ case: 'reject', value: { opId: own!.opId, reason: RejectReason.NO_PERMISSION, n: 1 } });
    const here = ['a', 'b'].map((id) => obj(b, id).props);
    await converged(b);
    await vi.waitFor(() => expect(b.engine.page('p1')).not.toBeNull());
    expect(['a', 'b'].map((id) => obj(b, id).props)).toEqual(here);
  });
});

describe('a move waiting from an earlier engine', () => {
  it("crossed by another user's move, its echo reads the page again: the server's order", async () => {
    const b = await opened(TEACHER, [{ obj: stroke('o', 100, 100), uid: TEACHER.id }]);
    const own = xfTranslate(50, 0);
    b.engine.transformObjects('p1', ['o'], own);
    const [move] = sent(b);
    b.engine.dispose();
    const next = new BoardEngine({ sync: b.sync, viewer: TEACHER, initial: b.init, timers: fakeClockTimers });
    next.bind();
    await flush();
    await vi.waitFor(() => expect(next.page('p1')).not.toBeNull());
    const reads = b.snapshotCalls.length;
    const turn = xfFromMatrix([0, 1, -1, 0, 1000, 0], Math.PI / 2, 1)!;
    b.play(ops.transformObjects('p1', ['o'], turn));
    const e = b.commit(move!, TEACHER.id);
    b.socket.ack(move!.opId, e.seq);
    b.socket.broadcast(e.seq, move!, TEACHER.id);
    await flush();
    expect(b.snapshotCalls.length).toBe(reads + 1);
    const base = stroke('o', 100, 100);
    const want = transformProps(ObjectType.STROKE, transformProps(ObjectType.STROKE, base.props, turn), own);
    await vi.waitFor(() => expect(next.page('p1')?.objects.get('o')?.props.points).toEqual(want.points));
    next.dispose();
  });
});

describe('arrow keys', () => {
  it('five presses within the idle time send one op of 5 units; undo moves back by 5', async () => {
    const b = await opened(STUDENT, world(STUDENT));
    b.engine.pressSelect(100, 100, { tol: TOL });
    b.engine.releaseSelect();
    for (let i = 0; i < 5; i++) expect(b.engine.nudge(1, 0)).toBe(true);
    expect(sent(b)).toEqual([]);
    expect(b.engine.xfPreview()?.m[4]).toBe(5);
    vi.advanceTimersByTime(NUDGE_IDLE_MS);
    expect(kinds(sent(b))).toEqual(kinds([ops.setProps('p1', 'a', stroke('a', 105, 100).props)]));
    b.engine.undoOnce();
    expect(obj(b, 'a').props.points).toEqual(stroke('a', 100, 100).props.points);
  });

  it("another's change during the presses is kept: the shift goes onto it", async () => {
    const b = await opened(TEACHER, world(TEACHER));
    b.engine.pressSelect(100, 100, { tol: TOL });
    b.engine.releaseSelect();
    b.engine.nudge(10, 0);
    b.play(ops.setProps('p1', 'a', { ...stroke('a', 100, 200).props, color: 'red' }));
    b.engine.flushNudge();
    expect(kinds(sent(b))).toEqual(kinds([ops.setProps('p1', 'a', { ...stroke('a', 110, 200).props, color: 'red' })]));
  });

  it('several objects: one TransformObjects of the shift', async () => {
    const b = await opened(STUDENT, world(STUDENT));
    b.engine.pressSelect(110, 310, { tol: TOL });
    b.engine.releaseSelect();
    b.engine.nudge(0, 10);
    b.engine.nudge(0, 10);
    b.engine.clearSelection();
    expect(kinds(sent(b))).toEqual(kinds([ops.transformObjects('p1', ['g1', 'g2'], xfTranslate(0, 20))]));
  });
});

describe('commands on the selection', () => {
  it('delete: pinned objects stay with a hint; one undo entry brings the rest back', async () => {
    const b = await opened(TEACHER, world(TEACHER));
    b.engine.selectAll();
    b.engine.pressSelect(710, 110, { tol: TOL, shift: true });
    b.engine.deleteSelected();
    expect(b.notices.map((n) => n.key)).toContain('bLockedHint');
    expect(sentOf(b, 'delete').map((op) => (op.kind.value as { id: string }).id).sort()).toEqual(['a', 'b', 'g1', 'g2', 'l']);
    expect(b.engine.page('p1')!.objects.has('c')).toBe(true);
    b.engine.undoOnce();
    // Undo adds them back under new ids.
    const xs = (list: Iterable<BObject>) => [...list].map((o) => o.props.points.join()).sort();
    expect(xs(b.engine.page('p1')!.objects.values())).toEqual(xs(world(TEACHER).map((s) => s.obj)));
  });

  it('to the back: keys below every other object, in their previous order', async () => {
    const b = await opened(TEACHER, world(TEACHER));
    b.engine.pressSelect(110, 310, { tol: TOL });
    b.engine.releaseSelect();
    b.engine.reorderSelection('back');
    const keys = [...b.engine.page('p1')!.objects.values()].sort((x, y) => (x.zKey < y.zKey ? -1 : 1)).map((o) => o.id);
    expect(keys.slice(0, 2)).toEqual(['g1', 'g2']);
    expect(sentOf(b, 'reorder')).toHaveLength(2);
  });

  it('pin by a teacher, with its notice; a second toggle unpins', async () => {
    const b = await opened(TEACHER, world(TEACHER));
    b.engine.pressSelect(110, 110, { tol: TOL });
    b.engine.releaseSelect();
    b.engine.toggleLockSelection();
    expect(obj(b, 'a').props.locked).toBe(true);
    expect(b.notices.map((n) => n.key)).toContain('bPinned');
    b.engine.toggleLockSelection();
    expect(obj(b, 'a').props.locked).toBe(false);
  });

  it('restyle: colour and size of the selection in one SetProps each', async () => {
    const b = await opened(STUDENT, world(STUDENT));
    b.engine.pressSelect(110, 310, { tol: TOL });
    b.engine.releaseSelect();
    expect(b.engine.restyleSelection({ color: 'red', size: 'thick' })).toBe(true);
    expect(sentOf(b, 'setProps').map((op) => (op.kind.value as { id: string }).id)).toEqual(['g1', 'g2']);
    expect(obj(b, 'g1').props).toMatchObject({ color: 'red', size: 8 });
    expect(b.engine.restyleSelection({ color: 'red', size: 'thick' })).toBe(false);
  });
});

describe('the clipboard', () => {
  it('pastes into its page each one step further, and duplicates without touching the clip', async () => {
    setClip(null);
    const b = await opened(STUDENT, world(STUDENT));
    b.engine.pressSelect(110, 310, { tol: TOL });
    b.engine.releaseSelect();
    const marker = b.engine.copySelection();
    expect(marker).toMatch(/^moravine-board:/);
    const xs: number[] = [];
    for (let i = 0; i < 3; i++) {
      expect(b.engine.pasteClip()).toBe(true);
      const sel = b.engine.getState().selection;
      expect(sel).toHaveLength(2);
      // The copies stay one group of their own.
      const g = obj(b, sel[0]!).groupId;
      expect(g).not.toBe('G');
      expect(obj(b, sel[1]!).groupId).toBe(g);
      xs.push(obj(b, sel[0]!).props.points[0]!);
    }
    expect(xs).toEqual([116, 132, 148]);
    b.engine.duplicateSelection();
    expect(obj(b, b.engine.getState().selection[0]!).props.points[0]).toBe(164);
    expect(b.engine.clipMarker()).toBe(marker);
    b.engine.undoOnce();
    expect(b.engine.page('p1')!.objects.size).toBe(6 + 6);
  });

  it('into another board images are left out with a notice', async () => {
    setClip({ boardId: 'other', pageId: 'x', pasted: 0, marker: 'm', objs: [stroke('s', 10, 10), { ...rect('i', 10, 10), type: ObjectType.IMAGE, props: { points: [], box: { x: 10, y: 10, w: 20, h: 20 }, assetId: 'A' } }] });
    const b = await opened(TEACHER, []);
    expect(b.engine.pasteClip()).toBe(true);
    expect(sentOf(b, 'addObject')).toHaveLength(1);
    expect(b.notices.map((n) => n.key)).toContain('bPasteImgOther');
  });

  it('cut is copy and delete', async () => {
    setClip(null);
    const b = await opened(STUDENT, world(STUDENT));
    b.engine.pressSelect(110, 110, { tol: TOL });
    b.engine.releaseSelect();
    expect(b.engine.cutSelection()).not.toBeNull();
    expect(b.engine.page('p1')!.objects.has('a')).toBe(false);
    b.engine.pasteClip();
    expect(obj(b, b.engine.getState().selection[0]!).props.points[0]).toBe(116);
  });

  it('plain text becomes a text box in the middle of the view', async () => {
    const b = await opened(TEACHER, []);
    b.engine.pasteText('  hello\r\nworld  ', null);
    const [add] = sentOf(b, 'addObject');
    expect(add).toBeDefined();
    const o = [...b.engine.page('p1')!.objects.values()][0]!;
    expect(o.type).toBe(ObjectType.TEXT);
    expect(o.props.text).toBe('hello\nworld');
    expect(b.engine.getState().selection).toEqual([o.id]);
    b.engine.pasteText('   ', null);
    expect(sentOf(b, 'addObject')).toHaveLength(1);
  });
});
