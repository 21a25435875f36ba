import { describe, expect, it, vi } from 'vitest';
import { ClearScope, ObjectType, type Op } from '../../generated/moravine/collab/v1/op_pb';
import { ops } from '../model/ops';
import { u64 } from '../model/units';
import { FakeBoard, stroke } from './fake-board';
import { flush, useBoardTestClock } from './fake-clock';
import { CLEAR_ACK_MS, CLEAR_UNDO_MS } from './teacher';

useBoardTestClock();

const TEACHER = { id: 'u-gv', isTeacher: true };

/** A teacher's board whose first page holds a's and b's strokes and one of the teacher's. */
async function classBoard(o: ConstructorParameters<typeof FakeBoard>[0] = {}) {
  let n = 0;
  const b = new FakeBoard({
    viewer: TEACHER,
    ...o,
    engine: { staffIds: ['u-gv', 'u-gv2'], nameOf: (u) => ({ 'u-an': 'An', 'u-binh': 'Bình', 'u-gv2': 'Cô Hoa' })[u] ?? '', newId: () => `new${++n}`, ...o.engine },
  });
  b.seed('p1', { ...stroke('a1'), groupId: 'ga' }, 'u-an');
  b.seed('p1', { ...stroke('a2'), groupId: 'ga' }, 'u-an');
  b.seed('p1', stroke('b1'), 'u-binh');
  b.seed('p1', stroke('t1'), 'u-gv');
  b.engine.bind();
  await b.online(flush);
  await flush();
  return b;
}

const lastOp = (b: FakeBoard): Op => b.socket.ops().at(-1)!;
const ids = (b: FakeBoard) => [...b.engine.page('p1')!.objects.keys()].sort();

