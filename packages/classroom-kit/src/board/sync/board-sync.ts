// The client of one board: one WebSocket, the catch-up of missed ops over
// HTTP, strict sequence order, the own ops the server has not settled with
// their durable queue, resending after a lost connection, a watchdog for
// half-dead connections, and the pass-through of live frames. It knows no
// URL or token: the application hands it endpoints and fetchers.

import { create, fromBinary, toBinary, type MessageInitShape } from '@bufbuild/protobuf';
import {
  GetOpsResponseSchema,
  PageSnapshotSchema,
  type GetOpsResponse,
  type PageSnapshot,
} from '../../generated/moravine/collab/v1/collab_pb';
import { RejectReason, type Op } from '../../generated/moravine/collab/v1/op_pb';
import {
  ClientFrameSchema,
  LaserSchema,
  PointerSchema,
  ServerFrameSchema,
  SpotlightSchema,
  StrokeProgressSchema,
  TextDraftSchema,
  ViewProgressSchema,
  type Heartbeat,
  type HelloOk,
  type Laser,
  type PermChanged,
  type Pointer,
  type ServerFrame,
  type Spotlight,
  type StrokeProgress,
  type TextDraft,
  type ViewProgress,
} from '../../generated/moravine/collab/v1/sync_pb';
import type { Perm } from '../model/types';
import { fromU64, u64 } from '../model/units';
import { MemoryQueue } from '../queue/memory';
import { byClientSeq, queueFull, type QueueStore } from '../queue/store';
import {
  ACK_DEAD_MS,
  BACKOFF_MAX_MS,
  BACKOFF_MIN_MS,
  CLOSE_REVOKED,
  DEAD_MS,
  FATAL_CLOSE,
  FILL_RETRY_MS,
  FLAP_MS,
  GAP_WAIT_MS,
  HEALTH_EVERY_MS,
  HELLO_DEAD_MS,
  KNOWN_IDS,
  LATE_ADOPT_MS,
  OFFLINE_MS_MAX,
  OP_RATE,
  OPS_PAGE,
  PING_MS,
  PROBE_MS,
  PROTO_VERSION,
  WATCH_MS,
} from './constants';
import {
  familyFromHeartbeat,
  flagsFromHelloOk,
  flagsFromOp,
  initialFlags,
  notePage,
  permOf,
  samePlaybackHealth,
  type BoardFlags,
  type InitialBoard,
  type SeenPage,
} from './flags';

export type SyncStatus = 'idle' | 'connecting' | 'online' | 'offline' | 'closed';

export interface SyncState extends BoardFlags {
  status: SyncStatus;
  /** Code and reason of a fatal close, else null. */
  closed: { code: number; reason: string } | null;
  headSeq: number;
  lastSeq: number;
  pending: number;
  pendingInk: number;
  offlineSince: number | null;
  queueFull: boolean;
  flushing: number;
  flushFrom: number | null;
  /** Outage before this flush; Infinity when the flush came from a restored or adopted queue. */
  flushAfterMs: number;
  flushingInk: number;
  flushedInk: number;
}

/** A board's sync state before it connects: its first flags, at its head, nothing queued. */
export function initialSyncState(initial: InitialBoard = {}): SyncState {
  const head = initial.headSeq ?? 0;
  return {
    ...initialFlags(initial),
    status: 'idle',
    closed: null,
    headSeq: head,
    lastSeq: head,
    pending: 0,
    pendingInk: 0,
    offlineSince: null,
    queueFull: false,
    flushing: 0,
    flushFrom: null,
    flushAfterMs: 0,
    flushingInk: 0,
    flushedInk: 0,
  };
}

export interface OpDelivery {
  seq: number;
  op: Op;
  uid: string;
  late: boolean;
  own: boolean;
}

export type OpOutcome = { ok: true; seq: number; canonical: Op | null } | { ok: false; reason: RejectReason };

export interface SyncHandlers {
  onOp?(d: OpDelivery): void;
  onAck?(opId: string, seq: number, canonical: Op | null): void;
  onReject?(opId: string, reason: RejectReason, n: number, op: Op | null): void;
  onEphemeral?(f: StrokeProgress): void;
  onViewProgress?(f: ViewProgress): void;
  onLaser?(f: Laser): void;
  onSpotlight?(f: Spotlight): void;
  onPointer?(f: Pointer): void;
  onTextDraft?(f: TextDraft): void;
  onStrokeCancel?(strokeId: string): void;
  onPermChanged?(perm: Perm, canWrite: boolean, actor?: string): void;
  onRtt?(ms: number): void;
  onReady?(first: boolean): void;
  onClosed?(code: number, reason: string): void;
}

/** What board sync needs of a WebSocket. */
export interface SyncSocket {
  binaryType: string;
  readonly readyState: number;
  send(data: Uint8Array): void;
  close(code?: number, reason?: string): void;
  onopen: ((ev: unknown) => void) | null;
  onmessage: ((ev: { data: unknown }) => void) | null;
  onclose: ((ev: { code: number; reason: string }) => void) | null;
  onerror: ((ev: unknown) => void) | null;
}

