import { describe, expect, it } from 'vitest';
import { RejectReason, type Op } from '../../generated/moravine/collab/v1/op_pb';
import { ops } from '../model/ops';
import { FakeBoard, initPage, stroke } from './fake-board';
import { flush, useBoardTestClock } from './fake-clock';

useBoardTestClock();

const STUDENT = { id: 'u-an', isTeacher: false };
const TEACHER = { id: 'u-gv', isTeacher: true };

async function opened(o: ConstructorParameters<typeof FakeBoard>[0] = {}, hello: Parameters<FakeBoard['online']>[1] = {}) {
  let n = 0;
  const b = new FakeBoard({ ...o, engine: { newId: () => `new${++n}`, ...o.engine } });
  b.engine.bind();
  await b.online(flush, hello);
  await flush();
  return b;
}

const sent = (b: FakeBoard) =>
  b.socket.ops().map((op: Op) => {
    const k = op.kind;
    if (k.case === 'addObject') return `add ${k.value.object?.id}${k.value.object?.uid ? `@${k.value.object.uid}` : ''}`;
    if (k.case === 'delete') return `del ${k.value.id}`;
    if (k.case === 'addPage') return `addPage ${k.value.pageId}@${k.value.idx}`;
    if (k.case === 'setCurrentPage') return `page ${k.value.pageId}`;
    if (k.case === 'deletePage') return `deletePage ${k.value.pageId}`;
    return k.case ?? '';
  });

describe('undo and redo in the engine', () => {
  it('draw, undo, redo, undo: sends Delete, an AddObject with a new id, and the Delete of that id', async () => {
    const b = await opened({ viewer: STUDENT, perm: { writers: ['u-an'] } }, { canWrite: true });
    b.engine.addObject('p1', stroke('s1'));
    expect(b.engine.getState()).toMatchObject({ canUndo: true, canRedo: false });
    b.engine.undoOnce();
    expect(b.engine.page('p1')!.objects.has('s1')).toBe(false);
    expect(b.engine.getState()).toMatchObject({ canUndo: false, canRedo: true });
    b.engine.redoOnce();
    expect(b.engine.page('p1')!.objects.has('new1')).toBe(true);
    b.engine.undoOnce();
    expect(sent(b)).toEqual(['add s1', 'del s1', 'add new1', 'del new1']);
    expect(b.engine.objectCount('p1')).toBe(0);
  });

  it('an undo the server refuses is taken back: the object is there again', async () => {
    const b = await opened({ viewer: STUDENT, perm: { writers: ['u-an'] } }, { canWrite: true });
    b.engine.addObject('p1', stroke('s1'));
    b.engine.undoOnce();
    const del = b.socket.ops()[1]!;
    b.socket.push({ case: 'reject', value: { opId: del.opId, reason: RejectReason.UNKNOWN_OBJECT, n: 1 } });
    expect(b.engine.page('p1')!.objects.has('s1')).toBe(true);
  });

  it('a refused undo of an erase takes the object it brought back off the page again', async () => {
    const b = await opened({ viewer: TEACHER });
    b.engine.seams.undoPush({ kind: 'del', pageId: 'p1', obj: stroke('gone') });
    b.engine.undoOnce();
    expect(b.engine.page('p1')!.objects.has('new1')).toBe(true);
    b.socket.push({ case: 'reject', value: { opId: b.socket.ops()[0]!.opId, reason: RejectReason.NO_PERMISSION, n: 1 } });
    expect(b.engine.page('p1')!.objects.has('new1')).toBe(false);
  });

  it('a teacher bringing back a student\u2019s erased object writes it for the student', async () => {
    const b = new FakeBoard({ viewer: TEACHER, engine: { newId: () => 'back' } });
    b.seed('p1', stroke('theirs'), 'u-binh');
    b.engine.bind();
    await b.online(flush);
    await flush();
    b.engine.seams.undoPush({ kind: 'del', pageId: 'p1', obj: stroke('theirs') });
    b.engine.page('p1')!.objects.delete('theirs');
    b.engine.undoOnce();
    expect(sent(b)).toEqual(['add back@u-binh']);
    expect(b.engine.ownerOf('p1', 'back')).toBe('u-binh');
  });

  it('a student\u2019s stack keeps only the teacher\u2019s page: entries of page 1 do not come back', async () => {
    const b = await opened({ viewer: STUDENT, perm: { writers: ['u-an'] } }, { canWrite: true });
    b.engine.addObject('p1', stroke('s1'));
    b.play(ops.setCurrentPage('p2'), 'u-gv');
    await flush();
    expect(b.engine.getState().canUndo).toBe(false);
    b.play(ops.setCurrentPage('p1'), 'u-gv');
    await flush();
    expect(b.engine.getState().canUndo).toBe(false);
    expect(b.engine.undoOnce()).toBe(false);
  });
});

