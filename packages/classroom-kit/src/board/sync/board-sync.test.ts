import { create, toBinary } from '@bufbuild/protobuf';
import { GetOpsResponseSchema } from '../../generated/moravine/collab/v1/collab_pb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { OpSchema, RejectReason, type Op } from '../../generated/moravine/collab/v1/op_pb';
import { u64 } from '../model/units';
import { MemoryQueue } from '../queue/memory';
import type { QueueStore } from '../queue/store';
import { BoardSync, inkOf, SettleAbandoned, type SyncHandlers, type SyncOptions } from './board-sync';
import { fakeClockTimers, opsServer, socketFactory, strokeOp, type FakeSocket } from './fake-socket';

const flush = () => vi.advanceTimersByTimeAsync(0);
const T0 = Date.UTC(2026, 11, 19, 8, 0, 0);

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
  vi.setSystemTime(T0);
});

afterEach(() => {
  vi.useRealTimers();
});

function setup(over: Partial<SyncOptions> = {}, handlers: SyncHandlers = {}) {
  const sockets = socketFactory();
  const log = new Map<number, Op>();
  const server = opsServer(log);
  const queue = over.queue ?? new MemoryQueue();
  const sync = new BoardSync(
    {
      boardId: 'B',
      url: 'ws://127.0.0.1/edu/collab',
      protocols: () => ['moravine.collab.v1'],
      fetchOps: server.fetchOps,
      fetchSnapshot: async () => new Uint8Array(),
      queue,
      socket: sockets.factory,
      timers: fakeClockTimers,
      random: () => 0.5,
      ...over,
    },
    handlers,
  );
  return { sync, sockets, log, server, queue };
}

/**
 * A catch-up server whose pages a test scripts by `since`; it says "more" at
 * most 20 times, so a client that loops on it ends and fails its assertions.
 */
function pagedServer(page: (since: number) => { seqs: number[]; more: boolean }) {
  const calls: number[] = [];
  const fetchOps = async (since: number) => {
    calls.push(since);
    const p = page(since);
    return toBinary(
      GetOpsResponseSchema,
      create(GetOpsResponseSchema, {
        ops: p.seqs.map((seq) => ({ seq: u64(seq), op: strokeOp(), uid: 'u-other' })),
        headSeq: u64(Math.max(0, ...p.seqs)),
        more: p.more && calls.length <= 20,
      }),
    );
  };
  return { calls, fetchOps };
}

/** Starts, opens the socket and greets it. */
async function online(t: ReturnType<typeof setup>, hello: Parameters<FakeSocket['helloOk']>[0] = {}) {
  t.sync.start();
  await flush();
  const s = t.sockets.last();
  s.open();
  s.helloOk(hello);
  await flush();
  return s;
}

describe('connecting', () => {
  it('sends Hello first with the client state', async () => {
    const t = setup({ initial: { headSeq: 6 } });
    t.sync.send(strokeOp());
    t.sync.start();
    await flush();
    const s = t.sockets.last();
    s.open();
    const [hello] = s.frames('hello');
    expect(hello).toMatchObject({ protoVersion: 1, boardId: 'B', lastSeq: 6n, reopen: false, pendingOps: 1, offlineMs: 0, flushOnly: false });
    expect(hello!.clientMs).toBe(u64(T0));
    expect(t.sync.getState().status).toBe('connecting');
  });

  it('goes online after HelloOk, takes the flags and sends the pending ops in client order', async () => {
    const t = setup();
    const ids = [t.sync.send(strokeOp()), t.sync.send(strokeOp())];
    const ready = vi.fn();
    t.sync.attach({ onReady: ready });
    const s = await online(t, { canWrite: true, currentPageId: 'p2', perm: { writers: ['u-an'], version: 3n } });
    const st = t.sync.getState();
    expect([st.status, st.canWrite, st.currentPageId, st.perm.writers, st.perm.version]).toEqual(['online', true, 'p2', ['u-an'], 3]);
    expect(s.ops().map((o) => [o.opId, o.clientSeq])).toEqual([[ids[0], 1n], [ids[1], 2n]]);
    expect(ready).toHaveBeenCalledWith(true);
  });

  it('ignores every event of a socket that was replaced', async () => {
    const t = setup();
    const onOp = vi.fn();
    t.sync.attach({ onOp });
    const s1 = await online(t);
    s1.serverClose(1006);
    await vi.advanceTimersByTimeAsync(1300);
    const s2 = t.sockets.last();
    expect(s2).not.toBe(s1);
    s1.broadcast(1, strokeOp());
    s1.serverClose(4404);
    expect(onOp).not.toHaveBeenCalled();
    expect(t.sync.getState().status).toBe('offline');
  });
});