export type SocketFactory = (url: string, protocols: string[]) => SyncSocket;

export interface SyncTimers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(h: unknown): void;
  setInterval(fn: () => void, ms: number): unknown;
  clearInterval(h: unknown): void;
  /** Monotonic milliseconds: the watchdog, the rate limit and the probe never see wall-clock jumps. */
  monotonic(): number;
}

export const defaultTimers: SyncTimers = {
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
  setInterval: (fn, ms) => setInterval(fn, ms),
  clearInterval: (h) => clearInterval(h as ReturnType<typeof setInterval>),
  monotonic: () => performance.now(),
};

export interface SyncOptions {
  boardId: string;
  url: string;
  protocols: () => string[] | Promise<string[]>;
  fetchOps(since: number, limit: number, pageId?: string): Promise<Uint8Array>;
  fetchSnapshot(pageId: string): Promise<Uint8Array>;
  initial?: InitialBoard;
  stageBaseSeq?: () => number;
  socket?: SocketFactory;
  queue?: QueueStore;
  now?: () => number;
  random?: () => number;
  timers?: SyncTimers;
  flushOnly?: boolean;
}

/** Why a `whenSettled` promise was rejected. */
export class SettleAbandoned extends Error {
  constructor(
    readonly opId: string,
    readonly why: 'stopped' | 'withdrawn' | 'unknown',
  ) {
    super(`op ${opId} will not be settled: ${why}`);
    this.name = 'SettleAbandoned';
  }
}

export function newOpId(): string {
  return crypto.randomUUID();
}

function strokeKey(op: Op): string | null {
  if (op.kind.case !== 'addObject') return null;
  const o = op.kind.value.object;
  return o?.groupId || o?.id || op.opId;
}

/** Strokes among ops: distinct group ids (else object ids, else op ids) of AddObject ops. */
export function inkOf(ops: Iterable<Op>): number {
  const keys = new Set<string>();
  for (const op of ops) {
    const k = strokeKey(op);
    if (k !== null) keys.add(k);
  }
  return keys.size;
}

/** Own op ids, the most recent KNOWN_IDS of them. */
class KnownIds {
  private ids = new Map<string, true>();
  constructor(private readonly max: number) {}
  add(id: string): void {
    this.ids.delete(id);
    this.ids.set(id, true);
    if (this.ids.size > this.max) this.ids.delete(this.ids.keys().next().value!);
  }
  has(id: string): boolean {
    return this.ids.has(id);
  }
}

/**
 * Ops by id in insertion order, with their stroke count kept as they come
 * and go, so settling an op never rescans the others.
 */
class OpSet {
  private readonly ops = new Map<string, Op>();
  private readonly strokes = new Map<string, number>();

  get size(): number {
    return this.ops.size;
  }
  /** Strokes among the ops (see inkOf). */
  get ink(): number {
    return this.strokes.size;
  }
  has(id: string): boolean {
    return this.ops.has(id);
  }
  get(id: string): Op | undefined {
    return this.ops.get(id);
  }
  values(): IterableIterator<Op> {
    return this.ops.values();
  }
  set(op: Op): void {
    if (this.ops.has(op.opId)) this.delete(op.opId);
    this.ops.set(op.opId, op);
    const k = strokeKey(op);
    if (k !== null) this.strokes.set(k, (this.strokes.get(k) ?? 0) + 1);
  }
  delete(id: string): Op | undefined {
    const op = this.ops.get(id);
    if (!op) return undefined;
    this.ops.delete(id);
    const k = strokeKey(op);
    if (k !== null) {
      const n = (this.strokes.get(k) ?? 1) - 1;
      if (n > 0) this.strokes.set(k, n);
      else this.strokes.delete(k);
    }
    return op;
  }
  clear(): void {
    this.ops.clear();
    this.strokes.clear();
  }
}

const OPEN = 1;

type Waiter = { resolve(o: OpOutcome): void; reject(e: Error): void };
type FrameInit = MessageInitShape<typeof ClientFrameSchema>['kind'];

export class BoardSync {
  readonly boardId: string;
  private readonly o: SyncOptions;
  private readonly timers: SyncTimers;
  private readonly now: () => number;
  private readonly random: () => number;
  private readonly queue: QueueStore;
  private handlers: SyncHandlers;
  private state: SyncState;
  private readonly subscribers = new Set<() => void>();
  private readonly extra = new Set<(d: OpDelivery) => void>();

  private pending = new OpSet();
  private readonly known = new KnownIds(KNOWN_IDS);
  private readonly early = new Map<number, OpDelivery>();
  private readonly ephemeral = new Set<string>();
  private outbox: Op[] = [];
  private tokens = OP_RATE;
  private tokensAt: number;
  private attempt = 0;
  private clientSeq = 0;
  private readonly seen = new Map<string, SeenPage>();
  private readonly waiters = new Map<string, Waiter[]>();

  private stopped = true;
  private released = false;
  private closeCode: number | null = null;
  private socket: SyncSocket | null = null;
  private connecting = false;
  private greeted = false;
  private everReady = false;
  private lastRecv = 0;
  /** Monotonic time the current socket opened and sent its Hello. */
  private openedAt = 0;
  private settleClock: number | null = null;
  private probeAt: number | null = null;
  private filling = false;

