import { create, fromBinary, toBinary, type MessageInitShape } from '@bufbuild/protobuf';
import { describe, expect, it, vi } from 'vitest';
import {
  GetOpsResponseSchema,
  PageSnapshotSchema,
} from '@moravine/classroom-kit/generated/moravine/collab/v1/collab_pb';
import { ObjectType, OpSchema, RejectReason } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import { ClientFrameSchema } from '@moravine/classroom-kit/generated/moravine/collab/v1/sync_pb';
import type { SchoolServer } from '../server';
import { CollabClient } from '../testing/collab-client';
import { control, sleep } from '../testing/harness';
import { useTestServer } from '../testing/use-server';

const CLASS = 'brd-lop-toan-12';
const AN = 'seed.an';
const BINH = 'seed.binh';
const CHI = 'seed.chi'; // in the class, not a writer
const TEACHER = 'seed.gv-lan';

function stroke(id: string, pageId = 'pg-1', zKey = `z-${id}`): MessageInitShape<typeof OpSchema> {
  return {
    pageId,
    kind: {
      case: 'addObject',
      value: { object: { id, type: ObjectType.STROKE, zKey, props: { color: 'blue', size: 4, points: [100, 100, 50, 50] } } },
    },
  };
}

let server: SchoolServer;
const open: CollabClient[] = [];

async function greet(token: string, boardId = CLASS, hello = {}) {
  const r = await CollabClient.greeted(server.url, token, boardId, hello);
  open.push(r.client);
  return r;
}

async function rawOpen(token: string | null, protocols?: string[]) {
  const c = await CollabClient.open(server.url, { token, protocols });
  open.push(c);
  return c;
}

useTestServer((s) => (server = s), {}, () => {
  for (const c of open.splice(0)) c.close();
});

describe('handshake', () => {
  it('selects the collab protocol and never echoes the bearer one', async () => {
    const { client, ok } = await greet(AN);
    expect(client.protocol).toBe('moravine.collab.v1');
    expect(ok.protoVersion).toBe(1);
    expect(ok.canWrite).toBe(true);
    expect(ok.isTeacher).toBe(false);
    expect(ok.currentPageId).toBe('pg-1');
    expect(ok.perm?.writers).toEqual(['u-an', 'u-binh']);
    expect(ok.headSeq).toBe(0n);
    expect(ok.serverNow).toBeDefined();
  });

  it('refuses an upgrade that does not offer the collab protocol', async () => {
    await expect(CollabClient.open(server.url, { protocols: ['bearer.seed.an', 'chat'] })).rejects.toThrow(/400/);
  });

  it('refuses a page origin it does not know', async () => {
    await expect(CollabClient.open(server.url, { token: AN, origin: 'https://evil.example' })).rejects.toThrow(/403/);
  });

  it.each([
    ['no token', null, {}, 4401],
    ['an unknown token', 'nope', {}, 4401],
    ['an unknown proto_version', AN, { protoVersion: 2 }, 1002],
    ['an unknown board', AN, { boardId: 'brd-none' }, 4404],
    ['a student watching a session', AN, { boardId: '', watchSessionId: 'ses-toan-12' }, 4403],
    ['a classmate opening a work that is not shown', CHI, { boardId: 'brd-bai-an' }, 4410],
    ['a non-member opening a group board', CHI, { boardId: 'brd-nhom-1' }, 4412],
    ['a non-member flushing to a group board', CHI, { boardId: 'brd-nhom-1', flushOnly: true }, 4412],
  ])('closes on %s', async (_name, token, hello, code) => {
    const c = await rawOpen(token);
    if (!c.closed) c.hello({ boardId: CLASS, ...hello });
    const closed = await c.whenClosed();
    expect(closed.code).toBe(code);
  });

  it('sends a Close frame with the code before closing', async () => {
    const c = await rawOpen(AN);
    c.hello({ boardId: 'brd-none' });
    await c.whenClosed();
    expect(c.all('close')).toEqual([expect.objectContaining({ code: 4404 })]);
  });

  it('closes a connection whose first frame is not a Hello', async () => {
    const c = await rawOpen(AN);
    c.sendFrame({ case: 'ping', value: {} });
    expect((await c.whenClosed()).code).toBe(1002);
  });

  it('lets a teacher watch a session and sends the workspaces\u2019 ops with their board id', async () => {
    const c = await rawOpen(TEACHER);
    c.hello({ watchSessionId: 'ses-toan-12' });
    expect((await c.next('helloOk')).isTeacher).toBe(true);
    const { client: an } = await greet(AN, 'brd-bai-an');
    an.op(stroke('s1', 'pw-an-1'));
    const b = await c.next('opBroadcast');
    expect(b.boardId).toBe('brd-bai-an');
  });

  it('adds a late arrival to the writers when later arrivals may write', async () => {
    await control(server, `boards/${CLASS}/permission`, { writersAuto: true });
    const { client: an } = await greet(AN);
    const { ok } = await greet(CHI);
    expect(ok.canWrite).toBe(true);
    const changed = await an.next('permChanged');
    expect(changed.perm?.writers).toContain('u-chi');
  });
});

