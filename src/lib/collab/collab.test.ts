import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MemoryQueue } from '@moravine/classroom-kit/board/queue';
import { BoardSync } from '@moravine/classroom-kit/board/sync';
import { fakeClockTimers, socketFactory, strokeOp } from '@moravine/classroom-kit/board/sync/fake-socket';
import { fakeStorage } from '../fake-native';
import { newRequestId } from '../request-id';
import { drainingBoards, drainPendingBoards, localPendingPages, stopDraining } from './drain';
import { fetchCollabBytes, opsPath, snapshotPath } from './http';
import { BOARD_SESSIONS_KEY, boardSessions, rememberBoardSession } from './sessions';

describe('board HTTP', () => {
  function deps(status = 200, token: string | null = 'tok', device: string | null = 'dev') {
    const calls: { url: string; init: RequestInit }[] = [];
    return {
      calls,
      deps: {
        base: 'http://h/edu/collab',
        fetch: (async (url: string, init: RequestInit) => {
          calls.push({ url, init });
          return new Response(new Uint8Array([1, 2]), { status });
        }) as unknown as typeof fetch,
        token: async () => token,
        deviceKey: async () => device,
      },
    };
  }

  it('sends the backend headers, no cookies, and answers the bytes', async () => {
    const d = deps();
    expect(await fetchCollabBytes(opsPath('B', 7, 500), d.deps)).toEqual(new Uint8Array([1, 2]));
    const { url, init } = d.calls[0]!;
    const h = init.headers as Record<string, string>;
    expect(url).toBe('http://h/edu/collab/boards/B/ops?since=7&limit=500');
    expect([h['X-Requested-With'], h.Authorization, h['X-Moravine-Device'], init.credentials]).toEqual(['moravine', 'Bearer tok', 'dev', 'omit']);
    expect(h['X-Request-ID']).toMatch(/^w-[0-9a-f]{32}$/);
  });

  it('leaves out the token and device headers when there are none', async () => {
    const d = deps(200, null, null);
    await fetchCollabBytes(snapshotPath('B', 'p'), d.deps);
    const h = d.calls[0]!.init.headers as Record<string, string>;
    expect(['Authorization' in h, 'X-Moravine-Device' in h]).toEqual([false, false]);
  });

  it('encodes a page id holding a slash and keeps the board id as it is', () => {
    expect(opsPath('B/x', 0, 500, 'a/b')).toBe('/boards/B/x/ops?since=0&limit=500&page=a%2Fb');
    expect(snapshotPath('B', 'a/b')).toBe('/boards/B/pages/a%2Fb/snapshot');
  });

  it('fails with "collab 404" on a 404', async () => {
    await expect(fetchCollabBytes('/boards/B/ops?since=0&limit=500', deps(404).deps)).rejects.toThrow('collab 404');
  });

  it('makes a fresh request id each time', () => {
    expect(newRequestId()).not.toBe(newRequestId());
  });
});

describe('board sessions', () => {
  it('remembers class boards and reads an unreadable value as empty', () => {
    const s = fakeStorage();
    rememberBoardSession('b1', 's1', s);
    rememberBoardSession('b2', 's2', s);
    expect(boardSessions(s)).toEqual({ b1: 's1', b2: 's2' });
    s.setItem(BOARD_SESSIONS_KEY, '[1,2');
    expect(boardSessions(s)).toEqual({});
  });

  it('ignores a failing store', () => {
    const broken = { getItem: () => { throw new Error('denied'); }, setItem: () => { throw new Error('full'); }, removeItem: () => {} };
    expect(() => rememberBoardSession('b', 's', broken)).not.toThrow();
    expect(boardSessions(broken)).toEqual({});
  });
});