  private queueLoaded = false;
  private restoreSince: number | null = null;
  private restored = false;
  /** Ops of the current flush still unsettled. */
  private readonly flush = new OpSet();
  private readonly flushKeys = new Set<string>();
  private flapMark: number | null = null;
  private onlineAt: number | null = null;
  private lostAtEndFlag = false;
  private familyChangedAt = -Infinity;
  private lastHealthAt = -Infinity;
  private healthNext: { boardId: string; ok: boolean; reason: string } | null = null;

  private retryTimer: unknown = null;
  private pingTimer: unknown = null;
  private watchTimer: unknown = null;
  private gapTimer: unknown = null;
  private fillRetryTimer: unknown = null;
  private lateAdoptTimer: unknown = null;
  private healthTimer: unknown = null;
  private drainTimer: unknown = null;

  constructor(options: SyncOptions, handlers: SyncHandlers = {}) {
    this.o = options;
    this.boardId = options.boardId;
    this.timers = options.timers ?? defaultTimers;
    this.now = options.now ?? Date.now;
    this.random = options.random ?? Math.random;
    this.queue = options.queue ?? new MemoryQueue();
    this.handlers = { ...handlers };
    this.tokensAt = this.timers.monotonic();
    this.state = initialSyncState(options.initial);
  }

  // ---- external store ----

  getState = (): SyncState => this.state;

  subscribe = (cb: () => void): (() => void) => {
    this.subscribers.add(cb);
    return () => this.subscribers.delete(cb);
  };

  private publish(patch: Partial<SyncState>): void {
    this.state = { ...this.state, ...patch };
    for (const cb of [...this.subscribers]) cb();
  }

  attach(handlers: SyncHandlers): void {
    this.handlers = { ...this.handlers, ...handlers };
  }

  listen(cb: (d: OpDelivery) => void): () => void {
    this.extra.add(cb);
    return () => this.extra.delete(cb);
  }

  get seenPages(): ReadonlyMap<string, SeenPage> {
    return this.seen;
  }

  noteMathFamily(): void {
    this.familyChangedAt = this.timers.monotonic();
  }

  // ---- life ----

  start(): void {
    if (!this.stopped) return;
    this.stopped = false;
    this.closeCode = null;
    if (this.released) {
      this.released = false;
      this.queue.renew?.().catch(() => {});
    }
    this.publish({ status: 'connecting', closed: null });
    void this.connect();
  }

  stop(): void {
    this.stopped = true;
    this.clearTimers();
    const s = this.socket;
    this.socket = null;
    this.greeted = false;
    this.outbox = [];
    this.settleClock = null;
    this.probeAt = null;
    if (s) {
      try {
        s.close(1000, 'bye');
      } catch {
        /* already closing */
      }
    }
    if (!this.released) {
      this.released = true;
      this.queue.release?.().catch(() => {});
    }
    this.abandonAll('stopped');
    if (this.state.status !== 'closed') this.publish({ status: 'closed' });
  }

  retryNow(): void {
    if (this.state.status === 'online') return;
    if (this.stopped) {
      if (this.closeCode === CLOSE_REVOKED) return;
      this.attempt = 0;
      this.start();
      return;
    }
    this.attempt = 0;
    this.clear('retryTimer');
    if (!this.socket) void this.connect();
  }

  private clear(name: 'retryTimer' | 'gapTimer' | 'fillRetryTimer' | 'lateAdoptTimer' | 'healthTimer' | 'drainTimer'): void {
    const h = this[name];
    if (h !== null) this.timers.clearTimeout(h);
    this[name] = null;
  }

  private clearIntervals(): void {
    if (this.pingTimer !== null) this.timers.clearInterval(this.pingTimer);
    if (this.watchTimer !== null) this.timers.clearInterval(this.watchTimer);
    this.pingTimer = null;
    this.watchTimer = null;
  }

  private clearTimers(): void {
    for (const t of ['retryTimer', 'gapTimer', 'fillRetryTimer', 'lateAdoptTimer', 'healthTimer', 'drainTimer'] as const) this.clear(t);
    this.clearIntervals();
    this.healthNext = null;
  }

  // ---- connecting ----

  private async loadQueue(): Promise<void> {
    let loaded: Op[] = [];
    try {
      loaded = await this.queue.load();
    } catch {
      loaded = [];
    }
    const loadedIds = new Set(loaded.map((op) => op.opId));
    let top = 0;
    for (const op of loaded) top = Math.max(top, fromU64(op.clientSeq));
    // Ops sent while loading go after the loaded ones, so no stored row is
    // overwritten by a new op carrying an old number.
    const during = [...this.pending.values()].filter((op) => !loadedIds.has(op.opId)).sort(byClientSeq);
    const next = new OpSet();
    for (const op of loaded) if (!this.known.has(op.opId)) next.set(op);
    for (const op of during) {
      op.clientSeq = u64(++top);
      next.set(op);
    }
    this.pending = next;
    this.clientSeq = Math.max(this.clientSeq, top);
    this.queueLoaded = true;
    for (const op of during) this.persist(op);
    if (loaded.length > 0) {
      try {
        this.restoreSince = (await this.queue.since?.()) ?? null;
      } catch {
        this.restoreSince = null;
      }
      this.restored = true;
      this.flush.clear();
      for (const op of loaded) if (next.has(op.opId)) this.flush.set(op);
      this.publish({ flushFrom: this.now(), flushAfterMs: Infinity });
    }
    this.publishCounts();
  }