describe('ops', () => {
  it('acknowledges with a contiguous board sequence and broadcasts to everyone in order', async () => {
    const { client: an } = await greet(AN);
    const { client: binh } = await greet(BINH);
    const sent = [];
    const acks = [];
    for (const [c, id] of [[an, 'a1'], [binh, 'b1'], [an, 'a2']] as const) {
      sent.push(c.op(stroke(id)));
      acks.push(await c.next('ack'));
    }
    expect(acks.map((a) => [a.opId, a.seq])).toEqual(sent.map((s, i) => [s.opId, BigInt(i + 1)]));
    for (const c of [an, binh]) {
      const got = [await c.next('opBroadcast'), await c.next('opBroadcast'), await c.next('opBroadcast')];
      expect(got.map((b) => [b.seq, b.op?.opId, b.uid])).toEqual([
        [1n, sent[0]!.opId, 'u-an'],
        [2n, sent[1]!.opId, 'u-binh'],
        [3n, sent[2]!.opId, 'u-an'],
      ]);
    }
  });

  it('is idempotent by op id: a resent op gets the earlier answer and commits once', async () => {
    const { client: an } = await greet(AN);
    const op = an.op(stroke('a1'));
    const first = await an.next('ack');
    an.sendFrame({ case: 'op', value: op });
    const again = await an.next('ack');
    expect(again.seq).toBe(first.seq);
    const rejected = an.op({ ...stroke('x', 'pg-404') });
    const r1 = await an.next('reject');
    an.sendFrame({ case: 'op', value: rejected });
    const r2 = await an.next('reject');
    expect([r1.reason, r2.reason]).toEqual([RejectReason.UNKNOWN_PAGE, RejectReason.UNKNOWN_PAGE]);
    const board = await control<{ headSeq: number }>(server, `boards/${CLASS}`);
    expect(board.headSeq).toBe(1);
  });

  it('keeps the same answer after a reconnect, so a resend after a lost connection is safe', async () => {
    const { client: an1 } = await greet(AN);
    const op = an1.op(stroke('a1'));
    const ack = await an1.next('ack');
    an1.close(4000, 'dead');
    const { client: an2, ok } = await greet(AN, CLASS, { lastSeq: 1n, reopen: true, pendingOps: 1 });
    expect(ok.headSeq).toBe(1n);
    an2.sendFrame({ case: 'op', value: op });
    expect((await an2.next('ack')).seq).toBe(ack.seq);
  });

  it('returns the canonical op when the server changed it', async () => {
    const { client: an } = await greet(AN);
    an.op(stroke('a1', 'pg-1', 'same'));
    expect((await an.next('ack')).canonical).toBeUndefined();
    an.op(stroke('a2', 'pg-1', 'same'));
    const ack = await an.next('ack');
    const key = ack.canonical?.kind.case === 'addObject' ? ack.canonical.kind.value.object?.zKey : undefined;
    expect(key).toBeDefined();
    expect(key).not.toBe('same');
    expect(key!.startsWith('same')).toBe(true);
  });

  it.each([
    ['a student without write right', CHI, CLASS, stroke('c1'), RejectReason.NO_PERMISSION],
    ['a student sending a teacher-only kind', AN, CLASS, { kind: { case: 'setViewLock', value: { locked: true } } }, RejectReason.NO_PERMISSION],
    ['an edit of an object that never existed', AN, CLASS, { pageId: 'pg-1', kind: { case: 'reorder', value: { id: 'ghost', zKey: 'k' } } }, RejectReason.UNKNOWN_OBJECT],
    ['a page that does not exist', AN, CLASS, stroke('a9', 'pg-404'), RejectReason.UNKNOWN_PAGE],
    ['a student drawing off the current page', AN, CLASS, stroke('a9', 'pg-2'), RejectReason.WRONG_PAGE],
    ['an op over 16 KB', AN, CLASS, { pageId: 'pg-1', kind: { case: 'addObject', value: { object: { id: 'big', type: ObjectType.STROKE, zKey: 'b', props: { color: 'blue', size: 4, points: Array.from({ length: 9000 }, (_, i) => i % 2 ? 100000 : -100000) } } } } }, RejectReason.OP_TOO_LARGE],
    ['deleting the only page', AN, 'brd-bai-an', { pageId: 'pw-an-1', kind: { case: 'deletePage', value: { pageId: 'pw-an-1' } } }, RejectReason.PAGE_LIMIT],
    ['a student clearing a page', AN, 'brd-bai-an', { pageId: 'pw-an-1', kind: { case: 'clearPage', value: { pageId: 'pw-an-1' } } }, RejectReason.NO_PERMISSION],
    ['a restore of a clear that never was', TEACHER, CLASS, { pageId: 'pg-1', kind: { case: 'restore', value: { clearSeq: 7n } } }, RejectReason.UNDO_EXPIRED],
    ['an unbalanced formula', AN, 'brd-bai-an', { pageId: 'pw-an-1', kind: { case: 'addObject', value: { object: { id: 'f', type: ObjectType.TEXT, zKey: 'f', props: { text: 'x', fontSize: 30, color: 'black', points: [10, 10], runs: { items: [{ text: 'x', color: 'black', fontSize: 30, math: '\\frac{1}{2' }] } } } } } }, RejectReason.MATH_INVALID],
  ] as [string, string, string, MessageInitShape<typeof OpSchema>, RejectReason][])('rejects %s', async (_name, token, board, op, reason) => {
    const { client } = await greet(token, board);
    const sent = client.op(op);
    const r = await client.next('reject');
    expect([r.opId, r.reason, r.n]).toEqual([sent.opId, reason, 1]);
  });

  it('rejects edits of a deleted object as OBJECT_DELETED and acknowledges a second delete', async () => {
    const { client: an } = await greet(AN);
    an.op(stroke('a1'));
    an.op({ pageId: 'pg-1', kind: { case: 'delete', value: { id: 'a1' } } });
    await an.next('ack');
    await an.next('ack');
    an.op({ pageId: 'pg-1', kind: { case: 'delete', value: { id: 'a1' } } });
    await an.next('ack');
    an.op({ pageId: 'pg-1', kind: { case: 'reorder', value: { id: 'a1', zKey: 'q' } } });
    expect((await an.next('reject')).reason).toBe(RejectReason.OBJECT_DELETED);
  });

  it('rejects an op made before a whole-page clear as PAGE_CHANGED', async () => {
    const { client: an } = await greet(AN);
    const { client: teacher } = await greet(TEACHER);
    an.op(stroke('a1'));
    await an.next('ack');
    teacher.op({ pageId: 'pg-1', kind: { case: 'clearPage', value: { pageId: 'pg-1' } } });
    await teacher.next('ack');
    an.op({ ...stroke('a2'), baseSeq: 1n });
    expect((await an.next('reject')).reason).toBe(RejectReason.PAGE_CHANGED);
    an.op({ ...stroke('a3'), baseSeq: 2n });
    expect((await an.next('ack')).seq).toBe(3n);
  });

  it('rejects a clear that arrives long after it was made as STALE, judged against the clock difference seen at Hello', async () => {
    // The server clock runs 10 minutes ahead of this client's.
    await control(server, 'clock', { advanceMs: 600_000 });
    const { client: teacher } = await greet(TEACHER);
    const clear = { pageId: 'pg-1', kind: { case: 'clearPage', value: { pageId: 'pg-1' } } } as const;
    teacher.op(clear);
    expect((await teacher.next('ack')).seq).toBe(1n);
    teacher.op({ ...clear, sentMs: BigInt(Date.now() - 120_000) });
    expect((await teacher.next('reject')).reason).toBe(RejectReason.STALE);
  });

  it('restores a clear within 10 s of the server clock and refuses later', async () => {
    const { client: teacher } = await greet(TEACHER);
    teacher.op(stroke('t1'));
    teacher.op({ pageId: 'pg-1', kind: { case: 'clearPage', value: { pageId: 'pg-1' } } });
    teacher.op({ pageId: 'pg-1', baseSeq: 2n, kind: { case: 'addObject', value: { object: { id: 't2', type: ObjectType.STROKE, zKey: 'k2', props: { color: 'red', points: [0, 0, 1, 1] } } } } });
    teacher.op({ pageId: 'pg-1', kind: { case: 'clearPage', value: { pageId: 'pg-1' } } });
    for (let i = 0; i < 4; i++) await teacher.next('ack');
    teacher.op({ pageId: 'pg-1', kind: { case: 'restore', value: { clearSeq: 4n } } });
    expect((await teacher.next('ack')).seq).toBe(5n);
    await control(server, 'clock', { advanceMs: 10_001 });
    teacher.op({ pageId: 'pg-1', kind: { case: 'restore', value: { clearSeq: 2n } } });
    expect((await teacher.next('reject')).reason).toBe(RejectReason.UNDO_EXPIRED);
    const res = await fetch(`${server.url}/edu/collab/boards/${CLASS}/pages/pg-1/snapshot`, { headers: { Authorization: `Bearer ${AN}` } });
    const snap = fromBinary(PageSnapshotSchema, new Uint8Array(await res.arrayBuffer()));
    expect(snap.objects.map((o) => o.id)).toEqual(['t2']);
  });

  it('at the lesson end stops writing, closes the board\u2019s connections so they hear of it, and rejects everything after', async () => {
    const { client: an } = await greet(AN);
    const { client: teacher } = await greet(TEACHER);
    const flush = await greet(AN, CLASS, { flushOnly: true });
    await control(server, `boards/${CLASS}/close`, {});
    expect((await an.next('permChanged')).canWrite).toBe(false);
    // A normal closure: the client connects again and its HelloOk says closed.
    for (const c of [an, teacher]) expect(await c.whenClosed()).toEqual({ code: 1000, reason: 'lesson ended' });
    expect(an.all('close')).toEqual([expect.objectContaining({ code: 1000 })]);
    const { client: again, ok } = await greet(AN);
    expect([ok.closed, ok.canWrite]).toEqual([true, false]);
    again.op(stroke('a1'));
    expect((await again.next('reject')).reason).toBe(RejectReason.BOARD_CLOSED);
    // A flush-only connection stays and hears its late ops refused.
    expect(flush.client.closed).toBeNull();
    flush.client.op(stroke('late'));
    expect((await flush.client.next('reject')).reason).toBe(RejectReason.BOARD_CLOSED);
  });

  it.each<[string, string, string, { flushOnly?: boolean }, RejectReason | 'late']>([
    ['the owner on their own work', AN, 'brd-bai-an', {}, 'late'],
    ['the owner flushing their own work', AN, 'brd-bai-an', { flushOnly: true }, 'late'],
    ['the teacher on a student\u2019s work', TEACHER, 'brd-bai-an', {}, RejectReason.BOARD_CLOSED],
    ['a writer on the class board', AN, CLASS, {}, RejectReason.BOARD_CLOSED],
  ])('after the lesson\u2019s end, an op of %s is taken as late work or refused', async (_n, token, board, hello, answer) => {
    const { client: was } = await greet(token, board);
    await control(server, 'room/ses-toan-12/end', { reason: 'TEACHER' });
    expect(await was.whenClosed()).toEqual({ code: 1000, reason: 'lesson ended' });
    const { client, ok } = await greet(token, board, hello);
    if (!hello.flushOnly) expect([ok.closed, ok.canWrite]).toEqual([true, false]);
    client.op(stroke('after', board === CLASS ? 'pg-1' : 'pw-an-1'));
    if (answer !== 'late') {
      expect((await client.next('reject')).reason).toBe(answer);
      return;
    }
    expect((await client.next('ack')).seq).toBe(1n);
    const log = await control<{ late: boolean; op: { opId: string } }[]>(server, `boards/${board}/log`);
    expect(log.map((c) => c.late)).toEqual([true]);
  });

  it('takes late flushes of a group that went back to the main room and refuses new ops', async () => {
    const { client: an } = await greet(AN, 'brd-nhom-1');
    const madeBefore = BigInt(Date.now() - 1000);
    await control(server, 'boards/brd-nhom-1/end-group', {});
    expect((await an.next('permChanged')).groupEnded).toBe(true);
    an.op({ ...stroke('late', 'pn-1'), sentMs: madeBefore });
    expect((await an.next('ack')).seq).toBe(1n);
    expect((await an.next('opBroadcast')).late).toBe(true);
    await sleep(5);
    an.op({ ...stroke('new', 'pn-1'), sentMs: BigInt(Date.now() + 1000) });
    expect((await an.next('reject')).reason).toBe(RejectReason.GROUP_ENDED);
  });

  it('counts refused strokes of one reason by stroke group in n', async () => {
    const { client } = await greet(CHI);
    client.op({ pageId: 'pg-1', kind: { case: 'addObject', value: { object: { id: 'p1', groupId: 'g', type: ObjectType.STROKE, zKey: 'a', props: { color: 'blue', points: [0, 0, 1, 1] } } } } });
    client.op({ pageId: 'pg-1', kind: { case: 'addObject', value: { object: { id: 'p2', groupId: 'g', type: ObjectType.STROKE, zKey: 'b', props: { color: 'blue', points: [0, 0, 1, 1] } } } } });
    client.op(stroke('other'));
    const ns = [await client.next('reject'), await client.next('reject'), await client.next('reject')].map((r) => r.n);
    expect(ns).toEqual([1, 1, 2]);
  });

  it('closes 1008 when a connection sends more than 50 ops a second, but not at the client\u2019s 40', async () => {
    const { client: an } = await greet(AN);
    for (let i = 0; i < 40; i++) an.op(stroke(`ok${i}`));
    for (let i = 0; i < 40; i++) await an.next('ack');
    await sleep(1000);
    for (let i = 0; i < 60; i++) an.op(stroke(`flood${i}`));
    expect((await an.whenClosed()).code).toBe(1008);
  });

  it('takes no ops and sends no content on a flush-only connection, only answers', async () => {
    const { client: binh } = await greet(BINH);
    const { client: flush, ok } = await greet(AN, CLASS, { flushOnly: true });
    expect(ok.flushOnly).toBe(true);
    binh.op(stroke('b1'));
    await binh.next('ack');
    flush.op(stroke('a1'));
    expect((await flush.next('ack')).seq).toBe(2n);
    await sleep(250);
    expect(flush.all('opBroadcast')).toEqual([]);
    expect(flush.all('heartbeat')).toEqual([]);
    expect((await binh.next('opBroadcast')).seq).toBe(1n);
    expect((await binh.next('opBroadcast')).late).toBe(true);
  });
});

