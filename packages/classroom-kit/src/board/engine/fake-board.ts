// A board for engine tests: a real BoardSync over the scripted socket, a
// server log and snapshots behind its HTTP fetchers (each page's snapshot
// can be held back), and the engine on top, with its notices and draw
// events recorded.

import { create, toBinary } from '@bufbuild/protobuf';
import { GetOpsResponseSchema, PageSnapshotSchema } from '../../generated/moravine/collab/v1/collab_pb';
import { ObjectType, type BoardObject, type Op } from '../../generated/moravine/collab/v1/op_pb';
import type { HelloOkSchema } from '../../generated/moravine/collab/v1/sync_pb';
import type { MessageInitShape } from '@bufbuild/protobuf';
import { toProtoObject } from '../model/convert';
import { applyToPage } from '../model/apply';
import { addOwnerOf } from '../model/perm';
import { newPage, type BObject, type Perm } from '../model/types';
import { u64 } from '../model/units';
import { BoardSync } from '../sync/board-sync';
import { fakeClockTimers, socketFactory, type FakeSocket } from '../sync/fake-socket';
import { MemoryQueue } from '../queue/memory';
import { BoardEngine } from './engine';
import type { BoardInit, InitPage } from './init';
import type { BoardNotice, DrawLayer, EngineOptions } from './types';

export interface LoggedOp {
  seq: number;
  op: Op;
  uid: string;
}

function deferred() {
  let release!: () => void;
  const p = new Promise<void>((r) => (release = r));
  return { p, release };
}

/** A stroke object with a box from (x, y), 20 units wide. */
export function stroke(id: string, x = 0, y = 0, zKey = id): BObject {
  return { id, type: ObjectType.STROKE, groupId: '', zKey, props: { points: [x, y, x + 20, y + 20], color: 'black', size: 2 } };
}

export function initPage(id: string, idx: number, over: Partial<InitPage> = {}): InitPage {
  return {
    id,
    idx,
    deleted: false,
    thumbnailUrl: null,
    assigned: false,
    title: null,
    backgroundUrl: null,
    background: 'plain',
    broadcastId: null,
    dueAtMs: null,
    doneAtMs: null,
    doneLate: false,
    sourceIdx: null,
    shareId: null,
    link: null,
    ...over,
  };
}

export interface FakeBoardOptions {
  viewer?: { id: string; isTeacher: boolean };
  pages?: string[];
  currentPageId?: string;
  perm?: Partial<Perm>;
  closed?: boolean;
  engine?: Partial<EngineOptions>;
  initPages?: InitPage[];
}

export class FakeBoard {
  readonly log: LoggedOp[] = [];
  /** Objects a page starts with on the server, with their owner. */
  readonly objects = new Map<string, { obj: BObject; uid: string }[]>();
  readonly snapshotCalls: string[] = [];
  readonly opsCalls: { since: number; pageId?: string }[] = [];
  readonly notices: BoardNotice[] = [];
  readonly draws: DrawLayer[] = [];
  private readonly held = new Map<string, ReturnType<typeof deferred>>();
  failSnapshot = new Set<string>();
  /** Answers "more" to every catch-up call when set. */
  alwaysMore = false;
  readonly sockets = socketFactory();
  readonly sync: BoardSync;
  readonly engine: BoardEngine;
  readonly init: BoardInit;

  constructor(o: FakeBoardOptions = {}) {
    const pages = o.pages ?? ['p1', 'p2', 'p3'];
    this.init = {
      id: 'B',
      pages: o.initPages ?? pages.map((id, i) => initPage(id, i)),
      currentPageId: o.currentPageId ?? pages[0]!,
      perm: { writers: [], auto: false, stage: '', version: 1, ...o.perm },
      closed: o.closed ?? false,
    };
    this.sync = new BoardSync({
      boardId: 'B',
      url: 'ws://test/edu/collab',
      protocols: () => ['moravine.collab.v1'],
      fetchOps: (since, limit, pageId) => this.fetchOps(since, limit, pageId),
      fetchSnapshot: (pageId) => this.fetchSnapshot(pageId),
      socket: this.sockets.factory,
      timers: fakeClockTimers,
      queue: new MemoryQueue(),
      random: () => 0.5,
      initial: { perm: this.init.perm, currentPageId: this.init.currentPageId ?? '' },
    });
    this.engine = new BoardEngine({
      sync: this.sync,
      viewer: o.viewer ?? { id: 'u-an', isTeacher: false },
      initial: this.init,
      onNotice: (n) => this.notices.push(n),
      timers: fakeClockTimers,
      ...o.engine,
    });
    this.engine.subscribeDraw((layer) => this.draws.push(layer));
  }