  private async connect(): Promise<void> {
    if (this.stopped || this.socket || this.connecting) return;
    this.connecting = true;
    try {
      if (!this.queueLoaded) await this.loadQueue();
      if (this.stopped || this.socket) return;
      let protocols: string[];
      try {
        protocols = await this.o.protocols();
      } catch {
        this.scheduleRetry();
        return;
      }
      if (this.stopped || this.socket) return;
      let s: SyncSocket;
      try {
        s = (this.o.socket ?? ((url, p) => new WebSocket(url, p) as unknown as SyncSocket))(this.o.url, protocols);
      } catch {
        this.scheduleRetry();
        return;
      }
      s.binaryType = 'arraybuffer';
      this.socket = s;
      s.onopen = () => this.onOpen(s);
      s.onmessage = (ev) => this.onMessage(s, ev.data);
      s.onclose = (ev) => this.onClose(s, ev.code, ev.reason);
      s.onerror = () => {};
    } finally {
      this.connecting = false;
    }
  }

  private scheduleRetry(): void {
    if (this.stopped) return;
    this.clear('retryTimer');
    const base = Math.min(BACKOFF_MAX_MS, BACKOFF_MIN_MS * 2 ** this.attempt);
    const delay = Math.round(base * (0.7 + 0.6 * this.random()));
    this.attempt += 1;
    this.retryTimer = this.timers.setTimeout(() => {
      this.retryTimer = null;
      void this.connect();
    }, delay);
  }

  private frame(s: SyncSocket, kind: FrameInit): boolean {
    if (s.readyState !== OPEN) return false;
    try {
      s.send(toBinary(ClientFrameSchema, create(ClientFrameSchema, { kind })));
      return true;
    } catch {
      return false;
    }
  }

  private onOpen(s: SyncSocket): void {
    if (s !== this.socket) return;
    this.lastRecv = this.timers.monotonic();
    this.openedAt = this.lastRecv;
    this.clearIntervals();
    this.watchTimer = this.timers.setInterval(() => this.watch(), WATCH_MS);
    const start =
      this.state.offlineSince !== null && this.restoreSince !== null
        ? Math.min(this.state.offlineSince, this.restoreSince)
        : (this.state.offlineSince ?? this.restoreSince);
    const now = this.now();
    const offlineMs = start === null ? 0 : Math.min(OFFLINE_MS_MAX, Math.max(0, Math.round(now - start)));
    this.frame(s, {
      case: 'hello',
      value: {
        protoVersion: PROTO_VERSION,
        boardId: this.boardId,
        lastSeq: u64(this.state.lastSeq),
        reopen: this.everReady,
        pendingOps: Math.min(this.pending.size, OFFLINE_MS_MAX),
        offlineMs,
        clientMs: u64(Math.round(now)),
        flushOnly: this.o.flushOnly ?? false,
      },
    });
  }

  private onMessage(s: SyncSocket, data: unknown): void {
    if (s !== this.socket) return;
    this.lastRecv = this.timers.monotonic();
    let bytes: Uint8Array;
    if (data instanceof ArrayBuffer) bytes = new Uint8Array(data);
    else if (data instanceof Uint8Array) bytes = data;
    else return;
    let f: ServerFrame;
    try {
      f = fromBinary(ServerFrameSchema, bytes);
    } catch {
      return;
    }
    const k = f.kind;
    switch (k.case) {
      case 'helloOk':
        void this.onHelloOk(s, k.value);
        return;
      case 'ack':
        this.settle(k.value.opId, { ok: true, seq: fromU64(k.value.seq), canonical: k.value.canonical ?? null });
        return;
      case 'reject':
        this.settle(k.value.opId, { ok: false, reason: k.value.reason }, k.value.n);
        return;
      case 'opBroadcast':
        if (!k.value.op) return;
        this.deliver({
          seq: fromU64(k.value.seq),
          op: k.value.op,
          uid: k.value.uid,
          late: k.value.late,
          own: this.isOwn(k.value.op.opId),
        });
        return;
      case 'heartbeat':
        this.onHeartbeat(k.value);
        return;
      case 'permChanged':
        this.onPermChanged(k.value);
        return;
      case 'pong':
        if (this.probeAt !== null) {
          const ms = this.timers.monotonic() - this.probeAt;
          this.probeAt = null;
          this.handlers.onRtt?.(ms);
        }
        return;
      case 'strokeProgress':
        this.handlers.onEphemeral?.(k.value);
        return;
      case 'strokeCancel':
        this.handlers.onStrokeCancel?.(k.value.strokeId);
        return;
      case 'viewProgress':
        this.handlers.onViewProgress?.(k.value);
        return;
      case 'laser':
        this.handlers.onLaser?.(k.value);
        return;
      case 'spotlight':
        this.handlers.onSpotlight?.(k.value);
        return;
      case 'pointer':
        this.handlers.onPointer?.(k.value);
        return;
      case 'textDraft':
        this.handlers.onTextDraft?.(k.value);
        return;
      case 'playbackHealth': {
        const v = k.value;
        if (!v.uid) return;
        const info = { boardId: v.boardId, ok: v.ok, reason: v.reason };
        if (samePlaybackHealth(this.state.playbackHealth[v.uid], info)) return;
        this.publish({ playbackHealth: { ...this.state.playbackHealth, [v.uid]: info } });
        return;
      }
      default:
        return; // Close frames and unknown cases: the socket's own close event decides
    }
  }