describe('live frames, heartbeat, ping', () => {
  it('relays live strokes to the others with the sender filled in, and drops oversized frames', async () => {
    const { client: an } = await greet(AN);
    const { client: binh } = await greet(BINH);
    an.sendFrame({ case: 'strokeProgress', value: { strokeId: 's', pageId: 'pg-1', points: [1, 2], uid: 'forged' } });
    an.sendFrame({ case: 'strokeProgress', value: { strokeId: 's', pageId: 'pg-1', points: Array.from({ length: 1200 }, () => 99999) } });
    an.sendFrame({ case: 'strokeProgress', value: { strokeId: 's', pageId: 'pg-1', points: [3, 4], end: true } });
    const first = await binh.next('strokeProgress');
    const second = await binh.next('strokeProgress');
    expect([first.uid, first.points, second.points, second.end]).toEqual(['u-an', [1, 2], [3, 4], true]);
    expect(an.all('strokeProgress')).toEqual([]);
  });

  it('cancels a live stroke for the others when its sender goes away', async () => {
    const { client: an } = await greet(AN);
    const { client: binh } = await greet(BINH);
    an.sendFrame({ case: 'strokeProgress', value: { strokeId: 'half', pageId: 'pg-1', points: [1, 2] } });
    await binh.next('strokeProgress');
    an.close();
    expect((await binh.next('strokeCancel')).strokeId).toBe('half');
  });

  it('cancels a live stroke for the others when its sender loses the right to write', async () => {
    const { client: an } = await greet(AN);
    const { client: binh } = await greet(BINH);
    an.sendFrame({ case: 'strokeProgress', value: { strokeId: 'half', pageId: 'pg-1', points: [1, 2] } });
    await binh.next('strokeProgress');
    await control(server, `boards/${CLASS}/permission`, { writers: ['u-binh'] });
    expect((await binh.next('strokeCancel')).strokeId).toBe('half');
  });

  it.each<[string, string, boolean]>([
    ['committed, then its sender leaves', 'pg-1', false],
    ['refused', 'pg-none', true],
  ])('settles a live stroke whose op was %s: a cancel only for a refused one', async (_name, pageId, cancelled) => {
    const { client: an } = await greet(AN);
    const { client: binh } = await greet(BINH);
    an.sendFrame({ case: 'strokeProgress', value: { strokeId: 'live', pageId: 'pg-1', points: [1, 2] } });
    await binh.next('strokeProgress');
    an.op(stroke('live', pageId));
    await an.next(cancelled ? 'reject' : 'ack');
    an.close();
    const anOnServer = () => server.hub.connections().find((c) => c.account?.id === 'u-an')!;
    for (const deadline = Date.now() + 3000; !anOnServer().closed; ) {
      if (Date.now() > deadline) throw new Error('the server never saw An leave');
      await sleep(5);
    }
    // Anything the server sent Bình about An's strokes came before this answer.
    binh.sendFrame({ case: 'ping', value: {} });
    await binh.next('pong');
    expect(binh.all('strokeCancel').map((f) => f.strokeId)).toEqual(cancelled ? ['live'] : []);
  });

  it('holds relayed live frames back for a connection under live-delay, and only them', async () => {
    const { client: an } = await greet(AN);
    const { client: binh } = await greet(BINH);
    await control(server, 'fault', { kind: 'live-delay', uid: 'u-binh', ms: 150, jitter: 20 });
    an.sendFrame({ case: 'strokeProgress', value: { strokeId: 's', pageId: 'pg-1', points: [1, 2] } });
    an.op(stroke('after'));
    // The op sent after the frame overtakes it.
    await binh.next('opBroadcast');
    expect(binh.all('strokeProgress')).toEqual([]);
    expect((await binh.next('strokeProgress')).strokeId).toBe('s');
  });

  it('refuses brush 2 ink whose bytes do not match the points', async () => {
    const { client: an } = await greet(AN);
    const bad = stroke('ink');
    const k = bad.kind as { value: { object: { props: Record<string, unknown> } } };
    k.value.object.props = { ...k.value.object.props, brush: 2, ink: new Uint8Array(1) };
    an.op(bad);
    expect((await an.next('reject')).reason).toBe(RejectReason.UNSPECIFIED);
    const good = stroke('ink2');
    const g = good.kind as { value: { object: { props: { points: number[] } & Record<string, unknown> } } };
    g.value.object.props = { ...g.value.object.props, brush: 2, ink: new Uint8Array(g.value.object.props.points.length / 2) };
    an.op(good);
    await an.next('ack');
  });

  it('does not relay live strokes of a student who may not write', async () => {
    const { client: chi } = await greet(CHI);
    const { client: an } = await greet(AN);
    chi.sendFrame({ case: 'strokeProgress', value: { strokeId: 's', pageId: 'pg-1', points: [1, 2] } });
    chi.sendFrame({ case: 'ping', value: {} });
    await chi.next('pong');
    await sleep(50);
    expect(an.all('strokeProgress')).toEqual([]);
  });

  it('passes playback health to teachers only, and drops a frame within 2 s of the previous', async () => {
    const { client: teacher } = await greet(TEACHER);
    const { client: binh } = await greet(BINH);
    const { client: an } = await greet(AN);
    an.sendFrame({ case: 'playbackHealth', value: { boardId: CLASS, ok: false, reason: 'AD' } });
    an.sendFrame({ case: 'playbackHealth', value: { boardId: CLASS, ok: true } });
    const got = await teacher.next('playbackHealth');
    expect([got.uid, got.ok, got.reason]).toEqual(['u-an', false, 'AD']);
    await sleep(200);
    expect(teacher.all('playbackHealth')).toEqual([]);
    expect(binh.all('playbackHealth')).toEqual([]);
  });

  it('sends a heartbeat every period with the head, the permission version and the subject family', async () => {
    const { client: an } = await greet(AN);
    an.op(stroke('a1'));
    await an.next('ack');
    const hb = await an.next('heartbeat');
    const hb2 = await an.next('heartbeat');
    expect([hb2.headSeq, hb2.permVersion, hb2.mathFamily]).toEqual([1n, 1n, 1]);
    expect(hb).toBeDefined();
  });

  it('answers every Ping with a Pong', async () => {
    const { client: an } = await greet(AN);
    an.sendFrame({ case: 'ping', value: {} });
    an.sendFrame({ case: 'ping', value: {} });
    await an.next('pong');
    await an.next('pong');
  });
});

