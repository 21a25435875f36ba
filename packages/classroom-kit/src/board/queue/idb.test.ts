import { create } from '@bufbuild/protobuf';
import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { OpSchema, type Op } from '../../generated/moravine/collab/v1/op_pb';
import { fromU64, u64 } from '../model/units';
import {
  BYTES_RESCAN,
  DB_NAME,
  IndexedDBQueue,
  LEASE_BEAT_MS,
  LEASE_DEAD_MS,
  LEGACY_TAB,
  openDb,
  PROC,
  pruneQueued,
  queueSummary,
  type IndexedDBQueueOptions,
  type QueueRow,
  type TabRow,
} from './idb';
import { decodeOp, encodeOp, QUEUE_MAX_BYTES, queueFull } from './store';

const BOARD = 'b1';
const T0 = 1_700_000_000_000;
const CORRUPT = new Uint8Array([0xff, 0xff, 0xff]);

const op = (opId: string, seq: number, pageId = 'p1'): Op => create(OpSchema, { opId, clientSeq: u64(seq), pageId });
const listed = (ops: Op[]) => ops.map((o) => [o.opId, fromU64(o.clientSeq)]);

let factory: IDBFactory;
let clock: number;

beforeEach(() => {
  factory = new IDBFactory();
  clock = T0;
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

function session(tab: string, options: IndexedDBQueueOptions = {}, board = BOARD): IndexedDBQueue {
  return new IndexedDBQueue(board, factory, { tab, beat: false, now: () => clock, ...options });
}

function request<T>(req: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
}

async function all<T>(store: 'ops2' | 'tabs'): Promise<T[]> {
  const db = await openDb(factory);
  return request(db.transaction(store).objectStore(store).getAll()) as Promise<T[]>;
}

const rows = () => all<QueueRow>('ops2');
const tabs = () => all<TabRow>('tabs');
const where = async () => (await rows()).map((r) => [r.board, r.tab, r.seq, r.opId]);

function row(tab: string, seq: number, opId: string, extra: Partial<QueueRow> = {}): QueueRow {
  return { board: BOARD, tab, seq, opId, pageId: 'p1', bytes: encodeOp(op(opId, seq)), at: T0 - 1_000, ...extra };
}

async function seed(ops: QueueRow[], leases: TabRow[] = []): Promise<void> {
  const db = await openDb(factory);
  const tx = db.transaction(['ops2', 'tabs'], 'readwrite');
  for (const r of ops) tx.objectStore('ops2').put(r);
  for (const t of leases) tx.objectStore('tabs').put(t);
  await new Promise((resolve) => (tx.oncomplete = resolve));
}

describe('sessions and leases', () => {
  it('keeps two live sessions apart', async () => {
    const a = session('a');
    const b = session('b');
    await Promise.all([a.heartbeat(), b.heartbeat()]);
    await Promise.all([a.put(op('a1', 1)), a.put(op('a2', 2)), b.put(op('b1', 1))]);

    expect(listed(await a.load())).toEqual([['a1', 1], ['a2', 2]]);
    expect(listed(await b.load())).toEqual([['b1', 1]]);
    expect(await session('c').load()).toEqual([]);
    expect(await a.adopt(2)).toEqual([]);
    expect(await where()).toEqual([
      [BOARD, 'a', 1, 'a1'],
      [BOARD, 'a', 2, 'a2'],
      [BOARD, 'b', 1, 'b1'],
    ]);
  });

  it.each([
    ['fresh', 0, false],
    ['just under the limit', LEASE_DEAD_MS - 1, false],
    ['at the limit', LEASE_DEAD_MS, true],
  ])('a lease that is %s: adopted %s', async (_name, age, adopted) => {
    await seed([row('old', 1, 'x')], [{ tab: 'old', at: T0 - age, proc: PROC }]);
    expect(listed(await session('new').load())).toEqual(adopted ? [['x', 1]] : []);
  });

  it.each([
    ['another process, sole', true, 'earlier', true],
    ['a lease without a process, sole', true, undefined, true],
    ['this process, sole', true, 'me', false],
    ['another process, several tabs', false, 'earlier', false],
  ])('a fresh lease of %s: adopted %s', async (_name, sole, proc, adopted) => {
    await seed([row('old', 1, 'x')], [{ tab: 'old', at: T0, ...(proc === undefined ? {} : { proc }) }]);
    expect(listed(await session('new', { sole, proc: 'me' }).load())).toEqual(adopted ? [['x', 1]] : []);
  });

  it('renews the lease at once and every beat, and gives it up on release', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    const q = session('me', { beat: true });
    expect(await tabs()).toEqual([{ tab: 'me', at: T0, proc: PROC }]);

    clock += LEASE_BEAT_MS;
    vi.advanceTimersByTime(LEASE_BEAT_MS);
    expect(await tabs()).toEqual([{ tab: 'me', at: T0 + LEASE_BEAT_MS, proc: PROC }]);

    await q.put(op('x', 1));
    await q.release();
    vi.advanceTimersByTime(3 * LEASE_BEAT_MS);
    await q.heartbeat();
    expect(await tabs()).toEqual([]);
    // Released: another session takes the ops over without waiting for the lease to age.
    const other = session('other');
    expect(listed(await other.load())).toEqual([['x', 1]]);

    clock += 1;
    await q.renew();
    expect(await tabs()).toEqual([{ tab: 'me', at: T0 + LEASE_BEAT_MS + 1, proc: PROC }]);
    clock += LEASE_BEAT_MS;
    vi.advanceTimersByTime(LEASE_BEAT_MS);
    expect((await tabs())[0]?.at).toBe(T0 + 2 * LEASE_BEAT_MS + 1);
    await q.release();
  });

  it('releases every session when the page is hidden', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    const handlers: Array<() => void> = [];
    vi.stubGlobal('addEventListener', (type: string, fn: () => void) => {
      if (type === 'pagehide') handlers.push(fn);
    });
    vi.resetModules();
    const fresh = await import('./idb');
    const made = ['a', 'b'].map((tab) => new fresh.IndexedDBQueue(BOARD, factory, { tab, now: () => clock }));
    await Promise.all(made.map((q) => q.heartbeat()));
    expect((await tabs()).map((t) => t.tab)).toEqual(['a', 'b']);

    expect(handlers).toHaveLength(1);
    handlers[0]?.();
    vi.advanceTimersByTime(LEASE_BEAT_MS);
    await Promise.all(made.map((q) => q.heartbeat()));
    expect(await tabs()).toEqual([]);
  });
});

