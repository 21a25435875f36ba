import { describe, expect, it, vi } from 'vitest';
import { RejectReason } from '../../generated/moravine/collab/v1/op_pb';
import { ops } from '../model/ops';
import { u64 } from '../model/units';
import { xfTranslate } from '../transform';
import { BoardEngine } from './engine';
import { FakeBoard, stroke } from './fake-board';
import { fakeClockTimers } from '../sync/fake-socket';
import { flush, useBoardTestClock } from './fake-clock';
import type { DrawingHandle } from './seams';

useBoardTestClock();

const STUDENT = { id: 'u-an', isTeacher: false };
const TEACHER = { id: 'u-gv', isTeacher: true };

/** A board open on its first page, online, that page loaded. */
async function opened(o: ConstructorParameters<typeof FakeBoard>[0] = {}, hello: Parameters<FakeBoard['online']>[1] = {}) {
  const b = new FakeBoard(o);
  b.engine.bind();
  await b.online(flush, hello);
  await flush();
  return b;
}

function xOf(b: FakeBoard, id: string, page = 'p1'): number | undefined {
  return b.engine.page(page)?.objects.get(id)?.props.points[0];
}

describe('lazy pages', () => {
  it('buffers deliveries while the page loads and applies only those the catch-up did not bring', async () => {
    const b = new FakeBoard({ viewer: STUDENT, perm: { writers: ['u-an'] } });
    b.seed('p1', stroke('a', 10));
    b.snapshotAt('p1', 0);
    const releaseSnapshot = b.hold('p1');
    let releaseImages!: () => void;
    b.engine.seams.images = () => new Promise<void>((r) => (releaseImages = r));
    b.engine.bind();
    await b.online(flush, { canWrite: true });
    expect(b.engine.getState().pages[0]!.load).toBe('loading');
    // Committed during the snapshot: the catch-up brings it, its delivery must not move it twice.
    b.play(ops.transformObjects('p1', ['a'], xfTranslate(5, 0)));
    releaseSnapshot();
    await flush();
    // Committed after the catch-up, while the images are awaited: only its delivery brings it.
    b.play(ops.addObject('p1', stroke('b', 50)));
    expect(b.engine.page('p1')).toBeNull();
    releaseImages();
    await flush();
    const page = b.engine.page('p1')!;
    expect(xOf(b, 'a')).toBe(15);
    expect(page.objects.has('b')).toBe(true);
    expect(page.seq).toBe(2);
    expect(b.engine.getState().pages[0]!.load).toBe('ready');
  });

  it('does not load pages that are not viewed, and drops their ops (the load reads them later)', async () => {
    const b = await opened();
    b.play(ops.addObject('p2', stroke('x')));
    await flush();
    expect(b.snapshotCalls).toEqual(['p1']);
    expect(b.engine.getState().pages[1]!.load).toBe('idle');
    await b.engine.loadPage('p2');
    expect(b.engine.page('p2')!.objects.has('x')).toBe(true);
  });

  it('marks a failed load as error and loads it again on retry', async () => {
    const b = new FakeBoard();
    b.failSnapshot.add('p1');
    b.engine.bind();
    await b.online(flush);
    expect(b.engine.getState().pages[0]!.load).toBe('error');
    b.failSnapshot.clear();
    b.engine.retryPage();
    await flush();
    expect(b.engine.getState().pages[0]!.load).toBe('ready');
  });

  it('marks a page whose catch-up still says "more" after its last round as failed, never ready', async () => {
    const b = new FakeBoard();
    b.alwaysMore = true;
    b.snapshotAt('p1', 0);
    for (let i = 0; i < 3; i++) b.commit(ops.addObject('p1', stroke(`s${i}`)));
    b.engine.bind();
    await b.online(flush);
    await flush();
    expect(b.engine.getState().pages[0]!.load).toBe('error');
    expect(b.engine.page('p1')).toBeNull();
  });

  it('waits for the viewed page\u2019s images at most the configured time', async () => {
    const b = new FakeBoard({ engine: { pageImageWaitMs: 8000 } });
    b.engine.seams.images = () => new Promise(() => {});
    b.engine.bind();
    await b.online(flush);
    await vi.advanceTimersByTimeAsync(7999);
    expect(b.engine.getState().pages[0]!.load).toBe('loading');
    await vi.advanceTimersByTimeAsync(1);
    expect(b.engine.getState().pages[0]!.load).toBe('ready');
  });
});