  private still(s: SyncSocket): boolean {
    return s === this.socket && this.greeted && !this.stopped;
  }

  private async onHelloOk(s: SyncSocket, h: HelloOk): Promise<void> {
    if (s !== this.socket || this.stopped) return;
    this.greeted = true;
    this.attempt = 0;
    if (this.o.flushOnly) {
      this.publish({ status: 'online', offlineSince: null });
      await this.flushOnlyDrain(s);
      return;
    }
    const before = this.state;
    const flags = flagsFromHelloOk(before, h, this.now());
    if (this.everReady && (flags.canWrite !== before.canWrite || flags.perm?.stage !== before.perm.stage)) {
      this.handlers.onPermChanged?.(flags.perm ?? before.perm, flags.canWrite ?? before.canWrite);
    }
    const head = fromU64(h.headSeq);
    this.publish({ ...flags, headSeq: Math.max(head, this.state.lastSeq) });
    if (this.pingTimer !== null) this.timers.clearInterval(this.pingTimer);
    this.pingTimer = this.timers.setInterval(() => {
      if (this.socket === s && this.greeted) this.frame(s, { case: 'ping', value: {} });
    }, PING_MS);
    if (this.state.headSeq > this.state.lastSeq) await this.fill();
    if (!this.still(s)) return;
    await this.adopt();
    if (!this.still(s)) return;

    const ops = [...this.pending.values()].sort(byClientSeq);
    this.flushKeys.clear();
    this.flapMark = this.state.offlineSince;
    const now = this.now();
    this.onlineAt = now;
    const outage = this.state.offlineSince === null ? 0 : now - this.state.offlineSince;
    this.flush.clear();
    for (const op of ops) this.flush.set(op);
    this.publish({
      status: 'online',
      offlineSince: null,
      flushFrom: ops.length > 0 ? now : null,
      flushAfterMs: this.restored ? Infinity : outage,
    });
    this.restored = false;
    this.restoreSince = null;
    this.publishCounts();
    for (const op of ops) this.sendOp(op);
    const first = !this.everReady;
    this.everReady = true;
    if (first) {
      this.lateAdoptTimer = this.timers.setTimeout(() => {
        this.lateAdoptTimer = null;
        void this.lateAdopt();
      }, LATE_ADOPT_MS);
    }
    this.handlers.onReady?.(first);
  }

  private async lateAdopt(): Promise<void> {
    const ops = await this.adopt();
    const s = this.socket;
    if (ops.length === 0 || !s || !this.still(s) || this.state.status !== 'online') return;
    if (this.flush.size === 0) this.publish({ flushFrom: this.now() });
    for (const op of ops) this.flush.set(op);
    this.publish({ flushAfterMs: Infinity });
    this.publishCounts();
    for (const op of ops) this.sendOp(op);
  }

  private async adopt(): Promise<Op[]> {
    if (!this.queueLoaded || !this.queue.adopt) return [];
    let ops: Op[];
    try {
      ops = await this.queue.adopt(this.clientSeq);
    } catch {
      return [];
    }
    const fresh = ops.filter((op) => !this.pending.has(op.opId) && !this.known.has(op.opId)).sort(byClientSeq);
    for (const op of fresh) {
      this.pending.set(op);
      this.clientSeq = Math.max(this.clientSeq, fromU64(op.clientSeq));
    }
    if (fresh.length > 0) this.publishCounts();
    return fresh;
  }

  private async flushOnlyDrain(s: SyncSocket): Promise<void> {
    await this.adopt();
    if (!this.still(s)) return;
    const ops = [...this.pending.values()].sort(byClientSeq);
    this.flush.clear();
    for (const op of ops) this.flush.set(op);
    this.publish({ flushFrom: ops.length ? this.now() : null, flushAfterMs: Infinity });
    this.publishCounts();
    if (ops.length === 0) {
      this.stop();
      return;
    }
    for (const op of ops) this.sendOp(op);
  }

  // ---- watchdog and closing ----