describe('teacher and school actions', () => {
  it('sends PermChanged with each connection\u2019s own can_write and the actor', async () => {
    const { client: an } = await greet(AN);
    const { client: chi } = await greet(CHI);
    await control(server, `boards/${CLASS}/permission`, { writers: ['u-chi'] });
    const [a, c] = [await an.next('permChanged'), await chi.next('permChanged')];
    expect([a.canWrite, c.canWrite, a.perm?.actorUid, a.perm?.version]).toEqual([false, true, 'u-gv-lan', 2n]);
  });

  it('a teacher\u2019s SetPermission from a second client reaches the students', async () => {
    const { client: teacher } = await greet(TEACHER);
    const { client: chi } = await greet(CHI);
    teacher.op({ kind: { case: 'setPermission', value: { writers: ['u-an', 'u-binh'], add: ['u-chi'] } } });
    await teacher.next('ack');
    const c = await chi.next('permChanged');
    expect(c.canWrite).toBe(true);
    chi.op(stroke('c1'));
    expect((await chi.next('ack')).seq).toBe(2n);
  });

  it('closes every connection of a revoked token with 4401', async () => {
    const { client: a1 } = await greet(AN);
    const { client: a2 } = await greet(AN, 'brd-bai-an');
    const { client: binh } = await greet(BINH);
    await control(server, 'tokens/revoke', { token: AN });
    expect([(await a1.whenClosed()).code, (await a2.whenClosed()).code]).toEqual([4401, 4401]);
    expect(binh.closed).toBeNull();
  });

  it('closes classmates viewing a shown work with 4410 when the showcase ends, not its owner', async () => {
    const { client: teacher } = await greet(TEACHER);
    teacher.op({ kind: { case: 'setShowcase', value: { workspaceId: 'brd-bai-an', showName: true } } });
    await teacher.next('ack');
    const { client: owner } = await greet(AN, 'brd-bai-an');
    const { client: viewer, ok } = await greet(CHI, 'brd-bai-an');
    expect([ok.canWrite, ok.perm?.showcase]).toEqual([false, true]);
    teacher.op({ kind: { case: 'setShowcase', value: { workspaceId: '' } } });
    expect((await viewer.whenClosed()).code).toBe(4410);
    expect((await owner.next('permChanged')).perm?.showcase).toBe(false);
    expect(owner.closed).toBeNull();
  });

  it('closes a removed material tab with 4411 and a removed group member with 4412', async () => {
    const { client: tab } = await greet(AN, 'brd-tai-lieu-1');
    const { client: group } = await greet(BINH, 'brd-nhom-1');
    await control(server, 'boards/brd-tai-lieu-1/remove', {});
    await control(server, 'boards/brd-nhom-1/members', { remove: ['u-binh'] });
    expect([(await tab.whenClosed()).code, (await group.whenClosed()).code]).toEqual([4411, 4412]);
    const { ok } = await greet(BINH, 'brd-nhom-1', { flushOnly: true });
    expect(ok.flushOnly).toBe(true);
  });

  it('commits a teacher op through the control API like any other', async () => {
    const { client: an } = await greet(AN);
    const r = await control<{ ok: boolean; seq: number }>(server, `boards/${CLASS}/op`, {
      op: { setCurrentPage: { pageId: 'pg-2' } },
    });
    expect(r).toMatchObject({ ok: true, seq: 1 });
    const b = await an.next('opBroadcast');
    expect([b.uid, b.op?.kind.case]).toEqual(['u-gv-lan', 'setCurrentPage']);
    an.op(stroke('a1', 'pg-2'));
    expect((await an.next('ack')).seq).toBe(2n);
  });
});