describe('own ops: ack, reject and revert', () => {
  it('takes a refused stroke back, repaints, and leaves the reason to its handler', async () => {
    const b = await opened({ viewer: STUDENT, perm: { writers: ['u-an'] } }, { canWrite: true });
    const rejected = vi.fn();
    b.engine.seams.rejected = rejected;
    const id = b.engine.addObject('p1', stroke('mine'));
    expect(b.engine.page('p1')!.objects.has('mine')).toBe(true);
    b.draws.length = 0;
    b.socket.push({ case: 'reject', value: { opId: id, reason: RejectReason.NO_PERMISSION, n: 1 } });
    expect(b.engine.page('p1')!.objects.has('mine')).toBe(false);
    expect(b.draws).toContain('static');
    expect(rejected).toHaveBeenCalledWith(RejectReason.NO_PERMISSION, expect.anything(), 1);
  });

  it('takes the canonical z-key of an acknowledgement', async () => {
    const b = await opened({ viewer: TEACHER });
    const id = b.engine.addObject('p1', stroke('mine', 0, 0, 'k1'));
    const canonical = ops.addObject('p1', stroke('mine', 0, 0, 'k1~2'));
    b.socket.push({ case: 'ack', value: { opId: id, seq: u64(1), canonical } });
    expect(b.engine.page('p1')!.objects.get('mine')!.zKey).toBe('k1~2');
  });

  it('with a full queue draws nothing, sends nothing and says "bFull"', async () => {
    const b = await opened({ viewer: TEACHER });
    vi.spyOn(b.sync, 'getState').mockReturnValue({ ...b.sync.getState(), queueFull: true });
    const id = b.engine.addObject('p1', stroke('lost'));
    expect(id).toBe('');
    expect(b.engine.page('p1')!.objects.has('lost')).toBe(false);
    expect(b.socket.ops()).toHaveLength(0);
    expect(b.notices.map((n) => [n.key, n.tone])).toEqual([['bFull', 'warn']]);
  });

  it('treats a throwing sync like a full queue', async () => {
    const b = await opened({ viewer: TEACHER });
    vi.spyOn(b.sync, 'send').mockImplementation(() => {
      throw new Error('boom');
    });
    const revert = vi.fn();
    expect(b.engine.send(ops.clearPage('p1'), revert)).toBe('');
    expect(revert).toHaveBeenCalledOnce();
    expect(b.notices[0]!.key).toBe('bFull');
  });

  it.each([
    ['the seq on acknowledgement', 'ack', 7],
    ['the reason\u2019s name on rejection', 'reject', 'PAGE_LIMIT'],
  ] as const)('sendAndWait resolves with %s', async (_, how, want) => {
    const b = await opened({ viewer: TEACHER });
    const revert = vi.fn();
    const p = b.engine.sendAndWait(ops.addPage('p9', 3), revert, 5000);
    const opId = b.socket.ops()[0]!.opId;
    if (how === 'ack') b.socket.ack(opId, 7);
    else b.socket.push({ case: 'reject', value: { opId, reason: RejectReason.PAGE_LIMIT, n: 1 } });
    if (how === 'ack') await expect(p).resolves.toBe(want);
    else await expect(p).rejects.toMatchObject({ code: want });
    expect(revert).toHaveBeenCalledTimes(how === 'ack' ? 0 : 1);
  });

  it('sendAndWait gives up after its time, withdraws the op and takes the change back', async () => {
    const b = await opened({ viewer: TEACHER });
    const revert = vi.fn();
    const p = b.engine.sendAndWait(ops.setBoardOptions({ showAuthors: true }), revert, 5000);
    const caught = p.catch((e: { code: string }) => e.code);
    await vi.advanceTimersByTimeAsync(5000);
    expect(await caught).toBe('ACK_TIMEOUT');
    expect(revert).toHaveBeenCalledOnce();
    expect(b.sync.getState().pending).toBe(0);
  });

  it('sendAndWait fails with QUEUE_FULL when nothing could be queued', async () => {
    const b = await opened({ viewer: TEACHER });
    vi.spyOn(b.sync, 'getState').mockReturnValue({ ...b.sync.getState(), queueFull: true });
    await expect(b.engine.sendAndWait(ops.clearPage('p1'))).rejects.toMatchObject({ code: 'QUEUE_FULL' });
  });

  it('adds nothing to a closed board', async () => {
    const b = await opened({ viewer: TEACHER, closed: true });
    expect(b.engine.addObject('p1', stroke('late'))).toBe('');
    expect([b.engine.page('p1')!.objects.has('late'), b.socket.ops()]).toEqual([false, []]);
  });

  it('closes the board for good on BOARD_CLOSED', async () => {
    const b = await opened({ viewer: TEACHER });
    const id = b.engine.addObject('p1', stroke('late'));
    b.socket.push({ case: 'reject', value: { opId: id, reason: RejectReason.BOARD_CLOSED, n: 1 } });
    expect(b.engine.getState()).toMatchObject({ closed: true, canWrite: false });
    expect(b.engine.writable()).toBe(false);
  });
});