describe('clearing by a teacher', () => {
  it('leaves the page as it is until the server has the clear, then offers its restore for 10 s', async () => {
    const b = await classBoard();
    const done = b.engine.clearPage('p1');
    await flush();
    expect(ids(b)).toEqual(['a1', 'a2', 'b1', 't1']);
    b.socket.ack(lastOp(b).opId, 1);
    expect(await done).toBe(3);
    expect(ids(b)).toEqual([]);
    expect(b.engine.getState().lastClear).toMatchObject({ pageId: 'p1', count: 3, until: Date.now() + CLEAR_UNDO_MS });
    expect(b.engine.getState().canUndo).toBe(true);
    expect(b.notices.map((n) => [n.key, n.vars])).toEqual([['bCleared', { n: 1 }]]);
    await vi.advanceTimersByTimeAsync(CLEAR_UNDO_MS);
    expect(b.engine.getState().lastClear).toBeNull();
  });

  it('restore within the window: the objects are back at once and Restore names the clear\u2019s seq', async () => {
    const b = await classBoard();
    const done = b.engine.clearPage('p1');
    await flush();
    b.socket.ack(lastOp(b).opId, 7);
    await done;
    const undone = b.engine.undoClear();
    expect(ids(b)).toEqual(['a1', 'a2', 'b1', 't1']);
    expect(b.engine.ownerOf('p1', 'b1')).toBe('u-binh');
    const k = lastOp(b).kind;
    expect(k.case === 'restore' && Number(k.value.clearSeq)).toBe(7);
    expect(b.engine.getState()).toMatchObject({ lastClear: null, canUndo: false });
    b.socket.ack(lastOp(b).opId, 8);
    await undone;
  });

  it('restore refused after the window (UNDO_EXPIRED): the objects go again, "Đã quá thời gian hoàn tác"', async () => {
    const b = await classBoard();
    const done = b.engine.clearPage('p1');
    await flush();
    b.socket.ack(lastOp(b).opId, 7);
    await done;
    const undone = b.engine.undoClear();
    b.socket.push({ case: 'reject', value: { opId: lastOp(b).opId, reason: 10, n: 1 } });
    await expect(undone).rejects.toThrow('UNDO_EXPIRED');
    expect(ids(b)).toEqual([]);
    expect(b.notices.map((n) => n.key)).toEqual(['bCleared', 'bClearUndoExpired']);
  });

  it('a clear held back 10 s fails with ACK_TIMEOUT; landing later says "Đã dọn trang 1" and counts it', async () => {
    const b = await classBoard();
    b.socket.close();
    await flush();
    const done = b.engine.clearPage('p1');
    const op = b.sync.pendingOf('p1')[0]!;
    const failed = expect(done).rejects.toThrow('ACK_TIMEOUT');
    await vi.advanceTimersByTimeAsync(CLEAR_ACK_MS);
    await failed;
    expect(ids(b)).toHaveLength(4);
    b.socket.broadcast(1, op, TEACHER.id);
    expect(b.notices.map((n) => [n.key, n.vars])).toEqual([['bCleared', { n: 1 }]]);
    expect(b.engine.getState().clearsLanded).toBe(1);
  });

  it.each([
    ['students: every student, not the teacher', { scope: 'students' as const }, ClearScope.STUDENTS, [], 2, ['t1']],
    ['authors: only Bình', { scope: 'authors' as const, uids: ['u-binh'] }, ClearScope.AUTHORS, ['u-binh'], 1, ['a1', 'a2', 't1']],
  ])('scoped, %s; the ids are never listed by the client', async (_, target, scope, authors, count, left) => {
    const b = await classBoard();
    const done = b.engine.clear(target, 'p1');
    await flush();
    const k = lastOp(b).kind;
    expect(k.case === 'clearPage' && [k.value.scope, k.value.authors, k.value.objectIds]).toEqual([scope, authors, []]);
    b.socket.ack(lastOp(b).opId, 1);
    expect(await done).toBe(count);
    expect(ids(b)).toEqual(left);
  });

  it('a staff list given after the board opened counts for the students\u2019 scope and the name tags', async () => {
    const b = await classBoard({ engine: { staffIds: ['u-gv'] } });
    b.engine.addObject('p1', stroke('h1'), { owner: 'u-gv2' });
    void b.engine.setBoardOptions({ showAuthors: true });
    await flush();
    const counts = () => [b.engine.inkCountFor({ scope: 'students' }, 'p1'), b.engine.authorTags().some((t) => t.uid === 'u-gv2')];
    expect(counts()).toEqual([3, true]);
    b.engine.setStaffIds(['u-gv', 'u-gv2']);
    expect(counts()).toEqual([2, false]);
  });

  it('nothing in scope: 0 and no op', async () => {
    const b = await classBoard();
    expect(await b.engine.clear({ scope: 'authors', uids: ['u-nobody'] }, 'p1')).toBe(0);
    expect(b.socket.ops()).toEqual([]);
  });

  it('finds owners older snapshots leave out by reading the page\u2019s ops from seq 0', async () => {
    const b = new FakeBoard({ viewer: TEACHER });
    b.commit(ops.addObject('p1', stroke('x')), 'u-an');
    b.engine.bind();
    await b.online(flush);
    await flush();
    (b.engine as unknown as { owners: Map<string, Map<string, string>> }).owners.get('p1')!.clear();
    await b.engine.resolveOwners('p1');
    expect(b.opsCalls.at(-1)).toEqual({ since: 0, pageId: 'p1' });
    expect(b.engine.ownerOf('p1', 'x')).toBe('u-an');
    expect(b.engine.authorsOnPage('p1')).toEqual([{ uid: 'u-an', name: 'u-an', count: 1 }]);
  });

  it('counts a target\u2019s ink and formulas for the confirmation', async () => {
    const b = await classBoard();
    b.engine.addObject('p1', { id: 'm', type: ObjectType.TEXT, groupId: '', zKey: 'z', props: { points: [0, 0], runs: [{ text: 'x', math: 'x^2', color: 'black', fontSize: 24, bold: false, italic: false }] } }, { owner: 'u-an' });
    expect(b.engine.inkCountFor({ scope: 'authors', uids: ['u-an'] }, 'p1')).toBe(1);
    expect(b.engine.mathCountFor({ scope: 'students' }, 'p1')).toBe(1);
    expect(b.engine.authorsOnPage('p1').map((a) => [a.name, a.count])).toEqual([
      ['An', 2],
      ['Bình', 1],
    ]);
  });
});