describe('ordering', () => {
  it('applies 7, 9, 8 after 6 as 7, 8, 9', async () => {
    const t = setup({ initial: { headSeq: 6 } });
    const seqs: number[] = [];
    t.sync.attach({ onOp: (d) => seqs.push(d.seq) });
    const s = await online(t, { headSeq: 6n });
    for (const seq of [7, 9, 8]) s.broadcast(seq, strokeOp());
    expect(seqs).toEqual([7, 8, 9]);
    expect(t.sync.getState().lastSeq).toBe(9);
  });

  it('waits 500 ms for a missing sequence, then asks for the ops since the last applied one', async () => {
    const t = setup({ initial: { headSeq: 6 } });
    const s = await online(t, { headSeq: 6n });
    t.log.set(7, strokeOp());
    t.log.set(8, strokeOp());
    s.broadcast(8, t.log.get(8)!);
    expect(t.sync.getState().headSeq).toBe(8);
    await vi.advanceTimersByTimeAsync(499);
    expect(t.server.calls).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(t.server.calls).toEqual([{ since: 6, limit: 500, pageId: undefined }]);
    expect(t.sync.getState().lastSeq).toBe(8);
  });

  it('drops a broadcast the catch-up already applied and marks the own op', async () => {
    const t = setup();
    const ops: [number, boolean][] = [];
    t.sync.attach({ onOp: (d) => ops.push([d.seq, d.own]) });
    const mine = strokeOp();
    t.log.set(1, strokeOp());
    const s = await online(t, { headSeq: 1n });
    expect(ops).toEqual([[1, false]]);
    s.broadcast(1, t.log.get(1)!);
    const id = t.sync.send(mine);
    s.broadcast(2, mine);
    expect(ops).toEqual([[1, false], [2, true]]);
    expect(id).toBe(mine.opId);
  });

  it('catches up page by page until the server says there is no more', async () => {
    const t = setup();
    for (let i = 1; i <= 1100; i++) t.log.set(i, strokeOp());
    await online(t, { headSeq: 1100n });
    expect(t.server.calls.map((c) => c.since)).toEqual([0, 500, 1000]);
    expect(t.sync.getState().lastSeq).toBe(1100);
  });

  it('applies every op of a page above the last applied one, a gap included, and goes on from there', async () => {
    const pages = pagedServer((since) => (since === 6 ? { seqs: [8, 9], more: true } : { seqs: since === 9 ? [10] : [], more: false }));
    const t = setup({ initial: { headSeq: 6 }, fetchOps: pages.fetchOps });
    const seqs: number[] = [];
    t.sync.attach({ onOp: (d) => seqs.push(d.seq) });
    await online(t, { headSeq: 10n });
    expect([pages.calls, seqs, t.sync.getState().lastSeq]).toEqual([[6, 9], [8, 9, 10], 10]);
  });

  it.each([
    ['a page of ops already applied', [5, 6]],
    ['an empty page', []],
  ])('backs off when %s says "more" instead of asking again at once', async (_n, seqs) => {
    const pages = pagedServer(() => ({ seqs, more: true }));
    const t = setup({ initial: { headSeq: 6 }, fetchOps: pages.fetchOps });
    const s = await online(t, { headSeq: 6n });
    s.broadcast(8, strokeOp());
    await vi.advanceTimersByTimeAsync(500);
    expect(pages.calls).toEqual([6]);
    await vi.advanceTimersByTimeAsync(1999);
    expect(pages.calls).toEqual([6]);
    await vi.advanceTimersByTimeAsync(1);
    expect(pages.calls).toEqual([6, 6]);
    expect(t.sync.getState().lastSeq).toBe(6);
  });

  it('keeps its head at the last applied op when HelloOk says the head is lower', async () => {
    const t = setup({ initial: { headSeq: 6 } });
    await online(t, { headSeq: 3n });
    expect([t.sync.getState().headSeq, t.sync.getState().lastSeq, t.server.calls]).toEqual([6, 6, []]);
  });

  it('catches up when a heartbeat shows a higher head', async () => {
    const t = setup();
    const s = await online(t);
    t.log.set(1, strokeOp());
    s.push({ case: 'heartbeat', value: { headSeq: 1n } });
    await flush();
    expect(t.sync.getState().lastSeq).toBe(1);
  });
});