describe('start-up drain', () => {
  const flush = () => vi.advanceTimersByTimeAsync(0);

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
  });

  afterEach(() => {
    for (const id of drainingBoards()) stopDraining(id);
    vi.useRealTimers();
  });

  async function queueWith(n: number) {
    const q = new MemoryQueue();
    for (let i = 0; i < n; i++) {
      const op = strokeOp();
      op.opId = `op${i}`;
      op.clientSeq = BigInt(i + 1);
      await q.put(op);
    }
    return q;
  }

  function world(boards: Record<string, { ops: number; readable?: boolean }>, mirrorOnly: string[] = []) {
    const sockets = socketFactory();
    const opened: string[] = [];
    const syncs = new Map<string, BoardSync>();
    // One durable queue per board, shared by its normal and flush-only connections.
    const queues = new Map<string, MemoryQueue>();
    const queueOf = async (id: string) => {
      if (!queues.has(id)) queues.set(id, await queueWith(boards[id]?.ops ?? 1));
      return queues.get(id)!;
    };
    const make = (id: string, queue: MemoryQueue, flushOnly: boolean) =>
      new BoardSync({
        boardId: id,
        url: 'ws://x',
        protocols: () => ['moravine.collab.v1'],
        fetchOps: async () => new Uint8Array(),
        fetchSnapshot: async () => new Uint8Array(),
        socket: sockets.factory,
        queue,
        timers: fakeClockTimers,
        flushOnly,
      });
    const deps = {
      summary: async () => Object.entries(boards).map(([boardId, b]) => ({ boardId, ops: b.ops, pageIds: ['p1'] })),
      mirrored: async () => [...mirrorOnly, Object.keys(boards)[0]!],
      openSync: async (id: string) => {
        opened.push(id);
        if (boards[id]?.readable === false) return null;
        const s = make(id, await queueOf(id), false);
        syncs.set(id, s);
        return s;
      },
      flush: vi.fn((id: string) => make(id, queues.get(id)!, true)),
    };
    return { deps, opened, syncs, sockets, queues };
  }

  it('drains readable boards, those known only to the native mirror too, and skips an unreadable one', async () => {
    const w = world({ A: { ops: 2, readable: false }, B: { ops: 1 } }, ['M']);
    const started = await drainPendingBoards(w.deps);
    expect(w.opened).toEqual(['A', 'B', 'M']);
    expect(started).toEqual(['B', 'M']);
    expect(drainingBoards()).toEqual(['B', 'M']);
  });

  it('ends a drain once online with nothing pending, and stops one at its time limit', async () => {
    const w = world({ B: { ops: 1 }, C: { ops: 1 } });
    await drainPendingBoards(w.deps, 5000);
    await flush();
    const [sb, sc] = w.sockets.made;
    sb!.open();
    sb!.helloOk();
    await flush();
    sb!.ack('op0', 1);
    expect(drainingBoards()).toEqual(['C']);
    sc!.open();
    await vi.advanceTimersByTimeAsync(5000);
    expect(drainingBoards()).toEqual([]);
    expect(w.syncs.get('C')!.getState().status).toBe('closed');
  });

  it('does not start a second drain of a board being drained, and stopDraining ends it', async () => {
    const w = world({ B: { ops: 1 } });
    await drainPendingBoards(w.deps);
    await drainPendingBoards(w.deps);
    expect(w.opened).toEqual(['B']);
    stopDraining('B');
    expect([drainingBoards(), w.syncs.get('B')!.getState().status]).toEqual([[], 'closed']);
  });

  it.each([
    ['a group board left (4412), then its flush-only connection refused too', 4412, 1],
    ['a work no longer shown (4410), with no flush-only connection', 4410, 0],
  ])('keeps the ops of %s', async (_n, code, flushes) => {
    const w = world({ G: { ops: 2 } });
    await drainPendingBoards(w.deps);
    await flush();
    w.sockets.last().open();
    w.sockets.last().serverClose(code);
    await flush();
    expect(w.deps.flush).toHaveBeenCalledTimes(flushes);
    if (flushes > 0) {
      await flush();
      w.sockets.last().open();
      expect(w.sockets.last().frames('hello')[0]!.flushOnly).toBe(true);
      w.sockets.last().serverClose(4412, 'no right to flush');
      await flush();
    }
    expect(drainingBoards()).toEqual([]);
    expect((await w.queues.get('G')!.load()).map((o) => o.opId)).toEqual(['op0', 'op1']);
    await vi.advanceTimersByTimeAsync(200_000);
    expect(w.sockets.made).toHaveLength(1 + flushes);
  });

  it('counts at least one page per board still sending', () => {
    expect(localPendingPages([{ boardId: 'a', ops: 3, pageIds: [] }, { boardId: 'b', ops: 5, pageIds: ['p', 'q'] }])).toEqual(new Map([['a', 1], ['b', 2]]));
  });
});
