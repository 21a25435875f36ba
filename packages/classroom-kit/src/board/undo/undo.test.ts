import { describe, expect, it } from 'vitest';
import { ObjectType, type Op } from '../../generated/moravine/collab/v1/op_pb';
import type { BObject } from '../model/types';
import { xfTranslate } from '../transform';
import { newUndo, onlyPage, push, redo, undo, UNDO_MAX, type UndoEntry, type UndoState } from './undo';

const obj = (id: string, groupId = ''): BObject => ({ id, type: ObjectType.STROKE, groupId, zKey: id, props: { points: [0, 0, 10, 10], color: 'black', size: 2 } });

/** A page held as the server would after each step's ops. */
function board(initial: BObject[] = []) {
  const objects = new Map(initial.map((o) => [o.id, o]));
  let n = 0;
  const newId = () => `n${++n}`;
  const run = (op: Op) => {
    const k = op.kind;
    if (k.case === 'addObject' && k.value.object) objects.set(k.value.object.id, { ...obj(k.value.object.id), groupId: k.value.object.groupId });
    if (k.case === 'delete') objects.delete(k.value.id);
    if (k.case === 'clearPage') objects.clear();
  };
  return { objects, newId, run, of: () => objects };
}

const kinds = (ops: { op: Op }[]) =>
  ops.map((u) => {
    const k = u.op.kind;
    if (k.case === 'addObject') return `add ${k.value.object?.id}`;
    if (k.case === 'delete') return `del ${k.value.id}`;
    if (k.case === 'transformObjects') return `xf ${k.value.ids.length}`;
    return k.case ?? '';
  });

describe('undo stack', () => {
  it('undo, redo, undo of a stroke: the second undo deletes the copy the redo made, found through the renames', () => {
    const b = board([obj('s1')]);
    let s = push(newUndo(), { kind: 'add', pageId: 'p', obj: obj('s1') });
    const steps: string[][] = [];
    for (const f of [undo, redo, undo]) {
      const r = f(s, () => b.of(), b.newId);
      r.ops.forEach((u) => b.run(u.op));
      steps.push(kinds(r.ops));
      s = r.state;
    }
    expect(steps).toEqual([['del s1'], ['add n1'], ['del n1']]);
    expect(s.undo).toHaveLength(0);
    expect(s.redo).toHaveLength(1);
  });

  it('undoes a stroke committed in three pieces at once', () => {
    const pieces = ['a', 'b', 'c'].map((id) => obj(id, 'g'));
    const b = board(pieces);
    const s = push(newUndo(), { kind: 'batch', pageId: 'p', items: pieces.map((o) => ({ kind: 'add', pageId: 'p', obj: o })) });
    expect(kinds(undo(s, () => b.of(), b.newId).ops)).toEqual(['del c', 'del b', 'del a']);
  });

  it('an entry whose object is gone sends nothing and still moves to the other stack', () => {
    const b = board();
    const r = undo(push(newUndo(), { kind: 'add', pageId: 'p', obj: obj('s1') }), () => b.of(), b.newId);
    expect(r.ops).toEqual([]);
    expect(r.entry?.kind).toBe('add');
    expect([r.state.undo.length, r.state.redo.length]).toEqual([0, 1]);
  });

  it(`keeps ${UNDO_MAX} entries: the 101st drops the oldest, and a push empties redo`, () => {
    let s: UndoState = newUndo();
    for (let i = 0; i <= UNDO_MAX; i++) s = push(s, { kind: 'add', pageId: 'p', obj: obj(`s${i}`) });
    expect(s.undo).toHaveLength(UNDO_MAX);
    expect((s.undo[0] as { obj: BObject }).obj.id).toBe('s1');
    s = undo(s, () => new Map(), () => 'x').state;
    expect(push(s, { kind: 'add', pageId: 'p', obj: obj('t') }).redo).toHaveLength(0);
  });

  it('onlyPage keeps one page in both stacks; the others do not come back', () => {
    let s = push(push(newUndo(), { kind: 'add', pageId: 'p1', obj: obj('a') }), { kind: 'add', pageId: 'p2', obj: obj('b') });
    s = undo(s, () => new Map(), () => 'x').state;
    s = onlyPage(s, 'p1');
    expect([s.undo.map((e) => e.pageId), s.redo.map((e) => e.pageId)]).toEqual([['p1'], []]);
  });

  it('a clear comes back with new ids and each object keeps its owner', () => {
    const b = board();
    const entry: UndoEntry = { kind: 'clear', pageId: 'p', objs: [obj('a'), obj('b')], owners: new Map([['a', 'u-an'], ['b', 'u-binh']]) };
    const r = undo(push(newUndo(), entry), () => b.of(), b.newId);
    expect(r.ops.map((u) => [kinds([u])[0], u.was, u.owner])).toEqual([
      ['add n1', 'a', 'u-an'],
      ['add n2', 'b', 'u-binh'],
    ]);
    r.ops.forEach((u) => b.run(u.op));
    expect(kinds(redo(r.state, () => b.of(), b.newId).ops)).toEqual(['clearPage']);
  });

  it('a move of 700 objects is taken back in ops of at most 300 ids, over those still there', () => {
    const objs = Array.from({ length: 700 }, (_, i) => obj(`o${i}`));
    const b = board(objs.slice(1));
    const r = undo(push(newUndo(), { kind: 'xform', pageId: 'p', ids: objs.map((o) => o.id), t: xfTranslate(50, 0) }), () => b.of(), b.newId);
    expect(kinds(r.ops)).toEqual(['xf 300', 'xf 300', 'xf 99']);
  });
});