describe('own echoes', () => {
  it('shows own ops still waiting for their ack on a page read again, and moves them once', async () => {
    const b = await opened({ viewer: TEACHER });
    b.engine.addObject('p1', stroke('o', 100));
    b.engine.transformObjects('p1', ['o'], xfTranslate(50, 0));
    const [add, move] = b.socket.ops();
    // The server has none of them yet: its page is empty at seq 0.
    await b.engine.reloadPage('p1');
    expect(xOf(b, 'o')).toBe(150);
    b.socket.broadcast(1, add!, TEACHER.id);
    b.socket.broadcast(2, move!, TEACHER.id);
    expect(xOf(b, 'o')).toBe(150);
  });

  it('shows the waiting ops of an earlier engine over the same sync when a new one opens the page', async () => {
    const b = await opened({ viewer: TEACHER });
    b.engine.addObject('p1', stroke('o', 100));
    b.engine.transformObjects('p1', ['o'], xfTranslate(50, 0));
    const [add, move] = b.socket.ops();
    b.engine.dispose();
    const next = new BoardEngine({ sync: b.sync, viewer: TEACHER, initial: b.init, timers: fakeClockTimers });
    next.bind();
    await flush();
    await vi.waitFor(() => expect(next.page('p1')).not.toBeNull());
    const x = () => next.page('p1')?.objects.get('o')?.props.points[0];
    expect(x()).toBe(150);
    b.socket.broadcast(1, add!, TEACHER.id);
    expect(x()).toBe(150);
    b.socket.broadcast(2, move!, TEACHER.id);
    expect(x()).toBe(150);
  });

  it('applies a waiting move at its echo when the page was read newer than the stream and without it', async () => {
    const b = await opened({ viewer: TEACHER });
    b.engine.addObject('p1', stroke('o', 100));
    b.engine.transformObjects('p1', ['o'], xfTranslate(50, 0));
    const [add, move] = b.socket.ops();
    // Another writer's op reached the server first; the page is read at its seq, before the own ops.
    const other = b.commit(ops.addObject('p1', stroke('x', 0)), 'u-other');
    await b.engine.reloadPage('p1');
    b.socket.broadcast(other.seq, other.op, 'u-other');
    b.socket.broadcast(2, add!, TEACHER.id);
    b.socket.broadcast(3, move!, TEACHER.id);
    expect(xOf(b, 'o')).toBe(150);
    expect(xOf(b, 'x')).toBe(0);
  });

  it('keeps an object where an own pending move put it when the echo of its add arrives', async () => {
    const b = await opened({ viewer: TEACHER });
    const addId = b.engine.addObject('p1', stroke('o', 100));
    b.engine.transformObjects('p1', ['o'], xfTranslate(50, 0));
    expect(xOf(b, 'o')).toBe(150);
    const [add] = b.socket.ops();
    b.socket.broadcast(1, add!, TEACHER.id);
    b.socket.ack(addId, 1);
    expect(xOf(b, 'o')).toBe(150);
    // The move's echo only advances the seq: it is not applied a second time.
    const move = b.socket.ops()[1]!;
    b.socket.broadcast(2, move, TEACHER.id);
    expect(xOf(b, 'o')).toBe(150);
    expect(b.engine.page('p1')!.seq).toBe(2);
  });

  it('settles an own delivery the page already holds without applying it over newer state', async () => {
    const b = await opened({ viewer: TEACHER });
    b.engine.addObject('p1', stroke('o', 100));
    const moveId = b.engine.transformObjects('p1', ['o'], xfTranslate(10, 0));
    const [add, move] = b.socket.ops();
    // The page is read again from the server while the echoes are on their way.
    b.commit(add!, TEACHER.id);
    b.commit(move!, TEACHER.id);
    b.commit(ops.setProps('p1', 'o', { ...stroke('o', 500).props }), 'u-other');
    await b.engine.reloadPage('p1');
    expect(xOf(b, 'o')).toBe(500);
    b.socket.broadcast(1, add!, TEACHER.id);
    b.socket.broadcast(2, move!, TEACHER.id);
    b.socket.ack(moveId, 2);
    expect(xOf(b, 'o')).toBe(500);
    // Settled: a later change of the object is not moved by the old transform.
    b.socket.broadcast(3, b.log[2]!.op, 'u-other');
    b.play(ops.setProps('p1', 'o', { ...stroke('o', 700).props }));
    expect(xOf(b, 'o')).toBe(700);
  });

  it('does not shift later pages twice on the echo of an own page add', async () => {
    const b = await opened({ viewer: TEACHER, pages: ['p1', 'p2', 'p3', 'p4'] });
    b.engine.insertPage('pn', 2);
    const idx = () => b.engine.getState().pages.map((p) => `${p.id}:${p.idx}`);
    expect(idx()).toEqual(['p1:0', 'p2:1', 'pn:2', 'p3:3', 'p4:4']);
    // Another teacher's page lands first; the server puts ours after it.
    b.play(ops.addPage('px', 1), 'u-gv2');
    const mine = b.socket.ops()[0]!;
    b.socket.broadcast(2, mine, TEACHER.id);
    expect(idx()).toEqual(['p1:0', 'px:1', 'pn:2', 'p2:3', 'p3:4', 'p4:5']);
  });
});