describe('adoption', () => {
  const dead = [row('b', 2, 'b2'), row(LEGACY_TAB, 9, 'l9', { at: undefined }), row('a', 1, 'a1'), row('b', 1, 'b1'), row(LEGACY_TAB, 3, 'l3')];

  it('takes legacy first, then sessions by id, each by seq, numbered on without gaps', async () => {
    await seed(dead);
    const q = session('me');
    const ops = await q.adopt(4);
    expect(listed(ops)).toEqual([['l3', 5], ['l9', 6], ['a1', 7], ['b1', 8], ['b2', 9]]);

    const moved = await rows();
    expect(moved.map((r) => [r.tab, r.seq, r.opId, r.at])).toEqual([
      ['me', 5, 'l3', T0 - 1_000],
      ['me', 6, 'l9', undefined],
      ['me', 7, 'a1', T0 - 1_000],
      ['me', 8, 'b1', T0 - 1_000],
      ['me', 9, 'b2', T0 - 1_000],
    ]);
    // The stored op carries its new number.
    expect(moved.map((r) => fromU64(decodeOp(r.bytes)?.clientSeq ?? 0n))).toEqual([5, 6, 7, 8, 9]);
    expect(await q.adopt(9)).toEqual([]);
  });

  it('on load, numbers the adopted ops after its own', async () => {
    await seed([...dead, row('me', 2, 'm2'), row('me', 1, 'm1')]);
    expect(listed(await session('me').load())).toEqual([
      ['m1', 1], ['m2', 2], ['l3', 3], ['l9', 4], ['a1', 5], ['b1', 6], ['b2', 7],
    ]);
  });

  it.each([
    ['a start above its own ops', 10, [row('me', 3, 'm3')], 11],
    ['its own ops above the start', 2, [row('me', 5, 'm5')], 6],
    ['no ops of its own', 0, [], 1],
  ])('adopt with %s', async (_name, after, own, first) => {
    await seed([...own, row('dead', 1, 'd1')]);
    expect(listed(await session('me').adopt(after))).toEqual([['d1', first]]);
  });

  it('deletes rows that do not decode and a second copy of an op it holds, skipping no number', async () => {
    await seed([row('me', 1, 'm1'), row('a', 1, 'bad', { bytes: CORRUPT }), row('a', 2, 'm1'), row('a', 3, 'a3')]);
    const q = session('me');
    expect(listed(await q.load())).toEqual([['m1', 1], ['a3', 2]]);
    expect(await where()).toEqual([
      [BOARD, 'me', 1, 'm1'],
      [BOARD, 'me', 2, 'a3'],
    ]);
  });

  it('answers nothing and keeps every row when one of its own does not decode', async () => {
    await seed([row('me', 1, 'm1'), row('me', 2, 'bad', { bytes: CORRUPT }), row('dead', 1, 'd1')]);
    expect(await session('me').load()).toEqual([]);
    expect(await where()).toEqual([
      [BOARD, 'dead', 1, 'd1'],
      [BOARD, 'me', 1, 'm1'],
      [BOARD, 'me', 2, 'bad'],
    ]);
  });

  it('leaves other boards alone', async () => {
    await seed([row('dead', 1, 'd1', { board: 'b2' })]);
    expect(await session('me').load()).toEqual([]);
    expect(await where()).toEqual([['b2', 'dead', 1, 'd1']]);
  });
});

