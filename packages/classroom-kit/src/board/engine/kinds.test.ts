// The same scenarios on each kind of board: the class's shared board, a
// student's work board (owner and a watching teacher) and a group board.

import { describe, expect, it, vi } from 'vitest';
import type { MessageInitShape } from '@bufbuild/protobuf';
import type { PermChangedSchema } from '../../generated/moravine/collab/v1/sync_pb';
import { ops } from '../model/ops';
import { FakeBoard, type FakeBoardOptions } from './fake-board';
import { flush, useBoardTestClock } from './fake-clock';

useBoardTestClock();

interface Kind {
  name: string;
  board: FakeBoardOptions;
  hello: Parameters<FakeBoard['online']>[1];
  /** Takes write access away. */
  revoke: MessageInitShape<typeof PermChangedSchema>;
  /** Writes at the start. */
  writes: boolean;
  /** Follows a page change made on another machine. */
  follows: boolean;
  /** Turns pages with SetCurrentPage (and so is not pulled back by an older echo). */
  sendsPage: boolean;
}

const STUDENT = { id: 'u-an', isTeacher: false };
const TEACHER = { id: 'u-gv', isTeacher: true };
const workPerm = { writers: [], version: 2n, ownerUid: 'u-an' };

const KINDS: Kind[] = [
  {
    name: 'class board, writing student',
    board: { viewer: STUDENT, perm: { writers: ['u-an'] } },
    hello: { canWrite: true },
    revoke: { perm: { writers: [], version: 2n }, canWrite: false },
    writes: true,
    follows: true,
    sendsPage: false,
  },
  {
    name: 'work board, owner',
    board: { viewer: STUDENT, engine: { workspace: { owner: true } } },
    hello: { canWrite: true, perm: { ...workPerm, version: 1n } },
    revoke: { perm: { ...workPerm, showcase: true, ownerLocked: true }, canWrite: false },
    writes: true,
    follows: true,
    sendsPage: true,
  },
  {
    name: 'work board, watching teacher',
    board: { viewer: TEACHER, engine: { workspace: { owner: false } } },
    hello: { isTeacher: true, perm: { ...workPerm, version: 1n } },
    revoke: { perm: { ...workPerm, showcase: false }, canWrite: false },
    writes: false,
    follows: true,
    sendsPage: false,
  },
  {
    name: 'group board, member',
    board: { viewer: STUDENT, engine: { group: true } },
    hello: { canWrite: true, groupId: 'g1' },
    revoke: { perm: { writers: [], version: 2n }, canWrite: false, groupEnded: true },
    writes: true,
    follows: false,
    sendsPage: false,
  },
];

async function open(k: Kind) {
  const b = new FakeBoard(k.board);
  b.engine.bind();
  await b.online(flush, k.hello);
  await flush();
  return b;
}

describe.each(KINDS)('$name', (k) => {
  it('loads the viewed page lazily, holding deliveries until it is ready', async () => {
    const b = new FakeBoard(k.board);
    const release = b.hold('p1');
    b.engine.bind();
    await b.online(flush, k.hello);
    b.snapshotAt('p1', 0);
    b.play(ops.addObject('p1', { id: 'held', type: 1, groupId: '', zKey: 'a', props: { points: [0, 0, 1, 1] } }));
    expect(b.engine.getState().pages[0]!.load).toBe('loading');
    release();
    await flush();
    expect(b.engine.page('p1')!.objects.has('held')).toBe(true);
    expect(b.snapshotCalls).toEqual(['p1']);
  });

  it(`${k.writes ? 'writes' : 'only looks'} and, once write access goes mid-drag, the drag is cancelled`, async () => {
    const b = await open(k);
    expect(b.engine.writable()).toBe(k.writes);
    if (!k.writes) return;
    const cancel = vi.fn();
    b.engine.seams.cancelDrags = cancel;
    b.socket.push({ case: 'permChanged', value: k.revoke });
    expect(b.engine.getState().canWrite).toBe(false);
    expect(b.engine.writable()).toBe(false);
    expect(cancel).toHaveBeenCalled();
  });

  it(`${k.follows ? 'follows' : 'does not follow'} a page change made elsewhere`, async () => {
    const b = await open(k);
    b.play(ops.setCurrentPage('p2'), 'u-else');
    expect(b.engine.getState().viewPageId).toBe(k.follows ? 'p2' : 'p1');
  });

  it(`turns pages ${k.sendsPage ? 'for everyone, not pulled back by an older echo' : 'on this machine only'}`, async () => {
    const b = await open(k);
    b.engine.goToPage('p3');
    expect(b.socket.ops().some((o) => o.kind.case === 'setCurrentPage')).toBe(k.sendsPage);
    expect(b.engine.getState().viewPageId).toBe('p3');
    if (!k.sendsPage) return;
    b.play(ops.setCurrentPage('p2'), 'u-an');
    expect(b.engine.getState().viewPageId).toBe('p3');
    const own = b.socket.ops().find((o) => o.kind.case === 'setCurrentPage')!;
    b.socket.broadcast(b.head() + 1, own, 'u-an');
    b.socket.ack(own.opId, b.head() + 1);
    expect(b.engine.getState()).toMatchObject({ currentPageId: 'p3', viewPageId: 'p3' });
  });

  it('takes a refused own stroke back', async () => {
    const b = await open(k);
    if (!k.writes) return;
    const id = b.engine.addObject('p1', { id: 'mine', type: 1, groupId: '', zKey: 'z', props: { points: [0, 0, 1, 1] } });
    b.socket.push({ case: 'reject', value: { opId: id, reason: 1, n: 1 } });
    expect(b.engine.page('p1')!.objects.has('mine')).toBe(false);
  });
});

describe('watching teacher on a work board', () => {
  it('follows the owner only while standing on the owner\u2019s page', async () => {
    const k = KINDS[2]!;
    const b = await open(k);
    b.engine.goToPage('p3');
    b.play(ops.setCurrentPage('p2'), 'u-an');
    expect(b.engine.getState()).toMatchObject({ currentPageId: 'p2', viewPageId: 'p3' });
    b.engine.goToPage('p2');
    b.play(ops.setCurrentPage('p1'), 'u-an');
    expect(b.engine.getState()).toMatchObject({ currentPageId: 'p1', viewPageId: 'p1' });
  });
});