describe('faults', () => {
  it('mutes the downstream: ops still commit, nothing comes down', async () => {
    const { client: an } = await greet(AN);
    await control(server, 'fault', { kind: 'mute', uid: 'u-an' });
    // A heartbeat sent just before the mute may still be on its way.
    await sleep(50);
    const before = an.frames.length;
    an.op(stroke('a1'));
    an.sendFrame({ case: 'ping', value: {} });
    await sleep(300);
    expect(an.frames.length).toBe(before);
    expect((await control<{ headSeq: number }>(server, `boards/${CLASS}`)).headSeq).toBe(1);
  });

  it('drops and delays acknowledgements', async () => {
    const { client: an } = await greet(AN);
    await control(server, 'fault', { kind: 'ack-drop', uid: 'u-an', count: 1 });
    await control(server, 'fault', { kind: 'ack-delay', uid: 'u-an', ms: 150, count: 1 });
    an.op(stroke('a1'));
    an.op(stroke('a2'));
    const t0 = Date.now();
    const ack = await an.next('ack');
    expect([ack.seq, Date.now() - t0 >= 140]).toEqual([2n, true]);
    expect(an.all('ack')).toEqual([]);
  });

  it('drops and reorders broadcasts', async () => {
    const { client: an } = await greet(AN);
    const { client: binh } = await greet(BINH);
    await control(server, 'fault', { kind: 'broadcast-drop', uid: 'u-binh', count: 1 });
    await control(server, 'fault', { kind: 'broadcast-reorder', uid: 'u-an', count: 3 });
    for (const id of ['a1', 'a2', 'a3']) an.op(stroke(id));
    const seqs = [await an.next('opBroadcast'), await an.next('opBroadcast'), await an.next('opBroadcast')].map((b) => b.seq);
    expect(seqs).toEqual([3n, 2n, 1n]);
    const b = [await binh.next('opBroadcast'), await binh.next('opBroadcast')].map((x) => x.seq);
    expect(b).toEqual([2n, 3n]);
  });

  it('closes matching connections with any code', async () => {
    const { client: an } = await greet(AN);
    const r = await control<{ closed: number }>(server, 'close', { uid: 'u-an', code: 1013, reason: 'overflow' });
    expect(r.closed).toBe(1);
    expect(await an.whenClosed()).toEqual({ code: 1013, reason: 'overflow' });
  });

  it('records what each connection sent', async () => {
    const { client: an } = await greet(AN);
    an.op(stroke('a1'));
    await an.next('ack');
    const list = await control<{ id: number; uid: string; protocols: string[]; frames: number }[]>(server, 'connections?uid=u-an');
    expect(list).toHaveLength(1);
    expect(list[0]!.protocols).toEqual(['bearer.<token>', 'moravine.collab.v1']);
    const one = await control<{ frames: { frame: Record<string, unknown> }[] }>(server, `connections/${list[0]!.id}`);
    expect(one.frames.map((f) => Object.keys(f.frame)[0])).toEqual(['hello', 'op']);
  });
});