describe('put, remove and clear', () => {
  it('keeps one row for a renumbered op', async () => {
    const q = session('me');
    await q.put(op('x', 3));
    await q.put(op('x', 7));
    expect(await where()).toEqual([[BOARD, 'me', 7, 'x']]);
  });

  it('removes an op that another session holds', async () => {
    await seed([row('other', 4, 'x'), row('other', 5, 'y')]);
    await session('me').remove('x');
    expect(await where()).toEqual([[BOARD, 'other', 5, 'y']]);
  });

  it.each([
    ['a first put', [3]],
    ['a put that renumbers', [3, 7]],
  ])('a remove issued right after %s still removes it', async (_name, seqs) => {
    const q = session('me');
    for (const seq of seqs.slice(0, -1)) await q.put(op('x', seq));
    const put = q.put(op('x', seqs.at(-1) ?? 0));
    await Promise.all([put, q.remove('x')]);
    expect(await rows()).toEqual([]);
  });

  it('clears its own rows only, after the puts before it and before the puts after it', async () => {
    await seed([row('other', 1, 'o1')]);
    const q = session('me');
    await q.put(op('a', 1));
    // The second put of b waits for the first: the clear must wait for both.
    const before = [q.put(op('b', 2)), q.put(op('b', 4))];
    const clear = q.clear();
    const after = q.put(op('c', 3));
    await Promise.all([...before, clear, after]);
    expect(await where()).toEqual([
      [BOARD, 'me', 3, 'c'],
      [BOARD, 'other', 1, 'o1'],
    ]);
  });

  it('stamps rows with the time they were written', async () => {
    const q = session('me');
    await q.put(op('x', 1, 'page-7'));
    expect(await rows()).toEqual([
      { board: BOARD, tab: 'me', seq: 1, opId: 'x', pageId: 'page-7', bytes: encodeOp(op('x', 1, 'page-7')), at: T0 },
    ]);
  });
});