describe('sending', () => {
  it('sends 40 at once and the rest about one every 25 ms', async () => {
    const t = setup();
    for (let i = 0; i < 100; i++) t.sync.send(strokeOp());
    const s = await online(t);
    expect(s.ops()).toHaveLength(40);
    await vi.advanceTimersByTimeAsync(250);
    expect(s.ops().length).toBeGreaterThanOrEqual(49);
    expect(s.ops().length).toBeLessThanOrEqual(51);
    await vi.advanceTimersByTimeAsync(1250);
    expect(s.ops()).toHaveLength(100);
    expect(s.ops().map((o) => Number(o.clientSeq))).toEqual(Array.from({ length: 100 }, (_, i) => i + 1));
  });

  it('skips ops settled while they waited for a token', async () => {
    const t = setup();
    const ids = Array.from({ length: 42 }, () => t.sync.send(strokeOp()));
    const s = await online(t);
    s.ack(ids[40]!, 1);
    await vi.advanceTimersByTimeAsync(100);
    expect(s.ops().map((o) => o.opId)).toEqual([...ids.slice(0, 40), ids[41]]);
  });

  it('keeps an op sent offline pending and persisted, sending nothing', async () => {
    const t = setup();
    const s = await online(t);
    s.serverClose(1006);
    const id = t.sync.send(strokeOp());
    await flush();
    expect(t.sync.getState().pending).toBe(1);
    expect(s.ops()).toEqual([]);
    expect((await t.queue.load()).map((o) => o.opId)).toEqual([id]);
    expect(t.sync.sendProgress({ strokeId: 'x', pageId: 'p1' })).toBe(false);
  });

  it('keeps base_seq at most the last applied sequence and the original sent time on resends', async () => {
    const t = setup({ initial: { headSeq: 3 } });
    const s1 = await online(t, { headSeq: 3n });
    const op = strokeOp();
    t.sync.send(op, 99);
    expect([op.baseSeq, op.sentMs]).toEqual([3n, u64(T0)]);
    s1.serverClose(1006);
    await vi.advanceTimersByTimeAsync(5000);
    const s2 = t.sockets.last();
    s2.open();
    s2.helloOk({ headSeq: 3n });
    await flush();
    expect(s2.ops().map((o) => [o.opId, o.baseSeq, o.sentMs])).toEqual([[op.opId, 3n, u64(T0)]]);
  });

  it('settles on Ack and Reject, telling the engine after the op left pending', async () => {
    const seen: string[] = [];
    const t = setup();
    let pendingAtAck = -1;
    t.sync.attach({
      onAck: (id, seq) => {
        pendingAtAck = t.sync.getState().pending;
        seen.push(`ack ${id} ${seq}`);
      },
      onReject: (id, reason, n, op) => seen.push(`reject ${id} ${reason} ${n} ${op?.opId}`),
    });
    const s = await online(t);
    const a = t.sync.send(strokeOp());
    const b = t.sync.send(strokeOp());
    s.ack(a, 1);
    s.push({ case: 'reject', value: { opId: b, reason: RejectReason.NO_PERMISSION, n: 2 } });
    s.push({ case: 'reject', value: { opId: 'unknown', reason: RejectReason.STALE, n: 1 } });
    expect(seen).toEqual([`ack ${a} 1`, `reject ${b} 1 2 ${b}`, 'reject unknown 11 1 undefined']);
    expect(pendingAtAck).toBe(1);
    expect(t.sync.getState().pending).toBe(0);
  });

  it('resolves whenSettled, and rejects it on withdraw and stop so nobody waits forever', async () => {
    const t = setup();
    const s = await online(t);
    const a = t.sync.send(strokeOp());
    const b = t.sync.send(strokeOp());
    const c = t.sync.send(strokeOp());
    const pa = t.sync.whenSettled(a);
    const pb = t.sync.whenSettled(b);
    const pc = t.sync.whenSettled(c);
    s.ack(a, 1);
    expect(await pa).toEqual({ ok: true, seq: 1, canonical: null });
    expect(t.sync.withdraw(b)).toBe(true);
    await expect(pb).rejects.toMatchObject({ why: 'withdrawn' });
    t.sync.stop();
    await expect(pc).rejects.toBeInstanceOf(SettleAbandoned);
    await expect(t.sync.whenSettled('nope')).rejects.toMatchObject({ why: 'unknown' });
  });

  it('forgets the oldest remembered op id at the 2,001st', async () => {
    const t = setup();
    const own: boolean[] = [];
    t.sync.attach({ onOp: (d) => own.push(d.own) });
    const s = await online(t);
    const ops = Array.from({ length: 2001 }, () => strokeOp());
    for (const op of ops) {
      s.ack(t.sync.send(op), 0);
    }
    s.broadcast(1, ops[0]!);
    s.broadcast(2, ops[1]!);
    expect(own).toEqual([false, true]);
  });

  it('spaces playback health frames 2,100 ms apart, keeping only the newest request', async () => {
    const t = setup();
    const s = await online(t);
    expect(t.sync.sendPlaybackHealth('tab', false, 'AD')).toBe(true);
    await vi.advanceTimersByTimeAsync(1000);
    t.sync.sendPlaybackHealth('tab', false, 'LOADING');
    t.sync.sendPlaybackHealth('tab', true, 'ignored');
    expect(s.frames('playbackHealth')).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1099);
    expect(s.frames('playbackHealth')).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(s.frames('playbackHealth').map((f) => [f.ok, f.reason])).toEqual([[false, 'AD'], [true, '']]);
  });

  it('measures the round trip with a Ping and its Pong', async () => {
    const onRtt = vi.fn();
    const t = setup({}, { onRtt });
    const s = await online(t);
    expect(t.sync.probeRtt()).toBe(true);
    expect(t.sync.probeRtt()).toBe(false);
    await vi.advanceTimersByTimeAsync(80);
    s.push({ case: 'pong', value: {} });
    expect(onRtt).toHaveBeenCalledWith(80);
  });
});