  private watch(): void {
    const s = this.socket;
    if (!s || this.stopped) return;
    const mono = this.timers.monotonic();
    const quiet = mono - this.lastRecv;
    if (quiet > PROBE_MS && quiet <= DEAD_MS && s.readyState === OPEN) this.frame(s, { case: 'ping', value: {} });
    const unsettled = this.pending.size > 0 && this.settleClock !== null && mono - this.settleClock > ACK_DEAD_MS;
    const ungreeted = !this.greeted && mono - this.openedAt > HELLO_DEAD_MS;
    if (quiet <= DEAD_MS && !unsettled && !ungreeted) return;
    this.dropSocket();
    try {
      s.close(4000, 'dead');
    } catch {
      /* ignored */
    }
    this.markOffline(this.now() - Math.max(0, quiet - PROBE_MS));
    this.scheduleRetry();
  }

  private dropSocket(): void {
    this.socket = null;
    this.greeted = false;
    this.outbox = [];
    this.clear('drainTimer');
    this.settleClock = null;
    this.probeAt = null;
    this.clearIntervals();
  }

  private onClose(s: SyncSocket, code: number, reason: string): void {
    if (s !== this.socket) return;
    this.dropSocket();
    if (FATAL_CLOSE.has(code)) {
      this.stopped = true;
      this.closeCode = code;
      this.clearTimers();
      // The queue keeps its ops: a retry, a shown tab again, a later normal
      // connection or the start-up drain may still deliver them; only the
      // lesson's end and pruning drop them.
      if (!this.released) {
        this.released = true;
        this.queue.release?.().catch(() => {});
      }
      this.abandonAll('stopped');
      this.publish({ status: 'closed', closed: { code, reason } });
      this.handlers.onClosed?.(code, reason);
      return;
    }
    this.markOffline(this.now());
    this.scheduleRetry();
  }

  private markOffline(at: number): void {
    let since = this.state.offlineSince;
    if (since === null && this.onlineAt !== null && this.now() - this.onlineAt < FLAP_MS && this.flapMark !== null) {
      since = this.flapMark;
    }
    since ??= at;
    this.flapMark = null;
    this.publish({ offlineSince: since, status: this.stopped ? 'closed' : 'offline' });
  }

  // ---- sending ----

  private isOwn(opId: string): boolean {
    return this.known.has(opId) || this.pending.has(opId);
  }

  send(op: Op, baseSeq?: number): string {
    const last = this.state.lastSeq;
    const base = baseSeq === undefined ? last : Math.min(baseSeq, last);
    if (!op.opId) op.opId = newOpId();
    op.clientSeq = u64(++this.clientSeq);
    op.baseSeq = u64(base);
    if (op.sentMs === 0n) op.sentMs = u64(Math.round(this.now()));
    if (op.stageBaseSeq === 0n) op.stageBaseSeq = u64(this.o.stageBaseSeq?.() ?? 0);
    op.replayed = false;
    this.pending.set(op);
    this.publishCounts();
    if (this.queueLoaded) this.persist(op);
    if (this.state.status === 'online' && this.greeted) this.sendOp(op);
    return op.opId;
  }

  private persist(op: Op): void {
    this.queue
      .put(op)
      .then(() => this.queue.bytes())
      .then((b) => {
        const full = queueFull(b);
        if (full !== this.state.queueFull) this.publish({ queueFull: full });
      })
      .catch(() => {
        /* memory only: drawing never stops for the queue */
      });
  }

  sendEphemeral(op: Op): string | null {
    if (this.state.status !== 'online' || !this.greeted) return null;
    if (!op.opId) op.opId = newOpId();
    op.clientSeq = u64(++this.clientSeq);
    op.baseSeq = u64(this.state.lastSeq);
    if (op.sentMs === 0n) op.sentMs = u64(Math.round(this.now()));
    this.ephemeral.add(op.opId);
    this.known.add(op.opId);
    this.sendOp(op);
    return op.opId;
  }

  private takeToken(): boolean {
    const t = this.timers.monotonic();
    this.tokens = Math.min(OP_RATE, this.tokens + ((t - this.tokensAt) * OP_RATE) / 1000);
    this.tokensAt = t;
    if (this.tokens < 1) return false;
    this.tokens -= 1;
    return true;
  }

  private sendOp(op: Op): void {
    if (this.outbox.length === 0 && this.takeToken()) {
      this.frameOp(op);
      return;
    }
    this.outbox.push(op);
    this.armDrain();
  }

  private armDrain(): void {
    if (this.drainTimer !== null) return;
    const ms = Math.max(1, Math.ceil(((1 - this.tokens) * 1000) / OP_RATE));
    this.drainTimer = this.timers.setTimeout(() => {
      this.drainTimer = null;
      this.drain();
    }, ms);
  }

  private drain(): void {
    const s = this.socket;
    if (!s || s.readyState !== OPEN) {
      this.outbox = [];
      return;
    }
    while (this.outbox.length > 0 && this.takeToken()) {
      const op = this.outbox.shift()!;
      // Settled or withdrawn meanwhile: skipped, its token spent all the same.
      if (!this.pending.has(op.opId) && !this.ephemeral.has(op.opId)) continue;
      this.frameOp(op);
    }
    if (this.outbox.length > 0) this.armDrain();
  }