describe('following the teacher\u2019s page', () => {
  it('a writing student follows, the stroke in progress is committed on its page first, and is told the page', async () => {
    const b = await opened({ viewer: STUDENT, perm: { writers: ['u-an'] } }, { canWrite: true });
    const end = vi.fn();
    b.engine.setDrawing({ pageId: 'p1', kind: 'stroke', end } satisfies DrawingHandle);
    b.play(ops.setCurrentPage('p3'), 'u-gv');
    await flush();
    expect(end).toHaveBeenCalledWith(true);
    expect(b.engine.getState()).toMatchObject({ currentPageId: 'p3', viewPageId: 'p3' });
    expect(b.notices.map((n) => [n.key, n.vars])).toEqual([['bTeacherPage', { n: 3 }]]);
    expect(b.snapshotCalls).toContain('p3');
  });

  it('a student who only watches follows without a notice', async () => {
    const b = await opened({ viewer: STUDENT }, { canWrite: false });
    b.play(ops.setCurrentPage('p2'), 'u-gv');
    expect(b.engine.getState().viewPageId).toBe('p2');
    expect(b.notices).toEqual([]);
  });

  it('a teacher\u2019s own page change is not pulled back by the echo of an older one', async () => {
    const b = await opened({ viewer: TEACHER });
    b.engine.goToPage('p3');
    b.play(ops.setCurrentPage('p2'), 'u-gv2');
    expect(b.engine.getState()).toMatchObject({ currentPageId: 'p3', viewPageId: 'p3' });
  });

  it.each([
    ['after ours wins once ours is acknowledged', 'after', 'p2'],
    ['before ours stays overruled', 'before', 'p3'],
  ])('another teacher\u2019s page change held back while ours waited: one that landed %s', async (_, when, want) => {
    const b = await opened({ viewer: TEACHER });
    b.engine.goToPage('p3');
    const mine = b.socket.ops()[0]!;
    const theirs = ops.setCurrentPage('p2');
    if (when === 'after') {
      b.socket.broadcast(1, mine, TEACHER.id);
      b.socket.broadcast(2, theirs, 'u-gv2');
      expect(b.engine.getState().viewPageId).toBe('p3');
      b.socket.ack(mine.opId, 1);
    } else {
      b.socket.broadcast(1, theirs, 'u-gv2');
      b.socket.broadcast(2, mine, TEACHER.id);
      b.socket.ack(mine.opId, 2);
    }
    expect(b.engine.getState()).toMatchObject({ currentPageId: want, viewPageId: want });
  });

  it('on a closed board paging is local: the current page moves, the view stays', async () => {
    const b = await opened({ viewer: STUDENT, closed: true });
    b.play(ops.setCurrentPage('p2'), 'u-gv');
    expect(b.engine.getState()).toMatchObject({ currentPageId: 'p2', viewPageId: 'p1' });
  });

  it('brings a browsing student back to the teacher\u2019s page when the view lock comes on', async () => {
    const b = await opened({ viewer: STUDENT });
    b.engine.browseBy(1);
    expect(b.engine.getState()).toMatchObject({ viewPageId: 'p2', browsing: true });
    b.play(ops.setViewLock(true), 'u-gv');
    await flush();
    expect(b.engine.getState()).toMatchObject({ viewPageId: 'p1', browsing: false, viewLocked: true });
  });

  it('says "bFollowOff" when the class view lock is lifted for a student', async () => {
    const b = await opened({ viewer: STUDENT }, { viewLocked: true });
    b.play(ops.setViewLock(false), 'u-gv');
    expect(b.notices.map((n) => n.key)).toEqual(['bFollowOff']);
  });
});

