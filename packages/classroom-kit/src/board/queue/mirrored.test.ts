import { create } from '@bufbuild/protobuf';
import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { OpSchema, type Op } from '../../generated/moravine/collab/v1/op_pb';
import { fromU64, u64 } from '../model/units';
import { IndexedDBQueue, openDb, type QueueRow } from './idb';
import { MemoryQueue } from './memory';
import { MirroredQueue } from './mirrored';
import { decodeOp, encodeOp, type MirroredOp, type QueueMirror, type QueueStore } from './store';

const BOARD = 'b1';
const T0 = 1_700_000_000_000;

const op = (opId: string, seq: number): Op => create(OpSchema, { opId, clientSeq: u64(seq), pageId: 'p1' });
const listed = (ops: Op[]) => ops.map((o) => [o.opId, fromU64(o.clientSeq)]);

/** Files by board and op, like the native mirror keeps them. */
function fakeMirror() {
  const files = new Map<string, Map<string, MirroredOp>>();
  const boardFiles = (board: string) => {
    let f = files.get(board);
    if (!f) files.set(board, (f = new Map()));
    return f;
  };
  const fail = { put: false, remove: false, load: false, clear: false };
  const mirror: QueueMirror = {
    async put(board, opId, bytes, at) {
      if (fail.put) throw 'disk full';
      boardFiles(board).set(opId, { bytes, at });
    },
    async remove(board, opId) {
      if (fail.remove) throw 'gone';
      boardFiles(board).delete(opId);
    },
    async load(board) {
      if (fail.load) throw 'unreadable';
      return [...boardFiles(board).values()];
    },
    async clear(board) {
      if (fail.clear) throw 'busy';
      files.delete(board);
    },
  };
  const held = (board = BOARD) =>
    [...boardFiles(board)].map(([opId, f]) => [opId, fromU64(decodeOp(f.bytes)?.clientSeq ?? 0n), f.at]);
  return { mirror, fail, held, files: boardFiles };
}

let clock: number;
let warn: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  clock = T0;
  warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});

afterEach(() => {
  vi.restoreAllMocks();
});

const mirrored = (inner: QueueStore, mirror: QueueMirror) => new MirroredQueue(BOARD, inner, mirror, () => clock);

describe('MirroredQueue writes', () => {
  it('puts, removes and clears in both stores', async () => {
    const { mirror, held } = fakeMirror();
    const inner = new MemoryQueue();
    const q = mirrored(inner, mirror);
    await q.put(op('a', 1));
    clock += 5;
    await q.put(op('b', 2));
    expect(held()).toEqual([['a', 1, T0], ['b', 2, T0 + 5]]);
    expect(listed(await inner.load())).toEqual([['a', 1], ['b', 2]]);

    await q.remove('a');
    expect(held()).toEqual([['b', 2, T0 + 5]]);
    expect(listed(await inner.load())).toEqual([['b', 2]]);

    await q.clear();
    expect(held()).toEqual([]);
    expect(await inner.load()).toEqual([]);
  });

  it.each([
    ['succeeds', false],
    ['fails', true],
  ])('settles a put whose inner put %s only once the mirror has answered too', async (_name, innerFails) => {
    let answer!: () => void;
    const { mirror } = fakeMirror();
    mirror.put = () => new Promise<void>((resolve) => (answer = resolve));
    const inner = new MemoryQueue();
    if (innerFails) inner.put = () => Promise.reject(new Error('quota'));
    let settled = false;
    const put = mirrored(inner, mirror).put(op('a', 1));
    put.then(
      () => (settled = true),
      () => (settled = true),
    );
    for (let i = 0; i < 10; i++) await Promise.resolve();
    expect(settled).toBe(false);
    answer();
    await (innerFails ? expect(put).rejects.toThrow('quota') : put);
    expect(settled).toBe(true);
  });

  it('ignores mirror failures and goes on with the inner store', async () => {
    const { mirror, fail } = fakeMirror();
    Object.assign(fail, { put: true, remove: true, clear: true, load: true });
    const inner = new MemoryQueue();
    const q = mirrored(inner, mirror);
    await q.put(op('a', 1));
    await q.put(op('b', 2));
    await q.remove('a');
    expect(listed(await q.load())).toEqual([['b', 2]]);
    await q.clear();
    expect(await inner.load()).toEqual([]);
    expect(warn).toHaveBeenCalledTimes(1);
  });

  it.each(['put', 'remove', 'clear'] as const)('passes an inner %s failure on and still writes the mirror', async (command) => {
    const { mirror, held } = fakeMirror();
    await mirror.put(BOARD, 'a', encodeOp(op('a', 1)), T0);
    const inner = new MemoryQueue();
    inner[command] = async () => {
      throw new Error('quota');
    };
    const q = mirrored(inner, mirror);
    const run = command === 'put' ? q.put(op('b', 2)) : command === 'remove' ? q.remove('a') : q.clear();
    await expect(run).rejects.toThrow('quota');
    expect(held()).toEqual(command === 'put' ? [['a', 1, T0], ['b', 2, T0]] : []);
  });
});