  private frameOp(op: Op): void {
    const s = this.socket;
    if (!s) return;
    if (this.settleClock === null) this.settleClock = this.timers.monotonic();
    this.frame(s, { case: 'op', value: op });
  }

  private publishCounts(): void {
    this.publish({
      pending: this.pending.size,
      pendingInk: this.pending.ink,
      flushing: this.flush.size,
      flushingInk: this.flush.ink,
      flushedInk: this.flushKeys.size,
      ...(this.flush.size === 0 && this.state.flushFrom !== null ? { flushFrom: null } : {}),
    });
  }

  // ---- settling ----

  private settle(opId: string, outcome: OpOutcome, n = 1): void {
    const op = this.pending.get(opId) ?? null;
    if (outcome.ok && op && this.flush.has(opId)) {
      const key = strokeKey(op);
      if (key !== null) this.flushKeys.add(key);
    }
    if (!outcome.ok && outcome.reason === RejectReason.BOARD_CLOSED && op && strokeKey(op) !== null) {
      this.lostAtEndFlag = true;
    }
    this.ephemeral.delete(opId);
    if (op) {
      this.pending.delete(opId);
      this.queue
        .remove(opId)
        .then(async () => {
          if (!this.state.queueFull) return;
          const b = await this.queue.bytes();
          if (!queueFull(b)) this.publish({ queueFull: false });
        })
        .catch(() => {});
    }
    this.known.add(opId);
    this.settleClock = this.pending.size > 0 ? this.timers.monotonic() : null;
    this.flush.delete(opId);
    this.publishCounts();
    if (outcome.ok) this.handlers.onAck?.(opId, outcome.seq, outcome.canonical);
    else this.handlers.onReject?.(opId, outcome.reason, n, op);
    const ws = this.waiters.get(opId);
    this.waiters.delete(opId);
    for (const w of ws ?? []) w.resolve(outcome);
    if (this.o.flushOnly && this.greeted && !this.stopped && this.pending.size === 0) this.stop();
  }

  whenSettled(opId: string): Promise<OpOutcome> {
    if (!this.pending.has(opId) && !this.ephemeral.has(opId)) {
      return Promise.reject(new SettleAbandoned(opId, 'unknown'));
    }
    return new Promise((resolve, reject) => {
      const list = this.waiters.get(opId) ?? [];
      list.push({ resolve, reject });
      this.waiters.set(opId, list);
    });
  }

  private abandon(opId: string, why: 'stopped' | 'withdrawn'): void {
    const ws = this.waiters.get(opId);
    this.waiters.delete(opId);
    for (const w of ws ?? []) w.reject(new SettleAbandoned(opId, why));
  }

  private abandonAll(why: 'stopped'): void {
    for (const id of [...this.waiters.keys()]) this.abandon(id, why);
  }

  withdraw(opId: string): boolean {
    if (!this.pending.has(opId)) return false;
    this.pending.delete(opId);
    this.outbox = this.outbox.filter((op) => op.opId !== opId);
    this.queue.remove(opId).catch(() => {});
    this.flush.delete(opId);
    if (this.pending.size === 0) this.settleClock = null;
    this.publishCounts();
    this.abandon(opId, 'withdrawn');
    return true;
  }

  dropQueue(): void {
    this.queue.clear().catch(() => {});
  }

  lostAtEnd(): boolean {
    return this.lostAtEndFlag || this.pending.ink > 0;
  }

  pendingOf(pageId: string): Op[] {
    return [...this.pending.values()].filter((op) => op.pageId === pageId);
  }

  // ---- incoming ops ----

  private deliver(d: OpDelivery): void {
    if (d.seq <= this.state.lastSeq) return;
    if (d.seq > this.state.lastSeq + 1) {
      this.early.set(d.seq, d);
      if (d.seq > this.state.headSeq) this.publish({ headSeq: d.seq });
      this.clear('gapTimer');
      this.gapTimer = this.timers.setTimeout(() => {
        this.gapTimer = null;
        void this.fill();
      }, GAP_WAIT_MS);
      return;
    }
    this.apply(d);
    this.applyHeld();
  }

  private applyHeld(): void {
    for (;;) {
      const next = this.early.get(this.state.lastSeq + 1);
      if (!next) break;
      this.early.delete(next.seq);
      this.apply(next);
    }
    for (const seq of this.early.keys()) if (seq <= this.state.lastSeq) this.early.delete(seq);
    if (this.early.size === 0) this.clear('gapTimer');
  }

  private apply(d: OpDelivery): void {
    const { patch, familyChanged } = flagsFromOp(this.state, d.op, d.seq, d.uid, this.now());
    if (familyChanged) this.familyChangedAt = this.timers.monotonic();
    notePage(this.seen, d.op);
    this.publish({ ...patch, lastSeq: d.seq, headSeq: Math.max(this.state.headSeq, d.seq) });
    this.handlers.onOp?.(d);
    for (const cb of [...this.extra]) cb(d);
  }

