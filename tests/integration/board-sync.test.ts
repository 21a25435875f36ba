// Board sync clients against the local test school server, over real
// sockets and real time.

import { create } from '@bufbuild/protobuf';
import { describe, expect, it } from 'vitest';
import { WebSocket } from 'ws';
import { MemoryQueue } from '@moravine/classroom-kit/board/queue';
import { BoardSync, type OpDelivery, type SyncSocket } from '@moravine/classroom-kit/board/sync';
import { ObjectType, OpSchema, type Op } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { drainingBoards, drainPendingBoards } from '../../src/lib/collab/drain';
import type { SchoolServer } from '../../test-server/src/server';
import { control, sleep } from '../../test-server/src/testing/harness';
import { useTestServer } from '../../test-server/src/testing/use-server';

const BOARD = 'brd-lop-toan-12';
let server: SchoolServer;
const syncs: BoardSync[] = [];

useTestServer((s) => (server = s), { hub: { heartbeatMs: 1000 } }, () => {
  for (const s of syncs.splice(0)) s.stop();
});

/** `up` false: this machine has no network, and every connection attempt fails. */
type Network = { up: boolean };

function client(token: string, o: { board?: string; queue?: MemoryQueue; flushOnly?: boolean; network?: Network } = {}) {
  const board = o.board ?? BOARD;
  const get = async (path: string) => {
    const res = await fetch(`${server.url}/edu/collab/boards/${board}${path}`, {
      headers: { Authorization: `Bearer ${token}`, 'X-Requested-With': 'moravine' },
    });
    if (!res.ok) throw new Error(`collab ${res.status}`);
    return new Uint8Array(await res.arrayBuffer());
  };
  const delivered: OpDelivery[] = [];
  const sync = new BoardSync(
    {
      boardId: board,
      url: `${server.url.replace('http', 'ws')}/edu/collab`,
      protocols: () => [`bearer.${token}`, 'moravine.collab.v1'],
      fetchOps: (since, limit, page) => get(`/ops?since=${since}&limit=${limit}${page ? `&page=${encodeURIComponent(page)}` : ''}`),
      fetchSnapshot: (page) => get(`/pages/${encodeURIComponent(page)}/snapshot`),
      socket: (url, protocols) => {
        if (o.network && !o.network.up) throw new Error('offline');
        return new WebSocket(url, protocols) as unknown as SyncSocket;
      },
      queue: o.queue,
      flushOnly: o.flushOnly,
    },
    { onOp: (d) => delivered.push(d) },
  );
  syncs.push(sync);
  return { sync, delivered };
}

async function until(what: string, ok: () => boolean, ms = 20_000) {
  const end = Date.now() + ms;
  while (!ok()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(20);
  }
}

let n = 0;
function stroke(pageId = 'pg-1'): Op {
  const id = `s${++n}`;
  return create(OpSchema, {
    pageId,
    kind: { case: 'addObject', value: { object: { id, type: ObjectType.STROKE, zKey: id, props: { color: 'blue', size: 4, points: [10, 10, 5, 5] } } } },
  });
}