describe('page deleted', () => {
  it('moves a student drawing on it to the neighbour, drops the stroke and says so', async () => {
    const b = await opened({ viewer: STUDENT, perm: { writers: ['u-an'] }, currentPageId: 'p2' }, { canWrite: true, currentPageId: 'p2' });
    const end = vi.fn();
    b.engine.setDrawing({ pageId: 'p2', kind: 'stroke', end });
    b.play(ops.deletePage('p2'), 'u-gv');
    expect(end).toHaveBeenCalledWith(false);
    expect(b.engine.getState()).toMatchObject({ currentPageId: 'p1', viewPageId: 'p1' });
    expect(b.engine.getState().pages.map((p) => p.id)).toEqual(['p1', 'p3']);
    expect(b.notices.map((n) => [n.key, n.tone, n.long])).toEqual([['bPageDeleted', 'warn', true]]);
  });
});

describe('permission', () => {
  it('losing write mid-drag cancels the drag and empties a student\u2019s selection', async () => {
    const b = await opened({ viewer: STUDENT, perm: { writers: ['u-an'] } }, { canWrite: true });
    const cancel = vi.fn();
    b.engine.seams.cancelDrags = cancel;
    (b.engine as unknown as { set(p: object): void }).set({ selection: ['a'] });
    b.socket.push({ case: 'permChanged', value: { perm: { writers: [], version: 2n }, canWrite: false } });
    expect(b.engine.getState()).toMatchObject({ canWrite: false, selection: [], studentMode: 'readonly' });
    expect(cancel).toHaveBeenCalled();
    expect(b.engine.writable()).toBe(false);
  });

  it('keeps the newer permission when an older version arrives after it', async () => {
    const b = await opened({ viewer: STUDENT, perm: { writers: [] } });
    b.socket.push({ case: 'permChanged', value: { perm: { writers: ['u-an'], version: 3n }, canWrite: true } });
    b.socket.push({ case: 'permChanged', value: { perm: { writers: [], version: 2n }, canWrite: false } });
    await flush();
    expect(b.engine.getState().perm).toMatchObject({ writers: ['u-an'], version: 3 });
    expect([b.engine.getState().canWrite, b.engine.writable()]).toEqual([true, true]);
  });

  it.each([
    ['the connection\u2019s, newer than the board\u2019s', 5, 2, ['u-sync']],
    ['the board\u2019s, newer than the connection\u2019s', 2, 5, ['u-board']],
  ])('a board opened over a running connection takes the newer permission: %s', async (_n, online, board, writers) => {
    const b = await opened({ viewer: STUDENT }, { perm: { writers: ['u-sync'], version: BigInt(online) } });
    b.engine.dispose();
    const perm = { writers: ['u-board'], auto: false, stage: '', version: board };
    const next = new BoardEngine({ sync: b.sync, viewer: STUDENT, initial: { ...b.init, perm }, timers: fakeClockTimers });
    expect(next.getState().perm).toMatchObject({ writers, version: Math.max(online, board) });
    next.dispose();
  });

  it('a student draws only on the teacher\u2019s page', async () => {
    const b = await opened({ viewer: STUDENT, closed: false, perm: { writers: ['u-an'] } }, { canWrite: true });
    expect(b.engine.writable()).toBe(true);
    (b.engine as unknown as { set(p: object): void }).set({ viewPageId: 'p2' });
    await b.engine.loadPage('p2');
    expect(b.engine.writable()).toBe(false);
  });

  it('mayTouch: students only their own objects, leaders everything', async () => {
    const b = new FakeBoard({ viewer: STUDENT });
    b.seed('p1', stroke('theirs'), 'u-binh');
    b.seed('p1', stroke('mine'), 'u-an');
    b.engine.bind();
    await b.online(flush);
    expect([b.engine.mayTouch('mine'), b.engine.mayTouch('theirs')]).toEqual([true, false]);
  });
});