describe('adding pages', () => {
  const pages = (n: number, over: (i: number) => Partial<ReturnType<typeof initPage>> = () => ({})) =>
    Array.from({ length: n }, (_, i) => initPage(`p${i + 1}`, i, over(i)));

  it.each([
    ['a plain board', pages(50), 50],
    ['a material tab with 30 file pages', pages(80, (i) => (i < 30 ? { sourceIdx: i + 1 } : {})), 80],
    ['a board with a screen share\u2019s pages', pages(200, (i) => (i === 0 ? { shareId: 'sh1' } : {})), 200],
  ])('on %s at its limit: "Bảng đã đủ n trang" naming that limit, and no op', async (_, initPages, limit) => {
    const b = await opened({ viewer: TEACHER, initPages, currentPageId: 'p1' });
    expect(await b.engine.addPage()).toBeNull();
    expect(b.notices.map((n) => [n.key, n.vars])).toEqual([['bPageLimit', { limit }]]);
    expect(b.socket.ops()).toEqual([]);
  });

  it('adds at the end with the viewed page\u2019s background, turns to it, and takes the class along once acknowledged', async () => {
    const b = await opened({ viewer: TEACHER, initPages: [initPage('p1', 0, { background: 'grid' }), initPage('p2', 4)] });
    const done = b.engine.addPage();
    expect(b.engine.getState()).toMatchObject({ currentPageId: 'new1', viewPageId: 'new1' });
    expect(b.engine.pageInfo('new1')).toMatchObject({ idx: 5, background: 'grid' });
    b.socket.ack(b.socket.ops()[0]!.opId, 1);
    expect(await done).toBe('new1');
    expect(sent(b)).toEqual(['addPage new1@5', 'page new1']);
  });

  it('a refused add takes the page out again and gives back the pages that were open', async () => {
    const b = await opened({ viewer: TEACHER });
    const done = b.engine.insertBlankAfter('p1');
    expect(b.engine.getState().pages.map((p) => `${p.id}@${p.idx}`)).toEqual(['p1@0', 'new1@1', 'p2@2', 'p3@3']);
    b.socket.push({ case: 'reject', value: { opId: b.socket.ops()[0]!.opId, reason: RejectReason.PAGE_LIMIT, n: 1 } });
    expect(await done).toBeNull();
    expect(b.engine.getState().pages.map((p) => `${p.id}@${p.idx}`)).toEqual(['p1@0', 'p2@1', 'p3@2']);
    expect(b.engine.getState()).toMatchObject({ currentPageId: 'p1', viewPageId: 'p1' });
    expect(b.notices.map((n) => [n.key, n.vars])).toEqual([['bPageLimit', { limit: 50 }]]);
  });
});

describe('deleting pages', () => {
  it.each([
    ['the viewed page moves to the live page before it', 'p2', 'p1'],
    ['deleting the first page moves to the one after it', 'p1', 'p2'],
  ])('%s', async (_, start, after) => {
    const b = await opened({ viewer: TEACHER, currentPageId: start });
    const done = b.engine.deletePage(start);
    expect(b.engine.getState()).toMatchObject({ currentPageId: after, viewPageId: after });
    b.socket.ack(b.socket.ops()[0]!.opId, 1);
    await done;
    expect(b.notices.map((n) => n.key)).toEqual(['bDeleted']);
  });

  it.each([
    ['the last live page', { pages: ['p1'] }, 'p1', 'bOnePage'],
    ['a page the teacher assigned', { initPages: [initPage('p1', 0), initPage('p2', 1, { assigned: true })] }, 'p2', 'wsAssignedKeep'],
    ['a page of the material file', { initPages: [initPage('p1', 0, { sourceIdx: 1 }), initPage('p2', 1)] }, 'p1', 'mediaSourceKeep'],
  ])('refuses %s with its notice and sends nothing', async (_, o, id, key) => {
    const b = await opened({ viewer: TEACHER, ...o });
    await b.engine.deletePage(id);
    expect(b.notices.map((n) => n.key)).toEqual([key]);
    expect(b.socket.ops()).toEqual([]);
  });

  it.each([
    ['acknowledged', (b: FakeBoard, id: string) => b.socket.ack(id, 1)],
    ['refused', (b: FakeBoard, id: string) => b.socket.push({ case: 'reject', value: { opId: id, reason: RejectReason.NO_PERMISSION, n: 1 } })],
  ])('deletes another page once the first delete is %s', async (_n, settle) => {
    const b = await opened({ viewer: TEACHER });
    const first = b.engine.deletePage('p2');
    settle(b, b.socket.ops()[0]!.opId);
    await first.catch(() => undefined);
    const second = b.engine.deletePage('p3');
    b.socket.ack(b.socket.ops()[1]!.opId, 2);
    await second;
    expect(sent(b)).toEqual(['deletePage p2', 'deletePage p3']);
  });

  it('a refused delete brings the page back where it was and passes the failure on', async () => {
    const b = await opened({ viewer: TEACHER, currentPageId: 'p2' });
    const done = b.engine.deletePage('p2');
    b.socket.push({ case: 'reject', value: { opId: b.socket.ops()[0]!.opId, reason: RejectReason.PAGE_LIMIT, n: 1 } });
    await expect(done).rejects.toThrow('PAGE_LIMIT');
    expect(b.engine.getState()).toMatchObject({ currentPageId: 'p2', viewPageId: 'p2' });
    expect(b.notices.map((n) => n.key)).toEqual(['bOnePage']);
  });
});