describe('settings', () => {
  it('the permission command: refused offline, applied at once, a notice for several students at once', async () => {
    const b = await classBoard();
    const done = b.engine.setPermission(['u-an', 'u-binh', 'u-an'], false);
    expect(b.engine.getState().perm.writers).toEqual(['u-an', 'u-binh']);
    await flush();
    b.socket.ack(lastOp(b).opId, 1);
    await done;
    expect(b.notices.map((n) => [n.key, n.vars])).toEqual([['bPermGrantedN', { count: 2 }]]);
    vi.spyOn(b.sync, 'getState').mockReturnValue({ ...b.sync.getState(), status: 'offline' });
    await expect(b.engine.setPermission([], false)).rejects.toThrow('offline');
    expect(b.engine.getState().perm.writers).toEqual(['u-an', 'u-binh']);
  });

  it('a permission change unanswered for 5 s is withdrawn and the previous one restored', async () => {
    const b = await classBoard();
    const done = b.engine.setPermission(['u-an'], false);
    const failed = expect(done).rejects.toThrow('ACK_TIMEOUT');
    await vi.advanceTimersByTimeAsync(5000);
    await failed;
    expect(b.engine.getState().perm.writers).toEqual([]);
  });

  it('a refused background change puts the previous one back', async () => {
    const b = await classBoard();
    const done = b.engine.setBackground('grid', 'p1');
    expect(b.engine.pageInfo('p1')!.background).toBe('grid');
    await flush();
    b.socket.push({ case: 'reject', value: { opId: lastOp(b).opId, reason: 1, n: 1 } });
    await expect(done).rejects.toThrow('NO_PERMISSION');
    expect(b.engine.pageInfo('p1')!.background).toBeUndefined();
  });

  it('another teacher\u2019s SetPermission shows who for 5 s', async () => {
    const b = await classBoard();
    b.socket.push({ case: 'permChanged', value: { perm: { writers: ['u-an'], version: 2n, actorUid: 'u-gv2' }, canWrite: true } });
    expect(b.engine.getState().permEditor).toMatchObject({ uid: 'u-gv2', name: 'Cô Hoa' });
    await vi.advanceTimersByTimeAsync(5000);
    expect(b.engine.getState().permEditor).toBeNull();
  });

  it('late-drained strokes of one student make one notice per 700 ms naming the pages', async () => {
    const b = await classBoard();
    const late = (seq: number, op: Op) => b.socket.push({ case: 'opBroadcast', value: { seq: u64(seq), op, uid: 'u-an', late: true } });
    late(1, ops.addObject('p1', stroke('l1')));
    late(2, ops.addObject('p1', stroke('l2')));
    late(3, ops.delete('p1', 'l2'));
    await vi.advanceTimersByTimeAsync(700);
    expect(b.notices.map((n) => [n.key, n.vars])).toEqual([['bLate', { name: 'An', count: 2, pages: '1', uid: 'u-an' }]]);
  });
});

describe('name tags', () => {
  it('one tag per student at their newest object, fading from 1 after 3 s to 0.35 at 9 s', async () => {
    const b = await classBoard();
    void b.engine.setBoardOptions({ showAuthors: true });
    await flush();
    b.socket.push({ case: 'opBroadcast', value: { seq: u64(1), op: ops.addObject('p1', stroke('b2', 300, 100)), uid: 'u-binh' } });
    const tagOf = (uid: string) => b.engine.authorTags().find((t) => t.uid === uid);
    expect(tagOf('u-binh')).toMatchObject({ name: 'Bình', alpha: 1 });
    expect(tagOf('u-binh')!.x).toBeGreaterThanOrEqual(320);
    expect(tagOf('u-an')?.alpha).toBe(0.35);
    expect(tagOf('u-gv')).toBeUndefined();
    await vi.advanceTimersByTimeAsync(6000);
    expect(tagOf('u-binh')?.alpha).toBeCloseTo(0.675, 3);
    expect(b.engine.authorTagsFading()).toBe(true);
  });
});