describe('watchdog and reconnecting', () => {
  it('pings after 4 s of silence, declares the line dead after 12 s and reconnects in 0.7 to 1.3 s', async () => {
    const t = setup();
    const s = await online(t);
    await vi.advanceTimersByTimeAsync(4000);
    expect(s.frames('ping')).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(2000);
    expect(s.frames('ping')).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(6000);
    expect(s.frames('ping')).toHaveLength(4);
    expect(s.closedWith).toBeNull();
    await vi.advanceTimersByTimeAsync(2000);
    expect(s.closedWith).toEqual({ code: 4000, reason: 'dead' });
    // Offline as of the last moment the line was surely alive.
    expect(t.sync.getState().offlineSince).toBe(T0 + 4000);
    await vi.advanceTimersByTimeAsync(999);
    expect(t.sockets.made).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(t.sockets.made).toHaveLength(2);
  });

  it('reconnects when an op stays unsettled 10 s even while heartbeats arrive', async () => {
    const t = setup();
    const s = await online(t);
    t.sync.send(strokeOp());
    for (let i = 0; i < 6; i++) {
      await vi.advanceTimersByTimeAsync(1000);
      s.push({ case: 'heartbeat', value: {} });
      await vi.advanceTimersByTimeAsync(1000);
      s.push({ case: 'heartbeat', value: {} });
    }
    expect(s.closedWith).toEqual({ code: 4000, reason: 'dead' });
  });

  it('declares a reconnect dead when its HelloOk never comes, even while heartbeats arrive', async () => {
    const t = setup();
    const s1 = await online(t);
    s1.serverClose(1006);
    const id = t.sync.send(strokeOp());
    await vi.advanceTimersByTimeAsync(1000);
    const s2 = t.sockets.last();
    s2.open();
    for (let ms = 0; ms < 12_000; ms += 1000) {
      await vi.advanceTimersByTimeAsync(1000);
      s2.push({ case: 'heartbeat', value: {} });
    }
    expect(s2.closedWith).toBeNull();
    await vi.advanceTimersByTimeAsync(2000);
    expect(s2.closedWith).toEqual({ code: 4000, reason: 'dead' });
    expect([s2.ops(), t.sync.getState().offlineSince]).toEqual([[], T0]);
    await vi.advanceTimersByTimeAsync(5000);
    const s3 = t.sockets.last();
    expect(s3).not.toBe(s2);
    s3.open();
    s3.helloOk();
    await flush();
    expect(s3.ops().map((o) => o.opId)).toEqual([id]);
  });

  it.each([
    ['lowest', 0, [700, 1400, 2800, 3500, 3500]],
    ['highest', 0.999999, [1300, 2600, 5200, 6500, 6500]],
  ])('spaces reconnect attempts 0 to 4 with the %s jitter', async (_n, r, gaps) => {
    const at: number[] = [];
    const t = setup({
      random: () => r,
      protocols: () => {
        at.push(Date.now());
        return Promise.reject(new Error('no token yet'));
      },
    });
    t.sync.start();
    await flush();
    for (let i = 0; i < 5; i++) await vi.advanceTimersToNextTimerAsync();
    expect(at.slice(1).map((v, i) => v - at[i]!)).toEqual(gaps);
  });

  it.each([
    ['10 s', 10_000, T0],
    ['20 s', 20_000, T0 + 20_000 + 1000],
  ])('a drop %s after coming back keeps or renews the first offline time', async (_n, after, want) => {
    const t = setup();
    const s1 = await online(t);
    s1.serverClose(1006);
    expect(t.sync.getState().offlineSince).toBe(T0);
    await vi.advanceTimersByTimeAsync(1000);
    const s2 = t.sockets.last();
    s2.open();
    s2.helloOk();
    await flush();
    expect(t.sync.getState().offlineSince).toBeNull();
    for (let ms = 0; ms < after; ms += 1000) {
      await vi.advanceTimersByTimeAsync(1000);
      s2.push({ case: 'heartbeat', value: {} });
    }
    s2.serverClose(1006);
    expect(t.sync.getState().offlineSince).toBe(want);
  });

  it.each([
    ['caps offline_ms at the largest u32 after an outage longer than it can hold', T0 - 2 ** 33, 4_294_967_295],
    ['sends offline_ms 0 when the oldest stored op is dated after now (the clock was set back)', T0 + 60_000, 0],
  ])('%s', async (_n, since, offlineMs) => {
    const stored = new MemoryQueue();
    await stored.put(strokeOp());
    const queue: QueueStore = Object.assign(stored, { since: async () => since });
    const t = setup({ queue });
    t.sync.start();
    await flush();
    t.sockets.last().open();
    expect(t.sockets.last().frames('hello')[0]).toMatchObject({ offlineMs });
  });

  it('counts offline_ms of the next Hello from the offline start', async () => {
    const t = setup();
    const s1 = await online(t);
    s1.serverClose(1006);
    await vi.advanceTimersByTimeAsync(1000);
    t.sockets.last().open();
    expect(t.sockets.last().frames('hello')[0]).toMatchObject({ reopen: true, offlineMs: 1000 });
  });
});