describe('board sync against the test school server', () => {
  it('two clients on one board see each other\u2019s ops in the same order', async () => {
    const an = client('seed.an');
    const binh = client('seed.binh');
    an.sync.start();
    binh.sync.start();
    await until('both online', () => an.sync.getState().status === 'online' && binh.sync.getState().status === 'online');
    for (let i = 0; i < 30; i++) (i % 2 ? an : binh).sync.send(stroke());
    await until('all 30 delivered twice', () => an.delivered.length === 30 && binh.delivered.length === 30);
    const order = (c: typeof an) => c.delivered.map((d) => [d.seq, d.op.opId]);
    expect(order(an)).toEqual(order(binh));
    expect(an.delivered.map((d) => d.seq)).toEqual(Array.from({ length: 30 }, (_, i) => i + 1));
    expect(an.delivered.filter((d) => d.own)).toHaveLength(15);
    await until('all settled', () => an.sync.getState().pending === 0 && binh.sync.getState().pending === 0);
  });

  it('resends pending ops in order after a killed connection, and the board holds each once', async () => {
    const an = client('seed.an');
    an.sync.start();
    await until('online', () => an.sync.getState().status === 'online');
    // The server commits but its answers are lost, then the connection dies.
    await control(server, 'fault', { kind: 'ack-drop', uid: 'u-an' });
    const ids = Array.from({ length: 5 }, () => an.sync.send(stroke()));
    await until('committed', () => an.delivered.length === 5);
    expect(an.sync.getState().pending).toBe(5);
    await control(server, 'fault', {}, 'DELETE');
    await control(server, 'close', { uid: 'u-an', code: 1013, reason: 'overflow' });
    await until('settled after the reconnect', () => an.sync.getState().pending === 0 && an.sync.getState().status === 'online');
    const log = await control<{ seq: number; op: { opId: string } }[]>(server, `boards/${BOARD}/log`);
    expect(log.map((c) => c.op.opId)).toEqual(ids);
    const conns = await control<{ id: number }[]>(server, 'connections?uid=u-an');
    const second = await control<{ frames: { frame: { op?: { opId: string } } }[] }>(server, `connections/${conns[1]!.id}`);
    expect(second.frames.flatMap((f) => (f.frame.op ? [f.frame.op.opId] : []))).toEqual(ids);
  });

  it('trips the watchdog on a muted connection and recovers on a new one', async () => {
    const an = client('seed.an');
    an.sync.start();
    await until('online', () => an.sync.getState().status === 'online');
    const [first] = await control<{ id: number }[]>(server, 'connections?uid=u-an');
    await control(server, 'fault', { kind: 'mute', conn: first!.id });
    an.sync.send(stroke());
    await until('offline', () => an.sync.getState().status === 'offline', 20_000);
    await until('back online with the op settled', () => an.sync.getState().status === 'online' && an.sync.getState().pending === 0, 10_000);
    const conns = await control<{ id: number; closed: { code: number } | null }[]>(server, 'connections?uid=u-an');
    expect(conns[0]!.closed?.code).toBe(4000);
    const log = await control<unknown[]>(server, `boards/${BOARD}/log`);
    expect(log).toHaveLength(1);
  }, 40_000);

  it.each<[string, string, { board: string; removed?: boolean; flushOnly?: boolean }, number]>([
    ['an unknown board', 'seed.an', { board: 'brd-none' }, 4404],
    ['a removed material tab', 'seed.an', { board: 'brd-tai-lieu-1', removed: true }, 4411],
    ['a flush-only connection to a group board never joined', 'seed.chi', { board: 'brd-nhom-1', flushOnly: true }, 4412],
  ])('keeps the queued op when the server refuses %s, and a retry keeps it too', async (_n, token, o, code) => {
    if (o.removed) await control(server, `boards/${o.board}/remove`, {});
    const queue = new MemoryQueue();
    const c = client(token, { ...o, queue });
    const id = c.sync.send(stroke());
    c.sync.start();
    await until('refused', () => c.sync.getState().status === 'closed');
    expect(c.sync.getState().closed?.code).toBe(code);
    c.sync.retryNow();
    await until('refused again', () => c.sync.getState().status === 'closed');
    expect([c.sync.getState().pending, (await queue.load()).map((op) => op.opId)]).toEqual([1, [id]]);
  });

  it('the start-up drain keeps what a group board left behind when its flush-only connection is refused', async () => {
    const queue = new MemoryQueue();
    const first = client('seed.chi', { board: 'brd-nhom-1', queue });
    const id = first.sync.send(stroke());
    const opened: BoardSync[] = [];
    await drainPendingBoards({
      summary: async () => [{ boardId: 'brd-nhom-1', ops: 1, pageIds: ['pg-1'] }],
      mirrored: async () => [],
      openSync: async () => first.sync,
      flush: () => {
        const f = client('seed.chi', { board: 'brd-nhom-1', queue, flushOnly: true }).sync;
        opened.push(f);
        return f;
      },
    });
    await until('both connections refused', () => opened.length === 1 && drainingBoards().length === 0);
    expect([first.sync.getState().closed?.code, opened[0]!.getState().closed?.code]).toEqual([4412, 4412]);
    expect((await queue.load()).map((op) => op.opId)).toEqual([id]);
  });

  it.each([
    ['the student\u2019s own work board', 'brd-bai-an', 'pw-an-1', true],
    ['the class board', BOARD, 'pg-1', false],
  ])('strokes drawn offline on %s as the lesson ends are settled when the network returns', async (_n, board, page, taken) => {
    const network = { up: true };
    const an = client('seed.an', { board, network });
    an.sync.start();
    await until('online', () => an.sync.getState().status === 'online');
    network.up = false;
    await control(server, 'close', { uid: 'u-an', code: 1012, reason: 'restart' });
    await until('offline', () => an.sync.getState().status === 'offline');
    const ids = [an.sync.send(stroke(page))];
    await control(server, 'room/ses-toan-12/end', { reason: 'TEACHER' });
    ids.push(an.sync.send(stroke(page)));
    network.up = true;
    await until('settled on the closed board', () => an.sync.getState().pending === 0 && an.sync.getState().boardClosed);
    const log = await control<{ late: boolean; op: { opId: string } }[]>(server, `boards/${board}/log`);
    if (taken) expect(log.map((c) => [c.op.opId, c.late])).toEqual(ids.map((id) => [id, true]));
    else expect(log).toEqual([]);
    // The end-of-lesson notice says strokes were lost only where they were.
    expect(an.sync.lostAtEnd()).toBe(!taken);
  });
});
