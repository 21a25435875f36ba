import { create } from '@bufbuild/protobuf';
import { describe, expect, it } from 'vitest';
import { BoardObjectSchema, ClearScope, ObjectType, RejectReason } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import type { BoardState } from './board-state';
import { foldOp, RESTORE_WINDOW_MS, type Actor } from './fold';
import { makeBoard, makeEnv, NOW, opOf, snapshot, student, teacher } from './fold-fixture';

function boardWith(objects: [id: string, owner: string][]): BoardState {
  const b = makeBoard();
  const page = b.pages.get('p1')!;
  for (const [id, owner] of objects) {
    page.objects.set(id, { obj: create(BoardObjectSchema, { id, type: ObjectType.STROKE, zKey: id, props: { points: [1, 1] } }), owner });
  }
  return b;
}

const ids = (b: BoardState) => [...b.pages.get('p1')!.objects.keys()];
const clear = (scope: ClearScope) => opOf({ case: 'clearPage', value: { pageId: 'p1', scope } });
const restoreOf = (seq: number) => opOf({ case: 'restore', value: { clearSeq: BigInt(seq) } });

function fold(b: BoardState, op: ReturnType<typeof opOf>, actor: Actor = teacher, now = NOW, seq = 11) {
  const before = snapshot(b);
  const r = foldOp(b, op, actor, makeEnv({ now, seq }));
  if (!r.ok) expect(b).toEqual(before);
  return r;
}

describe('clears', () => {
  it.each<[string, ClearScope, number]>([
    ['a whole clear', ClearScope.ALL, 11],
    ['a clear without a scope', ClearScope.UNSPECIFIED, 11],
    ['a clear of students’ work', ClearScope.STUDENTS, 3],
  ])('%s (scope %i) leaves the cleared seq at %i', (_name, scope, want) => {
    const b = boardWith([['a', 's1']]);
    b.pages.get('p1')!.clearedSeq = 3;
    expect(fold(b, clear(scope)).ok).toBe(true);
    expect(b.pages.get('p1')!.clearedSeq).toBe(want);
  });

  it('leaves object_ids empty when naming them would pass 16 KB, and still clears', () => {
    const b = boardWith(Array.from({ length: 700 }, (_, i) => [`${i}`.padStart(36, 'x'), 's1'] as [string, string]));
    const r = fold(b, clear(ClearScope.STUDENTS));
    expect(r.ok && r.op.kind.case === 'clearPage' && r.op.kind.value.objectIds).toEqual([]);
    expect(ids(b)).toEqual([]);
  });

  it('forgets saved clears once they can no longer be restored', () => {
    const b = boardWith([['a', 's1']]);
    fold(b, clear(ClearScope.ALL), teacher, NOW, 11);
    fold(b, clear(ClearScope.ALL), teacher, NOW + RESTORE_WINDOW_MS + 1, 12);
    expect([...b.pages.get('p1')!.clears.keys()]).toEqual([12]);
  });
});

describe('restore', () => {
  function cleared() {
    const b = boardWith([
      ['a', 's1'],
      ['t', 't1'],
    ]);
    fold(b, clear(ClearScope.STUDENTS), teacher, NOW, 11);
    return b;
  }

  it('puts the cleared objects back, usable again', () => {
    const b = cleared();
    expect(fold(b, restoreOf(11), teacher, NOW + RESTORE_WINDOW_MS, 12).ok).toBe(true);
    expect(ids(b).sort()).toEqual(['a', 't']);
    const edit = fold(b, opOf({ case: 'setProps', value: { id: 'a', props: { color: 'red' } } }, { baseSeq: 12n }), student('s1'));
    expect(edit.ok).toBe(true);
  });

  it.each<[string, (b: BoardState) => void, number, number]>([
    ['too late', () => {}, 11, NOW + RESTORE_WINDOW_MS + 1],
    ['a seq that was no clear', () => {}, 10, NOW],
    ['a clear restored already', (b) => fold(b, restoreOf(11), teacher, NOW, 12), 11, NOW],
  ])('refuses %s', (_name, prepare, seq, now) => {
    const b = cleared();
    prepare(b);
    const r = fold(b, restoreOf(seq), teacher, now, 13);
    expect(r).toEqual({ ok: false, reason: RejectReason.UNDO_EXPIRED });
  });
});

describe('text locks and the class view', () => {
  it('unlocks only for whoever holds the lock, and an edit drops it', () => {
    const b = boardWith([['a', 't1']]);
    const lock = (uid: string, on: boolean) =>
      fold(b, opOf({ case: 'textLock', value: { id: 'a', lock: on } }), { uid, staff: true, canWrite: true });
    lock('t1', true);
    lock('a1', false);
    expect(b.pages.get('p1')!.locks.get('a')).toBe('t1');
    fold(b, opOf({ case: 'setProps', value: { id: 'a', props: { color: 'red' } } }));
    expect(b.pages.get('p1')!.locks.has('a')).toBe(false);
  });

  it('stores the class view, and zoom 0 goes back to the whole page', () => {
    const b = makeBoard();
    fold(b, opOf({ case: 'setView', value: { view: { x: 10, y: -20, zoom: 2000 } } }));
    expect(b.pages.get('p1')!.view).toMatchObject({ x: 10, y: -20, zoom: 2000 });
    fold(b, opOf({ case: 'setView', value: { view: { x: 10, y: -20, zoom: 0 } } }));
    expect(b.pages.get('p1')!.view).toBeNull();
  });
});