describe('browsing', () => {
  it('a student stays on the teacher\u2019s page while the view is locked', async () => {
    const b = await opened({ viewer: STUDENT }, { viewLocked: true });
    b.engine.browseBy(1);
    expect(b.engine.getState()).toMatchObject({ viewPageId: 'p1', browsing: false });
  });

  it('a student browses while the follow lock is off and goes back to the teacher\u2019s page', async () => {
    const b = await opened({ viewer: STUDENT });
    b.engine.browseBy(1);
    expect(b.engine.getState()).toMatchObject({ viewPageId: 'p2', browsing: true, currentPageId: 'p1' });
    b.engine.backToTeacherPage();
    expect(b.engine.getState()).toMatchObject({ viewPageId: 'p1', browsing: false });
    expect(b.socket.ops()).toEqual([]);
  });
});

describe('group boards', () => {
  it.each([
    ['turn on this machine only', false, []],
    ['while the group presents, take the class along', true, ['page p2']],
  ])('a member’s page turns %s', async (_, presenting, want) => {
    const b = await opened({ viewer: STUDENT, engine: { group: true } }, { canWrite: true });
    b.engine.setPresenting(presenting);
    b.engine.goPage('p2');
    await flush();
    expect(b.engine.getState()).toMatchObject({ viewPageId: 'p2', currentPageId: 'p2', canLaser: presenting });
    expect(sent(b)).toEqual(want);
  });
});

describe('warming thumbnails', () => {
  it('once the first page is ready, pages without a thumbnail load one after another, nearest first', async () => {
    const b = new FakeBoard({
      viewer: TEACHER,
      pages: ['p1', 'p2', 'p3', 'p4', 'p5'],
      currentPageId: 'p3',
      engine: { idle: (fn) => fn(), thumbPainter: { ready: () => true, draw: () => 'data:x' } },
    });
    b.engine.bind();
    await b.online(flush);
    for (let i = 0; i < 10; i++) await flush();
    expect(b.snapshotCalls).toEqual(['p3', 'p4', 'p2', 'p5', 'p1']);
  });
});

describe('clears received', () => {
  it('another teacher\u2019s Restore puts back what the clear removed, without reading the page again', async () => {
    const b = new FakeBoard({ viewer: STUDENT });
    b.seed('p1', stroke('a'), 'u-an');
    b.seed('p1', stroke('b'), 'u-binh');
    b.engine.bind();
    await b.online(flush);
    await flush();
    const clear = b.play(ops.clearPage('p1'), 'u-gv');
    expect(b.engine.objectCount('p1')).toBe(0);
    expect(b.notices.map((n) => n.key)).toEqual(['bPageClearedT']);
    b.play(ops.restore('p1', clear.seq), 'u-gv');
    expect([...b.engine.page('p1')!.objects.keys()].sort()).toEqual(['a', 'b']);
    expect(b.engine.ownerOf('p1', 'a')).toBe('u-an');
    expect(b.snapshotCalls).toEqual(['p1']);
  });

  it('a clear and its Restore both caught up while the page loads: the objects are there', async () => {
    const b = new FakeBoard({ viewer: STUDENT });
    b.commit(ops.addObject('p1', stroke('a')), 'u-an');
    const clear = b.commit(ops.clearPage('p1'), 'u-gv');
    b.commit(ops.restore('p1', clear.seq), 'u-gv');
    b.snapshotAt('p1', 1);
    b.engine.bind();
    await b.online(flush);
    await flush();
    expect([...b.engine.page('p1')!.objects.keys()]).toEqual(['a']);
  });

  it('a Restore of a clear kept no longer than 30 s reads the page again', async () => {
    const b = new FakeBoard({ viewer: STUDENT });
    b.seed('p1', stroke('a'));
    b.engine.bind();
    await b.online(flush);
    await flush();
    b.play(ops.restore('p1', 99), 'u-gv');
    await flush();
    expect(b.snapshotCalls).toEqual(['p1', 'p1']);
  });

  it('a scoped clear that came without its ids reads the page again and tells the student whose drawing went', async () => {
    const b = new FakeBoard({ viewer: STUDENT, engine: { staffLabel: (uid) => (uid === 'u-gv' ? 'Cô Lan' : '') } });
    b.seed('p1', stroke('a'), 'u-an');
    b.engine.bind();
    await b.online(flush);
    await flush();
    b.play(ops.clearScoped('p1', 2, ['u-an'], []), 'u-gv');
    await flush();
    expect(b.snapshotCalls).toEqual(['p1', 'p1']);
    expect(b.notices.map((n) => [n.key, n.vars])).toEqual([['bClearedMineBy', { name: 'Cô Lan' }]]);
  });
});