describe('fatal closes', () => {
  it('stops for good on 4404 keeping the queued ops, and retryNow starts again and sends them', async () => {
    const onClosed = vi.fn();
    const t = setup({}, { onClosed });
    const s = await online(t);
    s.serverClose(1006);
    const id = t.sync.send(strokeOp());
    await vi.advanceTimersByTimeAsync(1000);
    t.sockets.last().open();
    t.sockets.last().serverClose(4404, 'no such board');
    await flush();
    expect(t.sync.getState()).toMatchObject({ status: 'closed', closed: { code: 4404, reason: 'no such board' }, pending: 1 });
    expect(onClosed).toHaveBeenCalledWith(4404, 'no such board');
    expect((await t.queue.load()).map((o) => o.opId)).toEqual([id]);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(t.sockets.made).toHaveLength(2);
    t.sync.retryNow();
    await flush();
    const s3 = t.sockets.last();
    expect(t.sockets.made).toHaveLength(3);
    s3.open();
    s3.helloOk();
    await flush();
    expect(s3.ops().map((o) => o.opId)).toEqual([id]);
  });

  it.each([
    [1002, {}],
    [4401, {}],
    [4403, {}],
    [4404, {}],
    [4410, {}],
    [4411, {}],
    [4412, {}],
    [4412, { flushOnly: true }],
  ])('keeps every queued op and stops retrying on %i (%j)', async (code, over) => {
    const queue = new MemoryQueue();
    const stored = strokeOp();
    stored.opId = 'stored';
    stored.clientSeq = 1n;
    await queue.put(stored);
    const t = setup({ ...over, queue });
    t.sync.start();
    await flush();
    const fresh = t.sync.send(strokeOp());
    t.sockets.last().open();
    t.sockets.last().serverClose(code);
    await flush();
    expect(t.sync.getState()).toMatchObject({ status: 'closed', closed: { code }, pending: 2 });
    expect((await queue.load()).map((o) => o.opId)).toEqual(['stored', fresh]);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(t.sockets.made).toHaveLength(1);
  });

  it('does nothing on retryNow after 4401', async () => {
    const t = setup();
    const s = await online(t);
    s.serverClose(4401);
    t.sync.retryNow();
    await flush();
    expect(t.sockets.made).toHaveLength(1);
  });
});