describe('eraser batches', () => {
  /** A drag that cut `n` pieces out of one stroke and erased each piece again in a later batch. */
  function drag(n: number, recut: boolean): { entry: UndoEntry; page: BObject[] } {
    const items: UndoEntry[] = [{ kind: 'del', pageId: 'p', obj: obj('orig') }];
    const page: BObject[] = [];
    for (let i = 0; i < n; i++) {
      const piece = obj(`piece${i}`, 'orig');
      items.push({ kind: 'add', pageId: 'p', obj: piece });
      if (recut && i % 2 === 1) items.push({ kind: 'del', pageId: 'p', obj: piece });
      else page.push(piece);
    }
    return { entry: { kind: 'batch', pageId: 'p', items }, page };
  }

  it.each([
    ['300 pieces left on the page', 300, false, 301],
    ['300 pieces, half erased again later in the drag', 300, true, 151],
    ['5,000 pieces, half erased again', 5000, true, 2501],
  ])('undo of %s: the stroke back, the pieces gone, no piece both added and deleted', (_, n, recut, count) => {
    const { entry, page } = drag(n, recut);
    const b = board(page);
    const r = undo(push(newUndo(), entry), () => b.of(), b.newId);
    expect(r.ops).toHaveLength(count);
    const ids = kinds(r.ops);
    const adds = r.ops.filter((u) => u.op.kind.case === 'addObject');
    expect(adds.map((u) => u.was)).toEqual(['orig']);
    expect(new Set(ids).size).toBe(ids.length);
    r.ops.forEach((u) => b.run(u.op));
    expect([...b.objects.values()].map((o) => o.groupId)).toEqual(['']);
  });

  it('redo of the undone drag cancels the re-added pieces it would delete again', () => {
    const { entry, page } = drag(1000, true);
    const b = board(page);
    const u = undo(push(newUndo(), entry), () => b.of(), b.newId);
    u.ops.forEach((x) => b.run(x.op));
    const r = redo(u.state, () => b.of(), b.newId);
    r.ops.forEach((x) => b.run(x.op));
    expect(r.ops).toHaveLength(1 + 500);
    expect(b.objects.size).toBe(500);
  });
});