describe('frames the server cannot take', () => {
  // Decodes as a ClientFrame, but its Timestamp lies past the year 9999.
  const farTimestamp = toBinary(
    ClientFrameSchema,
    create(ClientFrameSchema, { kind: { case: 'op', value: { opId: 'far', kind: { case: 'setPlayback', value: { at: { seconds: 9_000_000_000_000n } } } } } }),
  );

  /** Binh's connection still works, and so does the server. */
  async function othersGoOn(binh: CollabClient) {
    binh.sendFrame({ case: 'ping', value: {} });
    await binh.next('pong');
    binh.op(stroke('b1'));
    expect((await binh.next('ack')).seq).toBe(1n);
    expect((await fetch(`${server.url}/healthz`)).status).toBe(200);
  }

  it.each<[string, Uint8Array | string, boolean]>([
    ['a Timestamp out of range before its Hello', farTimestamp, false],
    ['a Timestamp out of range after its Hello', farTimestamp, true],
    ['bytes that are no ClientFrame', Uint8Array.of(0x12, 0xff, 0xff), true],
    ['a text message', 'ping', true],
  ])('closes only the connection that sent %s, with 1002', async (_what, frame, greeted) => {
    const { client: binh } = await greet(BINH);
    const bad = greeted ? (await greet(AN)).client : await rawOpen(AN);
    bad.ws.send(frame);
    expect(await bad.whenClosed()).toEqual({ code: 1002, reason: 'malformed frame' });
    await othersGoOn(binh);
  });

  it('closes a connection whose frame the server fails on with 1011 and goes on with the others', async () => {
    const { client: binh } = await greet(BINH);
    const { client: an } = await greet(AN);
    vi.spyOn(server.world, 'staffOf').mockImplementationOnce(() => {
      throw new Error('boom');
    });
    an.op(stroke('a1'));
    expect(await an.whenClosed()).toEqual({ code: 1011, reason: 'internal error' });
    await othersGoOn(binh);
  });
});