  private onHeartbeat(h: Heartbeat): void {
    const head = fromU64(h.headSeq);
    if (head > this.state.headSeq) this.publish({ headSeq: head });
    const fam = familyFromHeartbeat(this.state, h.mathFamily, this.timers.monotonic(), this.familyChangedAt);
    if (fam) this.publish(fam);
    if (head > this.state.lastSeq) void this.fill();
  }

  private onPermChanged(p: PermChanged): void {
    // A frame older than the permission held is stale, its can_write too; an
    // equal version still counts (a close or a group's end keeps the version).
    if (p.perm && fromU64(p.perm.version) < this.state.perm.version) return;
    const perm = permOf(p.perm, this.state.perm);
    this.handlers.onPermChanged?.(perm, p.canWrite, p.perm?.actorUid ?? '');
    this.publish({ perm, canWrite: p.canWrite, ...(this.state.groupId ? { groupEnded: p.groupEnded } : {}) });
  }

  // ---- catch-up ----

  async loadOps(since: number, limit: number, pageId?: string): Promise<GetOpsResponse> {
    return fromBinary(GetOpsResponseSchema, await this.o.fetchOps(since, limit, pageId));
  }

  async loadSnapshot(pageId: string): Promise<PageSnapshot> {
    return fromBinary(PageSnapshotSchema, await this.o.fetchSnapshot(pageId));
  }

  async fill(): Promise<void> {
    if (this.filling) return;
    this.filling = true;
    try {
      while (!this.stopped) {
        const since = this.state.lastSeq;
        const r = await this.loadOps(since, OPS_PAGE);
        const head = fromU64(r.headSeq);
        if (head > this.state.headSeq) this.publish({ headSeq: head });
        // The server's pages have no gaps: every op above the last applied
        // one is applied as it comes.
        for (const b of r.ops) {
          const seq = fromU64(b.seq);
          if (!b.op || seq <= this.state.lastSeq) continue;
          this.early.delete(seq);
          this.apply({ seq, op: b.op, uid: b.uid, late: b.late, own: this.isOwn(b.op.opId) });
        }
        if (!r.more) break;
        // "More" without progress (an empty page included) would ask for the
        // same page again at once: retried later, like a failed request.
        if (this.state.lastSeq === since) throw new Error('catch-up page did not advance');
      }
      this.applyHeld();
    } catch {
      this.applyHeld();
      this.retryFillLater();
    } finally {
      this.filling = false;
    }
  }

  /** Held deliveries retry soon; otherwise the next heartbeat retries. */
  private retryFillLater(): void {
    if (this.early.size === 0 || this.stopped) return;
    this.clear('fillRetryTimer');
    this.fillRetryTimer = this.timers.setTimeout(() => {
      this.fillRetryTimer = null;
      void this.fill();
    }, FILL_RETRY_MS);
  }

  // ---- live frames ----

  private live(kind: FrameInit): boolean {
    const s = this.socket;
    if (!s || this.state.status !== 'online' || !this.greeted) return false;
    return this.frame(s, kind);
  }

  sendProgress(f: MessageInitShape<typeof StrokeProgressSchema>): boolean {
    return this.live({ case: 'strokeProgress', value: f });
  }

  sendView(f: MessageInitShape<typeof ViewProgressSchema>): boolean {
    return this.live({ case: 'viewProgress', value: f });
  }

  sendLaser(f: MessageInitShape<typeof LaserSchema>): boolean {
    return this.live({ case: 'laser', value: f });
  }

  sendSpotlight(f: MessageInitShape<typeof SpotlightSchema>): boolean {
    return this.live({ case: 'spotlight', value: f });
  }

  sendPointer(f: MessageInitShape<typeof PointerSchema>): boolean {
    return this.live({ case: 'pointer', value: f });
  }

  sendTextDraft(f: MessageInitShape<typeof TextDraftSchema>): boolean {
    return this.live({ case: 'textDraft', value: f });
  }

  sendPlaybackHealth(boardId: string, ok: boolean, reason: string): boolean {
    if (!this.socket || this.state.status !== 'online' || !this.greeted) return false;
    const mono = this.timers.monotonic();
    const wait = this.lastHealthAt + HEALTH_EVERY_MS - mono;
    if (wait > 0) {
      this.healthNext = { boardId, ok, reason };
      if (this.healthTimer === null) {
        this.healthTimer = this.timers.setTimeout(() => {
          this.healthTimer = null;
          const next = this.healthNext;
          this.healthNext = null;
          if (next) this.sendHealthNow(next.boardId, next.ok, next.reason);
        }, wait);
      }
      return true;
    }
    return this.sendHealthNow(boardId, ok, reason);
  }

  private sendHealthNow(boardId: string, ok: boolean, reason: string): boolean {
    this.lastHealthAt = this.timers.monotonic();
    return this.live({ case: 'playbackHealth', value: { boardId, ok, reason: ok ? '' : reason } });
  }

  probeRtt(): boolean {
    const s = this.socket;
    if (!s || this.state.status !== 'online' || !this.greeted || this.probeAt !== null) return false;
    this.probeAt = this.timers.monotonic();
    return this.frame(s, { case: 'ping', value: {} });
  }
}