describe('bytes', () => {
  const size = (opId: string, seq: number) => encodeOp(op(opId, seq)).byteLength;

  it('reads all sessions on the first call, then keeps a running total until the rescan', async () => {
    await seed([row('other', 1, 'o1')]);
    const q = session('me');
    expect(await q.bytes()).toBe(size('o1', 1));

    await q.put(op('m1', 1));
    await q.put(op('m2', 2));
    await seed([row('other', 2, 'o2')]);
    expect(await q.bytes()).toBe(size('o1', 1) + size('m1', 1) + size('m2', 2));
    await q.remove('m1');
    const running = size('o1', 1) + size('m2', 2);
    expect(await q.bytes()).toBe(running);

    // Calls 1 to 3 are behind us; the other session's new row shows at call 256.
    for (let call = 4; call < BYTES_RESCAN; call++) expect(await q.bytes()).toBe(running);
    expect(await q.bytes()).toBe(running + size('o2', 2));
  });

  it('reads again after removing an op it does not hold', async () => {
    await seed([row('other', 1, 'o1'), row('other', 2, 'o2')]);
    const q = session('me');
    await q.bytes();
    await seed([row('other', 3, 'o3')]);
    await q.remove('o1');
    expect(await q.bytes()).toBe(size('o2', 2) + size('o3', 3));
  });

  it.each([
    ['one byte under the limit', [QUEUE_MAX_BYTES - 1], false],
    ['at the limit', [QUEUE_MAX_BYTES - 1, 1], true],
  ])('is full %s: %s', async (_name, sizes, full) => {
    await seed(sizes.map((n, i) => row('other', i + 1, `o${i}`, { bytes: new Uint8Array(n) })));
    const held = await session('me').bytes();
    expect(held).toBe(sizes.reduce((s, n) => s + n, 0));
    expect(queueFull(held)).toBe(full);
  });
});

describe('since', () => {
  it('is the oldest write time of the board over all sessions', async () => {
    await seed([row('a', 1, 'a1', { at: T0 - 50 }), row('b', 1, 'b1', { at: T0 - 80 }), row(LEGACY_TAB, 1, 'l1', { at: undefined })]);
    await seed([row('c', 1, 'c1', { at: T0 - 999, board: 'b2' })]);
    expect(await session('me').since()).toBe(T0 - 80);
  });

  it.each([
    ['no rows', []],
    ['only migrated rows', [row(LEGACY_TAB, 1, 'l1', { at: undefined })]],
  ])('is null with %s', async (_name, seeded) => {
    await seed(seeded);
    expect(await session('me').since()).toBeNull();
  });
});

describe('version 1', () => {
  async function makeV1(v1rows: Array<{ board: string; seq: number; opId: string; bytes: Uint8Array }>): Promise<void> {
    const req = factory.open(DB_NAME, 1);
    req.onupgradeneeded = () => req.result.createObjectStore('ops', { keyPath: ['board', 'seq'] });
    const db = await request(req);
    const tx = db.transaction('ops', 'readwrite');
    for (const r of v1rows) tx.objectStore('ops').put(r);
    await new Promise((resolve) => (tx.oncomplete = resolve));
    db.close();
  }

  it('moves the rows to session "legacy" and drops the old store', async () => {
    await makeV1([
      { board: BOARD, seq: 2, opId: 'y', bytes: encodeOp(op('y', 2, 'pg-2')) },
      { board: BOARD, seq: 1, opId: 'x', bytes: encodeOp(op('x', 1, 'pg-1')) },
      { board: BOARD, seq: 3, opId: 'bad', bytes: CORRUPT },
    ]);
    const db = await openDb(factory);
    expect(db.version).toBe(2);
    expect([...db.objectStoreNames]).toEqual(['ops2', 'tabs']);
    expect((await rows()).map((r) => [r.tab, r.seq, r.opId, r.pageId, 'at' in r])).toEqual([
      [LEGACY_TAB, 1, 'x', 'pg-1', false],
      [LEGACY_TAB, 2, 'y', 'pg-2', false],
      [LEGACY_TAB, 3, 'bad', '', false],
    ]);

    // The first session of the board takes them over; the corrupt one goes.
    expect(listed(await session('me').load())).toEqual([['x', 1], ['y', 2]]);
    expect(await where()).toEqual([
      [BOARD, 'me', 1, 'x'],
      [BOARD, 'me', 2, 'y'],
    ]);
  });
});