describe('board HTTP', () => {
  const auth = (token: string) => ({ Authorization: `Bearer ${token}`, 'X-Requested-With': 'moravine' });

  async function seedOps(n: number) {
    const { client: teacher } = await greet(TEACHER);
    for (let i = 0; i < n; i++) {
      teacher.op(stroke(`t${i}`, i % 2 ? 'pg-2' : 'pg-1'));
      if (i % 40 === 39) {
        await teacher.next('ack');
        await sleep(1000);
      }
    }
    for (;;) {
      const b = await control<{ headSeq: number }>(server, `boards/${CLASS}`);
      if (b.headSeq === n) break;
      await sleep(20);
    }
  }

  it('pages committed ops with more, the head and a page filter', async () => {
    await seedOps(7);
    const get = async (q: string) => {
      const res = await fetch(`${server.url}/edu/collab/boards/${CLASS}/ops?${q}`, { headers: auth(AN) });
      expect(res.status).toBe(200);
      expect(res.headers.get('content-type')).toBe('application/x-protobuf');
      return fromBinary(GetOpsResponseSchema, new Uint8Array(await res.arrayBuffer()));
    };
    const p1 = await get('since=0&limit=3');
    expect([p1.ops.map((o) => o.seq), p1.headSeq, p1.more]).toEqual([[1n, 2n, 3n], 7n, true]);
    const p3 = await get('since=6&limit=3');
    expect([p3.ops.map((o) => o.seq), p3.more]).toEqual([[7n], false]);
    const page2 = await get('since=0&limit=500&page=pg-2');
    expect(page2.ops.map((o) => o.seq)).toEqual([2n, 4n, 6n]);
    expect(page2.ops[0]!.uid).toBe('u-gv-lan');
  });

  it('gives a page snapshot with owners filled in', async () => {
    await seedOps(3);
    const res = await fetch(`${server.url}/edu/collab/boards/${CLASS}/pages/pg-1/snapshot`, { headers: auth(AN) });
    const snap = fromBinary(PageSnapshotSchema, new Uint8Array(await res.arrayBuffer()));
    expect([snap.pageId, snap.seq, snap.objects.map((o) => [o.id, o.uid])]).toEqual([
      'pg-1',
      3n,
      [
        ['t0', 'u-gv-lan'],
        ['t2', 'u-gv-lan'],
      ],
    ]);
  });

  it.each([
    ['no bearer token', `boards/${CLASS}/ops?since=0&limit=500`, {}, 401],
    ['an unknown token', `boards/${CLASS}/ops?since=0&limit=500`, auth('nope'), 401],
    ['a board the student may not open', 'boards/brd-bai-an/ops?since=0&limit=500', auth(CHI), 403],
    ['an unknown board', 'boards/brd-none/ops?since=0&limit=500', auth(AN), 404],
    ['an unknown page', `boards/${CLASS}/pages/${encodeURIComponent('a/b')}/snapshot`, auth(AN), 404],
    ['a since that is not a number', `boards/${CLASS}/ops?since=x&limit=500`, auth(AN), 400],
  ])('answers %s with its status', async (_name, path, headers, status) => {
    const res = await fetch(`${server.url}/edu/collab/${path}`, { headers });
    expect(res.status).toBe(status);
  });

  it('fails and slows requests on demand', async () => {
    await control(server, 'fault', { kind: 'http-status', status: 503, path: '/snapshot', count: 1 });
    const url = `${server.url}/edu/collab/boards/${CLASS}/pages/pg-1/snapshot`;
    expect((await fetch(url, { headers: auth(AN) })).status).toBe(503);
    expect((await fetch(url, { headers: auth(AN) })).status).toBe(200);
  });

  it('answers a preflight from the page with the headers it sends and no credentials', async () => {
    const res = await fetch(`${server.url}/edu/collab/boards/${CLASS}/ops`, {
      method: 'OPTIONS',
      headers: { Origin: 'weft://localhost', 'Access-Control-Request-Method': 'GET' },
    });
    expect(res.status).toBe(204);
    expect(res.headers.get('access-control-allow-origin')).toBe('weft://localhost');
    expect(res.headers.get('access-control-allow-credentials')).toBeNull();
    expect(res.headers.get('access-control-allow-headers')).toContain('X-Moravine-Device');
    const foreign = await fetch(`${server.url}/edu/collab/boards/${CLASS}/ops`, { headers: { Origin: 'https://evil.example', ...auth(AN) } });
    expect(foreign.status).toBe(403);
  });
});
