import { create } from '@bufbuild/protobuf';
import { IDBFactory } from 'fake-indexeddb';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { OpSchema, type Op } from '../../generated/moravine/collab/v1/op_pb';
import { fromU64, u64 } from '../model/units';
import { defaultQueue } from './default';
import { IndexedDBQueue } from './idb';
import { MemoryQueue } from './memory';
import { MirroredQueue } from './mirrored';
import { encodeOp, QUEUE_MAX_BYTES, queueFull, type QueueMirror } from './store';

const op = (opId: string, seq: number, pageId = 'p1'): Op => create(OpSchema, { opId, clientSeq: u64(seq), pageId });
const listed = (ops: Op[]) => ops.map((o) => [o.opId, fromU64(o.clientSeq)]);

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('queueFull', () => {
  it.each([
    [0, false],
    [QUEUE_MAX_BYTES - 1, false],
    [QUEUE_MAX_BYTES, true],
    [QUEUE_MAX_BYTES + 1, true],
  ])('%i bytes: %s', (bytes, full) => {
    expect(queueFull(bytes)).toBe(full);
  });
});

describe('MemoryQueue', () => {
  it('gives its ops back in flush order, one per op id', async () => {
    const q = new MemoryQueue();
    await q.put(op('c', 3));
    await q.put(op('a', 9));
    await q.put(op('b', 2));
    await q.put(op('a', 1));
    expect(listed(await q.load())).toEqual([['a', 1], ['b', 2], ['c', 3]]);
    await q.remove('b');
    expect(listed(await q.load())).toEqual([['a', 1], ['c', 3]]);
    expect(await q.bytes()).toBe(encodeOp(op('a', 1)).byteLength + encodeOp(op('c', 3)).byteLength);
    await q.clear();
    expect(await q.load()).toEqual([]);
    expect(await q.bytes()).toBe(0);
  });

  it('keeps the op as it was put', async () => {
    const q = new MemoryQueue();
    const o = op('a', 1);
    await q.put(o);
    o.pageId = 'changed later';
    expect((await q.load())[0]?.pageId).toBe('p1');
  });
});

describe('defaultQueue', () => {
  const mirror: QueueMirror = {
    put: async () => undefined,
    remove: async () => undefined,
    load: async () => [],
    clear: async () => undefined,
  };

  it.each([
    ['with IndexedDB', true, null, IndexedDBQueue],
    ['without IndexedDB', false, null, MemoryQueue],
    ['with a mirror', true, mirror, MirroredQueue],
    ['with a mirror, without IndexedDB', false, mirror, MirroredQueue],
  ])('%s', async (_name, idb, withMirror, kind) => {
    vi.stubGlobal('indexedDB', idb ? new IDBFactory() : undefined);
    const q = defaultQueue('b1', { sole: true, mirror: withMirror });
    expect(q).toBeInstanceOf(kind);
    expect(typeof q.adopt === 'function').toBe(idb);
    await q.release?.();
  });
});