  get socket(): FakeSocket {
    return this.sockets.last();
  }

  /** Starts the sync and greets it; `flush` lets promises run. */
  async online(flush: () => Promise<unknown>, hello: MessageInitShape<typeof HelloOkSchema> = {}): Promise<FakeSocket> {
    this.sync.start();
    await flush();
    const s = this.sockets.last();
    s.open();
    s.helloOk({ headSeq: u64(this.head()), currentPageId: this.init.currentPageId ?? '', ...hello });
    await flush();
    return s;
  }

  head(): number {
    return this.log.length === 0 ? 0 : this.log[this.log.length - 1]!.seq;
  }

  /** Commits an op on the server side without broadcasting it. */
  commit(op: Op, uid = 'u-other'): LoggedOp {
    const entry = { seq: this.head() + 1, op, uid };
    this.log.push(entry);
    return entry;
  }

  /** Commits and broadcasts an op. */
  play(op: Op, uid = 'u-other'): LoggedOp {
    const e = this.commit(op, uid);
    this.socket.broadcast(e.seq, op, uid);
    return e;
  }

  /** Puts an object in a page's snapshot as of now. */
  seed(pageId: string, o: BObject, uid = 'u-other'): void {
    const list = this.objects.get(pageId) ?? [];
    list.push({ obj: o, uid });
    this.objects.set(pageId, list);
  }

  /** The page's snapshot waits until the returned function is called. */
  hold(pageId: string): () => void {
    const d = deferred();
    this.held.set(pageId, d);
    return () => {
      this.held.delete(pageId);
      d.release();
    };
  }

  private snapshotSeq = new Map<string, number>();

  /** Fixes the seq a page's snapshot reports (default: the log's head when asked). */
  snapshotAt(pageId: string, seq: number): void {
    this.snapshotSeq.set(pageId, seq);
  }

  private async fetchSnapshot(pageId: string): Promise<Uint8Array> {
    this.snapshotCalls.push(pageId);
    const seq = this.snapshotSeq.get(pageId) ?? this.head();
    const h = this.held.get(pageId);
    if (h) await h.p;
    if (this.failSnapshot.has(pageId)) throw new Error('snapshot failed');
    // The page as the server folds it: its first objects, then the log up to seq.
    const page = newPage();
    const owners = new Map<string, string>();
    for (const e of this.objects.get(pageId) ?? []) {
      page.objects.set(e.obj.id, e.obj);
      owners.set(e.obj.id, e.uid);
    }
    for (const e of this.log) {
      if (e.seq > seq || e.op.pageId !== pageId) continue;
      const change = applyToPage(page, e.op, e.uid, e.seq);
      if (change.kind === 'add') owners.set(change.id, addOwnerOf(e.op, e.uid));
    }
    const objects: BoardObject[] = [...page.objects.values()].map((o) => ({ ...toProtoObject(o), uid: owners.get(o.id) ?? '' }));
    return toBinary(PageSnapshotSchema, create(PageSnapshotSchema, { pageId, seq: u64(seq), objects }));
  }

  private async fetchOps(since: number, limit: number, pageId?: string): Promise<Uint8Array> {
    this.opsCalls.push({ since, pageId });
    const list = this.log.filter((e) => e.seq > since && (!pageId || e.op.pageId === pageId));
    const page = list.slice(0, limit);
    return toBinary(
      GetOpsResponseSchema,
      create(GetOpsResponseSchema, {
        ops: page.map((e) => ({ seq: u64(e.seq), op: e.op, uid: e.uid })),
        headSeq: u64(this.head()),
        more: this.alwaysMore || list.length > limit,
      }),
    );
  }
}