describe('work board', () => {
  it('a page the teacher assigns opens for the owner once the pen lifts', async () => {
    const onAssigned = vi.fn();
    const b = await opened({ viewer: STUDENT, engine: { workspace: { owner: true }, onAssigned } });
    b.engine.setDrawing({ pageId: 'p1', kind: 'stroke', end: () => {} });
    const add = ops.addPage('pa', 3);
    if (add.kind.case === 'addPage') Object.assign(add.kind.value, { assigned: true, title: 'Bài 1' });
    b.play(add, 'u-gv');
    expect(onAssigned).toHaveBeenCalledWith({ pageId: 'pa', title: 'Bài 1' });
    expect(b.engine.getState().viewPageId).toBe('p1');
    b.engine.setDrawing(null);
    expect(b.engine.getState().viewPageId).toBe('pa');
  });

  it('a done work page refuses drawing and says so once until the report is withdrawn', async () => {
    const b = await opened({ viewer: STUDENT, engine: { workspace: { owner: true } } });
    b.engine.setWorkDone('p1', { atMs: 1, late: false });
    expect([b.engine.writable(), b.engine.writable()]).toEqual([false, false]);
    expect(b.notices.map((n) => n.key)).toEqual(['wsDoneLocked']);
    b.engine.setWorkDone('p1', null);
    expect(b.engine.writable()).toBe(true);
  });
});

describe('assigned page backgrounds', () => {
  it.each([
    ['maps the asset id through the app', (p: string, a: string) => `/edu/assets/${encodeURIComponent(a)}?p=${p}`, '/edu/assets/javascript%3Aalert(1)?p=pa'],
    ['never takes an asset id for a URL by itself', undefined, null],
  ])('%s', async (_, backgroundUrl, want) => {
    const b = await opened({ viewer: STUDENT, engine: { workspace: { owner: true }, backgroundUrl } });
    const add = ops.addPage('pa', 1);
    if (add.kind.case === 'addPage') add.kind.value.backgroundAssetId = 'javascript:alert(1)';
    b.play(add, 'u-gv');
    expect(b.engine.backgroundOf('pa')).toEqual({ key: 'bg:pa', source: want, pdf: false });
  });
});

describe('drawing a received object', () => {
  it('appends on top when nothing lies above it, repaints its box when something does', async () => {
    const b = new FakeBoard();
    b.seed('p1', stroke('top', 0, 0, 'zz'));
    b.engine.bind();
    await b.online(flush);
    b.draws.length = 0;
    b.play(ops.addObject('p1', stroke('far', 500, 500, 'aa')));
    b.play(ops.addObject('p1', stroke('under', 5, 5, 'ab')));
    expect(b.draws).toEqual(['append', 'region']);
  });
});

describe('sync changes', () => {
  it('batches counter-only changes to one state update per 100 ms', async () => {
    const b = await opened({ viewer: TEACHER });
    const seen = vi.fn();
    b.engine.subscribe(seen);
    for (let i = 0; i < 5; i++) b.engine.send(ops.delete('p1', `gone${i}`));
    const before = seen.mock.calls.length;
    await vi.advanceTimersByTimeAsync(100);
    expect(seen.mock.calls.length).toBe(before + 1);
    expect(b.engine.getState().sync.pending).toBe(5);
  });
});

describe('tools', () => {
  it('takes pen colours, refuses yellow for the pen, routes colours to the highlighter', async () => {
    const b = new FakeBoard({ viewer: STUDENT });
    const e = b.engine;
    expect(e.getState()).toMatchObject({ tool: 'pen', color: 'black', size: 'thin', hlColor: null, fontSize: 30, sides: 6, shape: 'rect' });
    expect(e.setColor('yellow')).toBe(false);
    expect(e.setColor('red')).toBe(true);
    e.setTool('highlight');
    e.setColor('yellow');
    expect(e.getState()).toMatchObject({ color: 'red', hlColor: 'yellow' });
    expect(e.inkPicked()).toEqual({ color: true, size: false, hlColor: true });
    expect(e.setTool('image')).toBe(false);
    expect(e.setTool('laser')).toBe(false);
    e.setSides(40);
    expect(e.getState()).toMatchObject({ tool: 'shape', shape: 'regular_polygon', sides: 12 });
  });
});