describe('MirroredQueue restore', () => {
  it('puts what only the mirror has after the inner ops, in its stored order', async () => {
    const { mirror } = fakeMirror();
    const inner = new MemoryQueue();
    for (const [id, seq] of [['o1', 1], ['o2', 2], ['o3', 3], ['o4', 4]] as const) await inner.put(op(id, seq));
    await mirror.put(BOARD, 'A', encodeOp(op('A', 2)), T0 - 300);
    await mirror.put(BOARD, 'B', encodeOp(op('B', 1)), T0 - 100);
    await mirror.put(BOARD, 'o2', encodeOp(op('o2', 2)), T0 - 900);
    await mirror.put(BOARD, 'bad', new Uint8Array([0xff, 0xff]), T0 - 999);
    await mirror.put(BOARD, 'empty', new Uint8Array(0), T0 - 999);
    await mirror.put(BOARD, 'no-id', encodeOp(op('', 7)), T0 - 999);

    const q = mirrored(inner, mirror);
    const want = [['o1', 1], ['o2', 2], ['o3', 3], ['o4', 4], ['B', 5], ['A', 6]];
    expect(listed(await q.load())).toEqual(want);
    expect(listed(await inner.load())).toEqual(want);
    // The restore time is the oldest restored op's, not that of the skipped ones.
    expect(await q.since()).toBe(T0 - 300);
    await q.clear();
    expect(await q.since()).toBeNull();
  });

  it('restores nothing when the mirror cannot be read', async () => {
    const { mirror, fail } = fakeMirror();
    await mirror.put(BOARD, 'A', encodeOp(op('A', 1)), T0);
    fail.load = true;
    const q = mirrored(new MemoryQueue(), mirror);
    expect(await q.load()).toEqual([]);
    expect(await q.since()).toBeNull();
  });

  it('brings the ops back into IndexedDB when the web view lost its storage', async () => {
    const { mirror } = fakeMirror();
    const run1 = new IndexedDBQueue(BOARD, new IDBFactory(), { tab: 'run-1', beat: false, now: () => clock });
    const first = mirrored(run1, mirror);
    await first.load();
    await first.put(op('x', 3));
    clock += 10;
    await first.put(op('y', 4));
    await first.put(op('z', 5));
    await first.remove('y');

    const lost = new IDBFactory();
    clock += 60_000;
    const run2 = mirrored(new IndexedDBQueue(BOARD, lost, { tab: 'run-2', beat: false, now: () => clock }), mirror);
    expect(listed(await run2.load())).toEqual([['x', 1], ['z', 2]]);
    const db = await openDb(lost);
    const rows = await new Promise<QueueRow[]>((resolve) => {
      const req = db.transaction('ops2').objectStore('ops2').getAll();
      req.onsuccess = () => resolve(req.result as QueueRow[]);
    });
    expect(rows.map((r) => [r.tab, r.seq, r.opId])).toEqual([['run-2', 1, 'x'], ['run-2', 2, 'z']]);
    // Hello counts the outage from the first op's write, not from the restore.
    expect(await run2.since()).toBe(T0);
  });
});

describe('MirroredQueue over the inner store', () => {
  it('adopts through the inner store and mirrors the new numbers', async () => {
    const { mirror, held } = fakeMirror();
    const factory = new IDBFactory();
    const dead = new IndexedDBQueue(BOARD, factory, { tab: 'dead', beat: false, now: () => clock });
    await dead.put(op('d1', 8));
    await mirror.put(BOARD, 'd1', encodeOp(op('d1', 8)), T0 - 5);
    clock += 1;
    const q = mirrored(new IndexedDBQueue(BOARD, factory, { tab: 'me', beat: false, now: () => clock }), mirror);
    expect(listed((await q.adopt?.(3)) ?? [])).toEqual([['d1', 4]]);
    expect(held()).toEqual([['d1', 4, T0 + 1]]);
  });

  it('offers adopt, release and renew only where the inner store has them', () => {
    const { mirror } = fakeMirror();
    const over = (inner: QueueStore) => {
      const q = mirrored(inner, mirror);
      return [q.adopt, q.release, q.renew].map((f) => typeof f);
    };
    expect(over(new MemoryQueue())).toEqual(['undefined', 'undefined', 'undefined']);
    expect(over(new IndexedDBQueue(BOARD, new IDBFactory(), { beat: false }))).toEqual(['function', 'function', 'function']);
  });
});