describe('durable queue', () => {
  it('loads the queue before the first connection and renumbers ops sent meanwhile after the loaded ones', async () => {
    const stored = new MemoryQueue();
    const old = strokeOp();
    old.opId = 'old';
    old.clientSeq = 7n;
    await stored.put(old);
    let since: number | null = T0 - 60_000;
    const queue: QueueStore = Object.assign(stored, { since: async () => since });
    const t = setup({ queue });
    t.sync.start();
    const mid = t.sync.send(strokeOp());
    await flush();
    const s = t.sockets.last();
    s.open();
    expect(s.frames('hello')[0]).toMatchObject({ pendingOps: 2, offlineMs: 60_000 });
    s.helloOk();
    await flush();
    expect(s.ops().map((o) => [o.opId, o.clientSeq])).toEqual([['old', 7n], [mid, 8n]]);
    expect(t.sync.getState()).toMatchObject({ flushing: 2, flushAfterMs: Infinity });
    since = null;
  });

  it.each([
    ['acked', (s: FakeSocket, id: string) => s.ack(id, 1)],
    ['rejected', (s: FakeSocket, id: string) => s.push({ case: 'reject', value: { opId: id, reason: RejectReason.NO_PERMISSION, n: 1 } })],
    ['withdrawn', (_s: FakeSocket, id: string, sync: BoardSync) => sync.withdraw(id)],
  ])('leaves no %s op in the durable queue, where a restart would send it again', async (_n, settle) => {
    const t = setup();
    const s = await online(t);
    const [gone, kept] = [t.sync.send(strokeOp()), t.sync.send(strokeOp())];
    await flush();
    expect((await t.queue.load()).map((o) => o.opId)).toEqual([gone, kept]);
    settle(s, gone, t.sync);
    await flush();
    expect((await t.queue.load()).map((o) => o.opId)).toEqual([kept]);
  });

  it('does not send again a stored op that another session hands over after it was settled', async () => {
    let handed: Op[] = [];
    const queue: QueueStore = Object.assign(new MemoryQueue(), { adopt: async () => handed });
    const t = setup({ queue });
    const s = await online(t);
    const mine = strokeOp();
    const id = t.sync.send(mine);
    s.ack(id, 1);
    await flush();
    handed = [{ ...mine }];
    // The late adoption comes about 21 s after the first HelloOk; heartbeats keep the line alive till then.
    for (let ms = 0; ms < 30_000; ms += 1000) {
      await vi.advanceTimersByTimeAsync(1000);
      s.push({ case: 'heartbeat', value: {} });
    }
    expect(t.sockets.last()).toBe(s);
    expect(s.ops().map((o) => o.opId)).toEqual([id]);
    expect(t.sync.getState()).toMatchObject({ flushing: 0 });
  });

  it('marks the queue full at 5 MiB and clears the mark when settling brings it below', async () => {
    const store = new MemoryQueue();
    let bytes = 6 * 1024 * 1024;
    const queue: QueueStore = Object.assign(store, { bytes: async () => bytes });
    const t = setup({ queue });
    const s = await online(t);
    const id = t.sync.send(strokeOp());
    await flush();
    expect(t.sync.getState().queueFull).toBe(true);
    bytes = 1000;
    s.ack(id, 1);
    await flush();
    expect(t.sync.getState().queueFull).toBe(false);
  });

  it('counts strokes by group and reports them lost at the end', async () => {
    const t = setup();
    const s = await online(t);
    const a = t.sync.send(strokeOp('p1', 'g'));
    t.sync.send(strokeOp('p2', 'g'));
    t.sync.send(create(OpSchema, { pageId: 'p1', kind: { case: 'delete', value: { id: 'x' } } }));
    expect(t.sync.getState().pendingInk).toBe(1);
    expect(t.sync.lostAtEnd()).toBe(true);
    expect(inkOf([strokeOp('a'), strokeOp('b')])).toBe(2);
    s.push({ case: 'reject', value: { opId: a, reason: RejectReason.BOARD_CLOSED, n: 1 } });
    expect(t.sync.lostAtEnd()).toBe(true);
  });
});

