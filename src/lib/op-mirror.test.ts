import { afterEach, describe, expect, it, vi } from 'vitest';
import { createIpc, type Internals } from './ipc';
import { mirroredBoards, parseMirrored, pruneMirror, shellOpMirror, type ShellOpMirror } from './op-mirror';

/** One op record: [u32 n][u64 at][n bytes], little-endian. */
function record(op: number[], at: number | bigint): Uint8Array {
  const out = new Uint8Array(12 + op.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, op.length, true);
  view.setBigUint64(4, BigInt(at), true);
  out.set(op, 12);
  return out;
}

function withN(rec: Uint8Array, n: number): Uint8Array {
  const out = rec.slice();
  new DataView(out.buffer).setUint32(0, n, true);
  return out;
}

const join = (...parts: Uint8Array[]) => {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) out.set(p, (at += p.length) - p.length);
  return out;
};

const A = record([1, 2, 3], 1_700_000_000_123);
const B = record([4, 5, 6, 7, 8], 2 ** 40 + 5);
const a = { bytes: new Uint8Array([1, 2, 3]), at: 1_700_000_000_123 };
const b = { bytes: new Uint8Array([4, 5, 6, 7, 8]), at: 2 ** 40 + 5 };

describe('parseMirrored', () => {
  it.each([
    ['nothing', new Uint8Array(0), []],
    ['two records', join(A, B), [a, b]],
    ['a tail cut inside the record head', join(A, B).subarray(0, A.length + 11), [a]],
    ['a tail cut inside the op bytes', join(A, B).subarray(0, 31), [a]],
    ['n larger than what remains', join(A, withN(record([9, 9], 1), 3)), [a]],
    // Stops there: what follows is not read as a record of its own.
    ['n far beyond the buffer', join(A, withN(record([], 1), 0xffffffff), B), [a]],
    ['a record inside a larger buffer', new Uint8Array([...[0, 0], ...A]).subarray(2), [a]],
  ])('%s', (_name, bytes, want) => {
    expect(parseMirrored(bytes)).toEqual(want);
  });

  it('reads a stream of two ops of 3 and 5 bytes from 32 bytes', () => {
    expect(join(A, B).length).toBe(32);
    expect(parseMirrored(join(A, B).buffer).map((r) => r.bytes.length)).toEqual([3, 5]);
  });
});

interface Call {
  cmd: string;
  payload: unknown;
  headers: Record<string, string>;
  answer: (value?: unknown) => void;
  fail: (e: unknown) => void;
}

/** A shell whose answers the test gives, one by one. */
function slowShell() {
  const calls: Call[] = [];
  const internals: Internals = {
    invoke: (cmd, payload, headers) =>
      new Promise((resolve, reject) => calls.push({ cmd, payload, headers, answer: resolve, fail: reject })),
    setEventSink: () => undefined,
  };
  const sent = () => calls.map((c) => c.cmd);
  return { mirror: shellOpMirror(createIpc(internals)), calls, sent };
}

/** A shell that answers at once. */
function quickShell(answers: Record<string, unknown> = {}) {
  const invoke = vi.fn(async (cmd: string, _payload?: unknown, _headers?: Record<string, string>) => {
    const answer = answers[cmd];
    if (answer instanceof Error) throw answer.message;
    return answer ?? null;
  });
  return { mirror: shellOpMirror(createIpc({ invoke, setEventSink: () => undefined })), invoke };
}

const ticks = async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
};

