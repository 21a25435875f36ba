import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BoardSync } from '../board/sync';
import { fakeClockTimers, socketFactory, strokeOp } from '../board/sync/fake-socket';
import { MemoryQueue } from '../board/queue/memory';
import { drainingGroupBoards, groupBoardGone, retireGroupSync, stillMember, takeOverGroupBoard } from './drain';

const flush = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
});

afterEach(() => {
  for (const id of drainingGroupBoards()) takeOverGroupBoard(id);
  vi.useRealTimers();
});

function groupSync(flushOnly = false) {
  const sockets = socketFactory();
  const sync = new BoardSync({
    boardId: 'G',
    url: 'ws://x/edu/collab',
    protocols: () => ['moravine.collab.v1'],
    fetchOps: async () => new Uint8Array(),
    fetchSnapshot: async () => new Uint8Array(),
    socket: sockets.factory,
    queue: new MemoryQueue(),
    timers: fakeClockTimers,
    flushOnly,
  });
  return { sync, sockets };
}

async function onlineWithPending(n: number) {
  const g = groupSync();
  g.sync.start();
  await flush();
  g.sockets.last().open();
  g.sockets.last().helloOk();
  await flush();
  const ids = Array.from({ length: n }, () => g.sync.send(strokeOp()));
  return { ...g, ids };
}

describe('retiring a group board', () => {
  it('stops a sync with nothing pending and opens nothing', async () => {
    const g = await onlineWithPending(0);
    const flushFn = vi.fn();
    expect(retireGroupSync(g.sync, { member: false, flush: flushFn })).toBeNull();
    expect([g.sync.getState().status, flushFn.mock.calls.length]).toEqual(['closed', 0]);
  });

  it('hands the ops of a non-member to a flush-only connection at once', async () => {
    const g = await onlineWithPending(2);
    const f = groupSync(true);
    const got = retireGroupSync(g.sync, { member: false, flush: () => f.sync });
    expect(got).toBe(f.sync);
    expect(g.sync.getState().status).toBe('closed');
    expect(f.sync.getState().status).toBe('connecting');
    expect(drainingGroupBoards()).toEqual(['G']);
  });

  it.each([
    ['settled on the same connection', null, 0],
    ['closed 4403 before settling', 4403, 1],
    ['closed 4401 before settling', 4401, 0],
  ])('keeps a member\u2019s connection, then: %s', async (_n, code, flushes) => {
    const g = await onlineWithPending(1);
    const flushFn = vi.fn(() => groupSync(true).sync);
    expect(retireGroupSync(g.sync, { member: true, flush: flushFn })).toBeNull();
    expect(g.sync.getState().status).toBe('online');
    const s = g.sockets.last();
    if (code === null) s.ack(g.ids[0]!, 1);
    else s.serverClose(code);
    await flush();
    expect([g.sync.getState().status, flushFn.mock.calls.length]).toEqual(['closed', flushes]);
  });

  it('gives a member\u2019s drain up after its time limit', async () => {
    const g = await onlineWithPending(1);
    retireGroupSync(g.sync, { member: true, flush: () => groupSync(true).sync, maxMs: 1000 });
    await vi.advanceTimersByTimeAsync(999);
    g.sockets.last().push({ case: 'heartbeat', value: {} });
    expect(g.sync.getState().status).toBe('online');
    await vi.advanceTimersByTimeAsync(1);
    expect(g.sync.getState().status).toBe('closed');
    expect(drainingGroupBoards()).toEqual([]);
  });

  it('stops a draining connection when the room opens the board again, with no flush after', async () => {
    const g = await onlineWithPending(1);
    const flushFn = vi.fn(() => groupSync(true).sync);
    retireGroupSync(g.sync, { member: true, flush: flushFn });
    takeOverGroupBoard('G');
    expect(g.sync.getState().status).toBe('closed');
    await vi.advanceTimersByTimeAsync(200_000);
    expect(flushFn).not.toHaveBeenCalled();
  });
});

describe('membership', () => {
  it.each([
    [null, true],
    [{ groupId: 'g1' }, true],
    [{ groupId: 'g2' }, false],
    [{ groupId: null }, false],
  ])('stillMember(%j, g1) is %s', (latest, want) => {
    expect(stillMember(latest, 'g1')).toBe(want);
  });

  it.each([
    [4403, true],
    [4404, true],
    [4412, true],
    [4401, false],
    [4410, false],
  ])('groupBoardGone(%i) is %s', (code, want) => {
    expect(groupBoardGone(code)).toBe(want);
  });
});