describe('flush-only', () => {
  it('stops right after HelloOk with an empty queue', async () => {
    const t = setup({ flushOnly: true });
    const s = await online(t, { flushOnly: true });
    expect(s.frames('hello')[0]!.flushOnly).toBe(true);
    expect(t.sync.getState().status).toBe('closed');
    expect(s.closedWith).toEqual({ code: 1000, reason: 'bye' });
  });

  it('sends what is queued and stops once the last op is settled', async () => {
    const queue = new MemoryQueue();
    const op = strokeOp();
    op.opId = 'q1';
    op.clientSeq = 1n;
    await queue.put(op);
    const t = setup({ flushOnly: true, queue });
    const s = await online(t, { flushOnly: true });
    expect(s.ops().map((o) => o.opId)).toEqual(['q1']);
    expect(t.sync.getState()).toMatchObject({ status: 'online', flushing: 1, flushAfterMs: Infinity });
    s.ack('q1', 4);
    expect(t.sync.getState().status).toBe('closed');
  });
});

describe('permission frames', () => {
  it('calls onPermChanged before the state changes', async () => {
    const t = setup();
    let during: boolean | null = null;
    t.sync.attach({
      onPermChanged: (perm, canWrite, actor) => {
        during = t.sync.getState().canWrite;
        expect([perm.writers, canWrite, actor]).toEqual([['u-an'], true, 'u-gv']);
      },
    });
    const s = await online(t);
    s.push({ case: 'permChanged', value: { perm: { writers: ['u-an'], version: 2n, actorUid: 'u-gv' }, canWrite: true } });
    expect(during).toBe(false);
    expect(t.sync.getState().canWrite).toBe(true);
  });

  it.each([
    ['an older version is passed over, its can_write too', 2n, [3, true, 1]],
    ['the same version is taken: a close keeps the version and takes the right away', 3n, [3, false, 2]],
  ])('after version 3, %s', async (_n, version, [held, canWrite, told]) => {
    const onPermChanged = vi.fn();
    const t = setup({}, { onPermChanged });
    const s = await online(t);
    s.push({ case: 'permChanged', value: { perm: { writers: ['u-an'], version: 3n }, canWrite: true } });
    s.push({ case: 'permChanged', value: { perm: { writers: [], version }, canWrite: false } });
    const st = t.sync.getState();
    expect([st.perm.version, st.canWrite, onPermChanged.mock.calls.length]).toEqual([held, canWrite, told]);
  });

  it('tells the engine when a reconnect shows another write right', async () => {
    const onPermChanged = vi.fn();
    const t = setup({}, { onPermChanged });
    const s = await online(t, { canWrite: true });
    expect(onPermChanged).not.toHaveBeenCalled();
    s.serverClose(1006);
    await vi.advanceTimersByTimeAsync(1000);
    t.sockets.last().open();
    t.sockets.last().helloOk({ canWrite: false });
    await flush();
    expect(onPermChanged).toHaveBeenCalledWith(expect.anything(), false);
  });
});