describe('shellOpMirror', () => {
  it('puts the op bytes as the body with board, op and time in headers', async () => {
    const { mirror, invoke } = quickShell();
    const bytes = new Uint8Array([8, 1, 2]);
    await mirror.put('board-1', 'op-1', bytes, 1_700_000_000_000.4);
    expect(invoke).toHaveBeenCalledWith('queue_put', bytes, { 'x-board': 'board-1', 'x-op': 'op-1', 'x-at': '1700000000000' });
  });

  it.each([
    [2.5, '3'],
    [1.4999, '1'],
    [-0.4, '0'],
    [-2.5, '0'],
    [-1_000, '0'],
    [Number.NaN, '0'],
    [1e21, '1000000000000000000000'],
  ])('sends time %d as x-at %s', async (at, want) => {
    const { mirror, invoke } = quickShell();
    await mirror.put('b', 'o', new Uint8Array([1]), at);
    expect(invoke.mock.calls[0]?.[2]).toMatchObject({ 'x-at': want });
  });

  it('loads, removes, clears and lists through their commands', async () => {
    const { mirror, invoke } = quickShell({ queue_load: join(A, B), queue_boards: ['b1', 'b2'] });
    expect(await mirror.load('b1')).toEqual([a, b]);
    await mirror.remove('b1', 'op-1');
    await mirror.clear('b1');
    expect(await mirror.boards()).toEqual(['b1', 'b2']);
    expect(invoke.mock.calls.map(([cmd, args]) => [cmd, args])).toEqual([
      ['queue_load', { board: 'b1' }],
      ['queue_remove', { board: 'b1', op: 'op-1' }],
      ['queue_clear', { board: 'b1' }],
      ['queue_boards', undefined],
    ]);
  });

  it.each([
    ['succeeds', (c: Call) => c.answer(null)],
    ['fails', (c: Call) => c.fail('disk full')],
  ])('sends the remove of an op only once its slow put %s', async (_name, settle) => {
    const { mirror, calls, sent } = slowShell();
    const put = mirror.put('b1', 'x', new Uint8Array([1]), 1);
    const remove = mirror.remove('b1', 'x');
    const other = mirror.remove('b1', 'y');
    await ticks();
    // Another op's remove does not wait.
    expect(sent()).toEqual(['queue_put', 'queue_remove']);
    expect(calls[1]?.payload).toEqual({ board: 'b1', op: 'y' });

    const first = calls[0];
    if (first) settle(first);
    await Promise.allSettled([put]);
    await ticks();
    expect(sent()).toEqual(['queue_put', 'queue_remove', 'queue_remove']);
    expect(calls[2]?.payload).toEqual({ board: 'b1', op: 'x' });
    for (const c of calls.slice(1)) c.answer(null);
    await expect(remove).resolves.toBeUndefined();
    await other;
  });

  it('passes a failed put on to its caller', async () => {
    const { mirror, calls } = slowShell();
    const put = mirror.put('b1', 'x', new Uint8Array([1]), 1);
    calls[0]?.fail('op rỗng hoặc quá cỡ');
    await expect(put).rejects.toBe('op rỗng hoặc quá cỡ');
  });

  it('clears a board after its puts under way and before the puts that follow', async () => {
    const { mirror, calls, sent } = slowShell();
    void mirror.put('b1', 'x', new Uint8Array([1]), 1);
    const clear = mirror.clear('b1');
    void mirror.put('b1', 'y', new Uint8Array([2]), 2);
    void mirror.put('b2', 'z', new Uint8Array([3]), 3);
    await ticks();
    expect(sent()).toEqual(['queue_put', 'queue_put']);
    expect(calls[1]?.headers['x-board']).toBe('b2');

    calls[0]?.answer(null);
    await ticks();
    expect(sent()).toEqual(['queue_put', 'queue_put', 'queue_clear']);
    calls[2]?.answer(null);
    await clear;
    await ticks();
    expect(sent()).toEqual(['queue_put', 'queue_put', 'queue_clear', 'queue_put']);
    expect(calls[3]?.headers['x-op']).toBe('y');
  });
});

function listedMirror(boards: string[] | Error, failing: string[] = []) {
  const cleared: string[] = [];
  const mirror: ShellOpMirror = {
    put: async () => undefined,
    remove: async () => undefined,
    load: async () => [],
    clear: async (board) => {
      cleared.push(board);
      if (failing.includes(board)) throw 'busy';
    },
    boards: async () => {
      if (boards instanceof Error) throw boards.message;
      return boards;
    },
  };
  return { mirror, cleared };
}

describe('mirroredBoards', () => {
  it.each([
    ['no mirror', null, []],
    ['a failing listing', listedMirror(new Error('no folder')).mirror, []],
    ['a listing', listedMirror(['b1', 'b2']).mirror, ['b1', 'b2']],
  ])('with %s', async (_name, mirror, want) => {
    expect(await mirroredBoards(mirror)).toEqual(want);
  });
});

describe('pruneMirror', () => {
  it('clears every rejected board, failures ignored, and answers the kept ones', async () => {
    const { mirror, cleared } = listedMirror(['live-1', 'ended-1', 'ended-2', 'live-2'], ['ended-1']);
    expect(await pruneMirror((b) => b.startsWith('live'), mirror)).toEqual(['live-1', 'live-2']);
    expect(cleared).toEqual(['ended-1', 'ended-2']);
  });

  it('clears in parallel', async () => {
    const started: string[] = [];
    const finish: Array<() => void> = [];
    const { mirror } = listedMirror(['e1', 'e2']);
    mirror.clear = (board) => new Promise<void>((resolve) => (started.push(board), finish.push(resolve)));
    const pruned = pruneMirror(() => false, mirror);
    await ticks();
    expect(started).toEqual(['e1', 'e2']);
    for (const f of finish) f();
    expect(await pruned).toEqual([]);
  });

  it.each([
    ['no mirror', null],
    ['a failing listing', listedMirror(new Error('no folder')).mirror],
  ])('answers nothing with %s', async (_name, mirror) => {
    const keep = vi.fn(() => true);
    expect(await pruneMirror(keep, mirror)).toEqual([]);
    expect(keep).not.toHaveBeenCalled();
  });
});

describe('OP_MIRROR', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.resetModules();
  });

  it('is null in a plain browser', async () => {
    vi.resetModules();
    const { OP_MIRROR } = await import('./op-mirror');
    expect(OP_MIRROR).toBeNull();
  });

  it('talks to the shell inside the desktop app', async () => {
    const invoke = vi.fn(async () => ['b1']);
    vi.stubGlobal('__WEFT_IPC__', { invoke, setEventSink: () => undefined });
    vi.resetModules();
    const { OP_MIRROR, mirroredBoards: boards } = await import('./op-mirror');
    expect(OP_MIRROR).not.toBeNull();
    expect(await boards()).toEqual(['b1']);
    expect(invoke).toHaveBeenCalledWith('queue_boards', undefined, {});
  });
});