describe('pruneQueued and queueSummary', () => {
  beforeEach(async () => {
    await seed([
      row('a', 1, 'a1', { board: 'keep-1', pageId: 'p1' }),
      row('b', 1, 'b1', { board: 'keep-1', pageId: 'p2' }),
      row('b', 2, 'b2', { board: 'keep-1', pageId: 'p1' }),
      row('a', 2, 'a2', { board: 'ended', pageId: 'p9' }),
      row('c', 1, 'c1', { board: 'keep-2', pageId: '' }),
    ]);
  });

  it('sums up every board', async () => {
    expect(await queueSummary(factory)).toEqual([
      { boardId: 'ended', ops: 1, pageIds: ['p9'] },
      { boardId: 'keep-1', ops: 3, pageIds: ['p1', 'p2'] },
      { boardId: 'keep-2', ops: 1, pageIds: [] },
    ]);
  });

  it('deletes the rejected boards of every session and answers the kept ones', async () => {
    const asked: string[] = [];
    const kept = await pruneQueued((b) => (asked.push(b), b.startsWith('keep')), factory);
    expect(kept).toEqual(['keep-1', 'keep-2']);
    expect(asked).toEqual(['ended', 'keep-1', 'keep-2']);
    expect((await queueSummary(factory)).map((s) => s.boardId)).toEqual(['keep-1', 'keep-2']);
  });

  it('deletes nothing when the verdict fails', async () => {
    const kept = await pruneQueued(() => {
      throw new Error('no lesson list');
    }, factory);
    expect(kept).toEqual([]);
    expect(await rows()).toHaveLength(5);
  });
});

describe('storage failures', () => {
  const broken = { open: () => { throw new DOMException('denied', 'SecurityError'); } } as unknown as IDBFactory;

  it('are silent where drawing must go on', async () => {
    const q = new IndexedDBQueue(BOARD, broken, { tab: 'me', now: () => clock });
    expect(await q.load()).toEqual([]);
    expect(await q.adopt(0)).toEqual([]);
    expect(await q.bytes()).toBe(0);
    expect(await q.since()).toBeNull();
    await expect(q.heartbeat()).resolves.toBeUndefined();
    await expect(q.release()).resolves.toBeUndefined();
    expect(await pruneQueued(() => false, broken)).toEqual([]);
    expect(await queueSummary(broken)).toEqual([]);
  });

  it('reach the caller of put, remove and clear', async () => {
    const q = new IndexedDBQueue(BOARD, broken, { tab: 'me', beat: false });
    await expect(q.put(op('x', 1))).rejects.toThrow('denied');
    await expect(q.remove('x')).rejects.toThrow('denied');
    await expect(q.clear()).rejects.toThrow('denied');
  });

  it('without IndexedDB answer nothing', async () => {
    expect(IndexedDBQueue.available()).toBe(false);
    expect(await pruneQueued(() => false)).toEqual([]);
    expect(await queueSummary()).toEqual([]);
  });

  it('of opening the database are tried again on the next call', async () => {
    let fails = 1;
    const flaky = {
      open: (name: string, version?: number) => {
        if (fails-- > 0) throw new DOMException('busy', 'UnknownError');
        return factory.open(name, version);
      },
    } as unknown as IDBFactory;
    const q = new IndexedDBQueue(BOARD, flaky, { tab: 'me', beat: false });
    await expect(q.put(op('x', 1))).rejects.toThrow('busy');
    await q.put(op('x', 1));
    expect(listed(await q.load())).toEqual([['x', 1]]);
  });
});
