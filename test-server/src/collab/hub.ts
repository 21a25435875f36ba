// The board-sync side: one WebSocket per open board carrying protobuf
// frames. Hello first, then ops with Ack/Reject, broadcasts in seq order,
// relayed live frames, a Heartbeat every second and the close codes board
// clients act on.

import { create, fromBinary, fromJson, toBinary, toJson, type JsonValue, type MessageInitShape } from '@bufbuild/protobuf';
import { timestampFromMs } from '@bufbuild/protobuf/wkt';
import type { WebSocket } from 'ws';
import {
  OpSchema,
  RejectReason,
  SubjectFamily,
  type Op,
} from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';
import {
  ClientFrameSchema,
  PermissionSchema,
  ServerFrameSchema,
  type ClientFrame,
  type Hello,
  type ServerFrame,
} from '@moravine/classroom-kit/generated/moravine/collab/v1/sync_pb';
import type { Clock } from '../clock';
import type { Faults } from '../faults';
import type { Account, World } from '../world';
import {
  boardAccess,
  canWrite,
  ownWorkAfterEnd,
  CLOSE_FORBIDDEN,
  CLOSE_INTERNAL,
  CLOSE_NO_BOARD,
  CLOSE_NOT_GROUP_MEMBER,
  CLOSE_OVERFLOW,
  CLOSE_RATE,
  CLOSE_REVOKED,
  CLOSE_LESSON_ENDED,
  CLOSE_SHOWCASE_ENDED,
  CLOSE_TAB_HIDDEN,
  CLOSE_PROTOCOL,
  isStaff,
} from './access';
import { headSeq, type BoardState, type CommittedOp, type OpOutcome } from './board-state';
import { TokenBucket } from './bucket';
import { mayRelay } from './live-senders';
import { foldOp, showcasePerm, type BoardEffect } from './fold';
import { Outbox, SendBatcher, type Corkable, type RawSink } from './send-batch';
import { binaryFrame } from './ws-frame';
import { opBroadcastFrame } from './broadcast-bytes';
import { noteUnsent, settledFrom } from './unsent';
import { takeMathRefusal } from './math-refusals';

export const COLLAB_PROTOCOL = 'moravine.collab.v1';
export const PROTO_VERSION = 1;
const BEARER = 'bearer.';

export interface HubSettings {
  heartbeatMs: number;
  /** A connection that sends nothing for this long is closed 1008. */
  idleMs: number;
  /** No Hello within this time: closed 1008. */
  helloMs: number;
  /** Ops a second per connection before 1008 (bucket of this size, refilled at this rate). */
  opRate: number;
  /** Live frames (strokes and view changes) a second per connection; more are dropped. */
  liveRate: number;
  liveMaxBytes: number;
  healthEveryMs: number;
  /** Bytes waiting in a socket's send buffer before it is closed 1013. */
  sendQueueMax: number;
  /** A connection's frames of one event-loop turn leave in one write (off: a write per frame). */
  batchSends: boolean;
  /** Frames kept per connection for inspection. */
  keepFrames: number;
  /** Rejects of one reason within this window are counted together in `n`. */
  rejectWindowMs: number;
}

export const DEFAULT_HUB_SETTINGS: HubSettings = {
  heartbeatMs: 1000,
  idleMs: 60_000,
  helloMs: 10_000,
  opRate: 50,
  liveRate: 60,
  liveMaxBytes: 2048,
  healthEveryMs: 2000,
  sendQueueMax: 8 * 1024 * 1024,
  batchSends: true,
  keepFrames: 5000,
  rejectWindowMs: 1500,
};

export interface ReceivedFrame {
  at: number;
  /** The message as it came; read as JSON only when inspected (receivedJson). */
  bytes: Uint8Array;
  /** It decoded as a ClientFrame. */
  decodes: boolean;
}

/** A received frame in protobuf JSON form; undecodable messages as {"undecodable": bytes}. */
export function receivedJson(r: ReceivedFrame): { at: number; frame: unknown } {
  const frame = r.decodes
    ? toJson(ClientFrameSchema, fromBinary(ClientFrameSchema, r.bytes))
    : { undecodable: Buffer.from(r.bytes.buffer, r.bytes.byteOffset, r.bytes.byteLength).toString('base64') };
  return { at: r.at, frame };
}

export interface Conn {
  id: number;
  ws: WebSocket;
  /** Frames of this turn, not yet written. */
  out: Outbox;
  token: string | null;
  account: Account | null;
  protocols: string[];
  board: BoardState | null;
  /** Session-watch connections: the watched session. */
  watchSession: string;
  staff: boolean;
  flushOnly: boolean;
  greeted: boolean;
  canWrite: boolean;
  /** Server clock minus the client's clock at Hello. */
  skewMs: number;
  lastRecv: number;
  opBucket: TokenBucket;
  liveBucket: TokenBucket;
  lastHealthAt: number;
  /** Live strokes begun and not ended: cancelled for the others if the sender goes away. */
  openStrokes: Set<string>;
  rejects: Map<RejectReason, { keys: Set<string>; at: number }>;
  held: ServerFrame[];
  heldTimer: ReturnType<typeof setTimeout> | null;
  received: ReceivedFrame[];
  opened: number;
  closed: { code: number; reason: string; by: 'server' | 'client' } | null;
  helloTimer: ReturnType<typeof setTimeout> | null;
}

export interface CommitResult {
  outcome: OpOutcome;
  /** The op was a repeat of one already settled. */
  repeat: boolean;
}

type FrameInit = MessageInitShape<typeof ServerFrameSchema>['kind'];

const mono = () => performance.now();

function strokeKey(op: Op): string {
  if (op.kind.case === 'addObject') {
    const o = op.kind.value.object;
    if (o?.groupId) return o.groupId;
    if (o?.id) return o.id;
  }
  return op.opId;
}

function bearerOf(protocols: string[]): string | null {
  const p = protocols.find((x) => x.startsWith(BEARER));
  return p ? p.slice(BEARER.length) : null;
}

export function parseProtocols(header: string | undefined): string[] {
  return (header ?? '')
    .split(',')
    .map((s) => s.trim())
    .filter((s) => s.length > 0);
}

export class CollabHub {
  /** Every connection since the last reset, oldest first: a list, walked for every op without an iterator. */
  private conns: Conn[] = [];
  /** Connections with live strokes begun and not ended: what a committed or refused stroke looks through. */
  private stroking = new Set<Conn>();
  private nextConnId = 1;
  private heartbeat: ReturnType<typeof setInterval>;
  private batcher: SendBatcher;
  readonly settings: HubSettings;

  constructor(
    private world: () => World,
    private readonly clock: Clock,
    private readonly faults: Faults,
    settings: Partial<HubSettings> = {},
    private readonly log: (line: string) => void = () => {},
  ) {
    this.settings = { ...DEFAULT_HUB_SETTINGS, ...settings };
    this.batcher = new SendBatcher(this.settings.batchSends ? undefined : null, (out, e) => {
      const c = this.conns.find((x) => x.out === out);
      this.log(`collab: sending to connection ${c?.id} failed: ${(e as Error).stack ?? String(e)}`);
      c?.ws.terminate();
    });
    this.heartbeat = setInterval(() => this.tick(), this.settings.heartbeatMs);
    this.heartbeat.unref?.();
  }

  dispose(): void {
    clearInterval(this.heartbeat);
    for (const c of this.conns) this.closeConn(c, 1001, 'going away');
  }

  /** Every connection since the last reset, open or closed, oldest first. */
  connections(): Conn[] {
    return [...this.conns];
  }

  forget(): void {
    this.conns = [];
    this.stroking.clear();
  }

  // ---- connection life ----

  /**
   * `stream`: the socket under `ws`, corked while a turn's frames are
   * written; a writable one takes whole frames straight from the hub when
   * the connection has no extensions.
   */
  attach(ws: WebSocket, protocols: string[], stream: Corkable | RawSink | null = null): Conn {
    const token = bearerOf(protocols);
    const auth = this.world().authenticate(token);
    const c: Conn = {
      id: this.nextConnId++,
      ws,
      out: new Outbox(ws, stream, stream && 'write' in stream && !ws.extensions ? stream : null),
      token,
      account: auth?.account ?? null,
      protocols,
      board: null,
      watchSession: '',
      staff: false,
      flushOnly: false,
      greeted: false,
      canWrite: false,
      skewMs: 0,
      lastRecv: mono(),
      opBucket: new TokenBucket(this.settings.opRate, this.settings.opRate, mono),
      liveBucket: new TokenBucket(this.settings.liveRate, this.settings.liveRate, mono),
      lastHealthAt: -Infinity,
      openStrokes: new Set(),
      rejects: new Map(),
      held: [],
      heldTimer: null,
      received: [],
      opened: this.clock.now(),
      closed: null,
      helloTimer: null,
    };
    this.conns.push(c);
    ws.binaryType = 'nodebuffer';
    ws.on('message', (data, isBinary) => this.guarded(c, 'frame', () => this.onMessage(c, data as Buffer, isBinary)));
    ws.on('close', (code, reason) => this.guarded(c, 'close', () => this.onClose(c, code, reason.toString())));
    ws.on('error', () => {});
    if (!c.account) {
      this.closeConn(c, CLOSE_REVOKED, 'session revoked');
      return c;
    }
    c.helloTimer = setTimeout(() => this.guarded(c, 'hello timer', () => this.closeConn(c, CLOSE_RATE, 'idle')), this.settings.helloMs);
    return c;
  }

  private onClose(c: Conn, code: number, reason: string): void {
    this.batcher.drop(c.out);
    if (c.helloTimer) clearTimeout(c.helloTimer);
    if (c.heldTimer) clearTimeout(c.heldTimer);
    c.closed ??= { code, reason, by: 'client' };
    c.greeted = false;
    // Strokes the sender never finished will not be committed.
    if (c.board) {
      for (const id of c.openStrokes) this.relay(c, { case: 'strokeCancel', value: { strokeId: id } }, () => true);
    }
    c.openStrokes.clear();
    this.stroking.delete(c);
  }

  /** Sends a Close frame and closes the socket with the same code. */
  closeConn(c: Conn, code: number, reason: string): void {
    if (c.closed || c.ws.readyState > 1) return;
    c.closed = { code, reason, by: 'server' };
    c.greeted = false;
    this.send(c, { case: 'close', value: { code, reason } });
    // What this turn gathered goes first, the Close frame last, then the close itself.
    this.batcher.flush(c.out);
    try {
      c.ws.close(code, reason);
    } catch {
      c.ws.terminate();
    }
  }

  /** Keeps a copy of the message: ws's buffer may be a view into a larger read. */
  private record(c: Conn, data: Buffer, decodes: boolean): void {
    if (c.received.length >= this.settings.keepFrames) c.received.shift();
    // Buffer.from copies a small message into Node's shared pool rather than a buffer of its own.
    c.received.push({ at: this.clock.now(), bytes: Buffer.from(data), decodes });
  }

  /**
   * Runs one event of a connection. A fault while handling it closes only
   * that connection; the others and the server go on.
   */
  private guarded(c: Conn, what: string, fn: () => void): void {
    try {
      fn();
    } catch (e) {
      this.log(`collab: ${what} of connection ${c.id} failed: ${(e as Error).stack ?? String(e)}`);
      this.closeConn(c, CLOSE_INTERNAL, 'internal error');
    }
  }

  /**
   * The frame as a ClientFrame, or null when it is not one: a text message,
   * bytes that do not decode, or values outside what their types allow (a
   * Timestamp past the year 9999, which its JSON form refuses).
   */
  private decode(data: Buffer, isBinary: boolean): ClientFrame | null {
    if (!isBinary) return null;
    try {
      const frame = fromBinary(ClientFrameSchema, new Uint8Array(data.buffer, data.byteOffset, data.byteLength));
      toJson(ClientFrameSchema, frame);
      return frame;
    } catch {
      return null;
    }
  }

  private onMessage(c: Conn, data: Buffer, isBinary: boolean): void {
    c.lastRecv = mono();
    if (c.closed) return;
    const decoded = this.decode(data, isBinary);
    this.record(c, data, decoded !== null);
    if (!decoded) {
      this.closeConn(c, CLOSE_PROTOCOL, 'malformed frame');
      return;
    }
    this.onFrame(c, decoded, data.byteLength);
  }

  private onFrame(c: Conn, frame: ClientFrame, bytes: number): void {
    const k = frame.kind;
    if (!c.greeted) {
      if (k.case !== 'hello' || c.board || c.watchSession) {
        this.closeConn(c, CLOSE_PROTOCOL, 'hello first');
        return;
      }
      this.onHello(c, k.value);
      return;
    }
    switch (k.case) {
      case 'hello':
        this.closeConn(c, CLOSE_PROTOCOL, 'hello twice');
        return;
      case 'op':
        if (!c.opBucket.take()) {
          this.closeConn(c, CLOSE_RATE, 'rate limit');
          return;
        }
        this.onOp(c, k.value);
        return;
      case 'ping':
        this.send(c, { case: 'pong', value: {} });
        return;
      case 'strokeProgress': {
        const v = k.value;
        if (!this.liveAllowed(c, bytes, true) || !c.canWrite) return;
        if (v.end) c.openStrokes.delete(v.strokeId);
        else c.openStrokes.add(v.strokeId);
        if (c.openStrokes.size > 0) this.stroking.add(c);
        else this.stroking.delete(c);
        this.relay(c, { case: 'strokeProgress', value: { ...v, uid: c.account!.id } }, () => true);
        return;
      }
      case 'viewProgress':
      case 'laser':
      case 'spotlight':
      case 'pointer': {
        // The view and the laser share the 60-frame budget with live strokes; the pointer has its own cap.
        if (!this.liveAllowed(c, bytes, k.case !== 'pointer' && k.case !== 'spotlight')) return;
        if (!mayRelay(k.case, { uid: c.account!.id, staff: c.staff, canWrite: c.canWrite }, c.board!, (b) => this.groupPresented(b))) return;
        this.relay(c, { case: k.case, value: { ...k.value, uid: c.account!.id } } as FrameInit, () => true);
        return;
      }
      case 'textDraft':
        if (!this.liveAllowed(c, bytes, false) || !c.canWrite) return;
        this.relay(c, { case: 'textDraft', value: { ...k.value, uid: c.account!.id } }, () => true);
        return;
      case 'playbackHealth': {
        if (!this.liveAllowed(c, bytes, false)) return;
        const t = mono();
        if (t - c.lastHealthAt < this.settings.healthEveryMs) return;
        c.lastHealthAt = t;
        this.relay(c, { case: 'playbackHealth', value: { ...k.value, uid: c.account!.id } }, (o) => o.staff);
        return;
      }
      default:
        return; // cases this server does not know are ignored
    }
  }

  /** Live frames: only from normal connections, at most 2 KB, strokes and views within the per-second budget. */
  private groupPresented(board: BoardState): boolean {
    const cls = this.world().boards.get(board.parentBoardId);
    return cls?.stage?.boardId === board.id;
  }

  private liveAllowed(c: Conn, bytes: number, budgeted: boolean): boolean {
    if (c.flushOnly || !c.board) return false;
    if (bytes > this.settings.liveMaxBytes) return false;
    return !budgeted || c.liveBucket.take();
  }

  private relay(from: Conn, kind: FrameInit, to: (c: Conn) => boolean): void {
    const board = from.board;
    if (!board) return;
    // One frame for all the board's other connections, encoded once.
    let bytes: Uint8Array | null = null;
    const encoded = () => (bytes ??= toBinary(ServerFrameSchema, create(ServerFrameSchema, { kind })));
    const conns = this.conns;
    for (let i = 0; i < conns.length; i++) {
      const o = conns[i]!;
      if (o === from || o.board !== board || !o.greeted || o.flushOnly || !to(o)) continue;
      const held = this.faults.any ? this.faults.peek('live-delay', this.target(o)) : undefined;
      if (held && kind?.case === 'strokeProgress') {
        // Playout tests: each frame late by ms plus up to `jitter` more, so they may arrive out of order.
        const wait = (held.ms ?? 0) + Math.random() * (held.jitter ?? 0);
        setTimeout(() => this.sendBytes(o, encoded()), wait);
      } else this.sendBytes(o, encoded());
    }
  }

  // ---- Hello ----

  private onHello(c: Conn, h: Hello): void {
    if (c.helloTimer) clearTimeout(c.helloTimer);
    c.helloTimer = null;
    const world = this.world();
    const account = c.account!;
    if (h.protoVersion !== PROTO_VERSION) {
      this.closeConn(c, CLOSE_PROTOCOL, 'unknown proto_version');
      return;
    }
    const clientMs = Number(h.clientMs);
    c.skewMs = clientMs > 0 ? this.clock.now() - clientMs : 0;
    if (h.watchSessionId) {
      const session = world.sessions.get(h.watchSessionId);
      if (!session || account.role === 'STUDENT' || !world.staffOf(session.id).has(account.id)) {
        this.closeConn(c, CLOSE_FORBIDDEN, 'no right to watch');
        return;
      }
      c.watchSession = session.id;
      c.staff = true;
      c.greeted = true;
      this.send(c, { case: 'helloOk', value: { protoVersion: PROTO_VERSION, isTeacher: true, serverNow: timestampFromMs(this.clock.now()) } });
      return;
    }
    const board = world.boards.get(h.boardId);
    if (!board) {
      this.closeConn(c, CLOSE_NO_BOARD, 'no such board');
      return;
    }
    const access = boardAccess(world, board, account, h.flushOnly);
    if (!access.ok) {
      this.closeConn(c, access.code, access.reason);
      return;
    }
    c.board = board;
    c.staff = access.staff;
    c.flushOnly = h.flushOnly;
    if (board.kind === 'WORKSPACE' && board.ownerUid === account.id) noteUnsent(board, this.deviceOf(c), h.pendingOps);
    if (h.flushOnly) {
      c.canWrite = canWrite(board, account.id, c.staff, true);
      c.greeted = true;
      this.send(c, {
        case: 'helloOk',
        value: {
          protoVersion: PROTO_VERSION,
          flushOnly: true,
          canWrite: c.canWrite,
          isTeacher: c.staff,
          serverNow: timestampFromMs(this.clock.now()),
        },
      });
      return;
    }
    // Students who arrive while "later arrivals may write" is on join the writers.
    if (board.kind === 'CLASS' && !c.staff && board.perm.writersAuto && !board.perm.writers.includes(account.id)) {
      board.perm.writers = [...board.perm.writers, account.id];
      board.perm.version += 1;
      this.permChanged(board, '');
    }
    c.canWrite = canWrite(board, account.id, c.staff);
    c.greeted = true;
    this.send(c, { case: 'helloOk', value: this.helloOk(board, c) });
  }

  private permOf(board: BoardState, actor: string): MessageInitShape<typeof PermissionSchema> {
    const p = board.perm;
    return {
      writers: [...p.writers],
      version: BigInt(p.version),
      writersAuto: p.writersAuto,
      stageUid: p.stageUid,
      actorUid: actor,
      ownerUid: board.kind === 'WORKSPACE' ? board.ownerUid : '',
      showcase: p.showcase,
      ownerLocked: p.ownerLocked,
    };
  }

  private helloOk(board: BoardState, c: Conn) {
    return {
      protoVersion: PROTO_VERSION,
      headSeq: BigInt(headSeq(board)),
      perm: this.permOf(board, ''),
      canWrite: c.canWrite,
      isTeacher: c.staff,
      currentPageId: board.currentPageId,
      closed: board.closed,
      hidden: board.hidden,
      viewLocked: board.viewLocked,
      showcase: board.showcase ?? undefined,
      parentBoardId: board.parentBoardId,
      stage: board.stage ?? undefined,
      groupId: board.groupId,
      groupEnded: board.groupEnded,
      flushOnly: false,
      playbacks: [...board.playbacks.values()].map((p) => ({
        boardId: p.boardId,
        state: p.state,
        positionMs: BigInt(p.positionMs),
        at: timestampFromMs(p.at),
        seq: BigInt(p.seq),
      })),
      serverNow: timestampFromMs(this.clock.now()),
    };
  }

  // ---- ops ----

  private onOp(c: Conn, op: Op): void {
    const board = c.board;
    if (!board) return; // session-watch connections do not write
    const res = this.commit(board, op, c.account!, c.staff, {
      flushOnly: c.flushOnly,
      skewMs: c.skewMs,
    });
    if (!res.repeat) settledFrom(board, this.deviceOf(c));
    this.answer(c, op, res.outcome);
  }

  /** The device key the connection's sign-in was made on. */
  private deviceOf(c: Conn): string | null {
    return c.token ? (this.world().tokens.get(c.token)?.deviceKey ?? null) : null;
  }

  /**
   * Commits one op on a board for an account: the whole server path shared
   * by connections and the control API. Idempotent by op_id.
   */
  commit(
    board: BoardState,
    op: Op,
    account: Account,
    staff: boolean,
    via: { flushOnly: boolean; skewMs: number; system?: boolean },
  ): CommitResult {
    if (!op.opId) return { outcome: { ok: false, reason: RejectReason.UNSPECIFIED }, repeat: false };
    const earlier = board.outcomes.get(op.opId);
    if (earlier) return { outcome: earlier, repeat: true };
    const world = this.world();
    const now = this.clock.now();
    const sentMs = Number(op.sentMs);
    const sentAt = sentMs > 0 ? sentMs + via.skewMs : null;
    const late = via.flushOnly || ownWorkAfterEnd(board, account.id) || (board.groupEnded && sentAt !== null && sentAt <= board.groupEndedAt);
    const seq = headSeq(board) + 1;
    const forced = staff || via.system ? null : takeMathRefusal(board, op);
    if (forced !== null) {
      const outcome: OpOutcome = { ok: false, reason: forced };
      board.outcomes.set(op.opId, outcome);
      return { outcome, repeat: false };
    }
    const res = foldOp(
      board,
      op,
      { uid: account.id, staff, canWrite: canWrite(board, account.id, staff, late), system: via.system },
      {
        now,
        seq,
        late,
        sentAt,
        staffUids: world.staffOf(board.sessionId),
        lookupBoard: (id) => world.boards.get(id),
      },
    );
    if (!res.ok) {
      const outcome: OpOutcome = { ok: false, reason: res.reason };
      board.outcomes.set(op.opId, outcome);
      if (op.kind.case === 'addObject' && op.kind.value.object) {
        const id = op.kind.value.object.id;
        // Others drew this stroke live; it will not be committed.
        for (const o of this.stroking) {
          if (o.board === board && o.account?.id === account.id && this.strokeEnded(o, id)) {
            this.relay(o, { case: 'strokeCancel', value: { strokeId: id } }, () => true);
          }
        }
      }
      return { outcome, repeat: false };
    }
    const committed: CommittedOp = { seq, op: res.op, uid: account.id, late, serverTs: now };
    board.log.push(committed);
    const outcome: OpOutcome = { ok: true, seq, canonical: res.changed ? res.op : null };
    board.outcomes.set(op.opId, outcome);
    if (op.kind.case === 'addObject' && op.kind.value.object) {
      for (const o of this.stroking) {
        if (o.board === board && o.account?.id === account.id) this.strokeEnded(o, op.kind.value.object.id);
      }
    }
    this.broadcast(board, committed, res.bytes);
    this.applyEffects(board, res.effects, account.id);
    return { outcome, repeat: false };
  }

  /** Whether the connection had this live stroke open; it has not any more. */
  private strokeEnded(c: Conn, id: string): boolean {
    const had = c.openStrokes.delete(id);
    if (c.openStrokes.size === 0) this.stroking.delete(c);
    return had;
  }

  private answer(c: Conn, op: Op, outcome: OpOutcome): void {
    let frame: FrameInit;
    if (outcome.ok) {
      frame = { case: 'ack', value: { opId: op.opId, seq: BigInt(outcome.seq), canonical: outcome.canonical ?? undefined } };
    } else {
      const now = mono();
      let r = c.rejects.get(outcome.reason);
      if (!r || now - r.at > this.settings.rejectWindowMs) r = { keys: new Set(), at: now };
      r.keys.add(strokeKey(op));
      r.at = now;
      c.rejects.set(outcome.reason, r);
      frame = { case: 'reject', value: { opId: op.opId, reason: outcome.reason, n: r.keys.size } };
    }
    const target = this.target(c);
    if (this.faults.take('ack-drop', target)) return;
    const delay = this.faults.take('ack-delay', target);
    if (delay?.ms) {
      setTimeout(() => this.send(c, frame), delay.ms);
      return;
    }
    this.send(c, frame);
  }

  /** `opBytes`: the committed op as the fold encoded it. */
  private broadcast(board: BoardState, op: CommittedOp, opBytes: Uint8Array): void {
    const rest = { seq: BigInt(op.seq), uid: op.uid, late: op.late, serverTs: timestampFromMs(op.serverTs) };
    const value = { ...rest, op: op.op };
    // The same frame for everyone on the board: encoded once, not once per connection.
    const frame: FrameInit = { case: 'opBroadcast', value };
    let bytes: Uint8Array | null = null;
    let whole: Uint8Array | null = null;
    const encoded = () => (bytes ??= opBroadcastFrame(rest, opBytes));
    const framed = () => (whole ??= binaryFrame(encoded()));
    const conns = this.conns;
    for (let i = 0; i < conns.length; i++) {
      const c = conns[i]!;
      if (!c.greeted || c.flushOnly) continue;
      if (c.board === board) this.sendBroadcast(c, frame, encoded, framed);
      else if (c.watchSession && c.watchSession === board.sessionId && board.kind === 'WORKSPACE') {
        this.sendBroadcast(c, { case: 'opBroadcast', value: { ...value, boardId: board.id } });
      }
    }
  }

  private sendBroadcast(c: Conn, frame: FrameInit, encoded?: () => Uint8Array, framed?: () => Uint8Array): void {
    if (this.faults.any && this.faultTookBroadcast(c, frame)) return;
    if (encoded) this.sendBytes(c, encoded(), framed);
    else this.send(c, frame);
  }

  /** Broadcast faults: the frame dropped, or held to be sent later out of order. */
  private faultTookBroadcast(c: Conn, frame: FrameInit): boolean {
    const target = this.target(c);
    if (this.faults.take('broadcast-drop', target)) return true;
    const reorder = this.faults.peek('broadcast-reorder', target);
    if (reorder) {
      c.held.push(create(ServerFrameSchema, { kind: frame }));
      const release = () => {
        if (c.heldTimer) clearTimeout(c.heldTimer);
        c.heldTimer = null;
        const held = c.held.reverse();
        c.held = [];
        for (const f of held) this.sendFrame(c, f);
      };
      if (c.held.length >= (reorder.count ?? 2)) {
        this.faults.remove(reorder.id);
        release();
      } else if (!c.heldTimer) {
        c.heldTimer = setTimeout(release, reorder.ms ?? 1000);
      }
      return true;
    }
    return false;
  }

  // ---- board-level changes ----

  /** PermChanged to every normal connection of the board, each with its own can_write. */
  permChanged(board: BoardState, actor: string): void {
    const perm = this.permOf(board, actor);
    for (const c of this.conns) {
      if (c.board !== board || !c.greeted || c.flushOnly || !c.account) continue;
      c.canWrite = canWrite(board, c.account.id, c.staff);
      this.send(c, { case: 'permChanged', value: { perm, canWrite: c.canWrite, groupEnded: board.groupEnded } });
      // A writer who lost the right mid-stroke will not commit it: the others stop waiting for it.
      if (!c.canWrite && c.openStrokes.size > 0) {
        for (const id of c.openStrokes) this.relay(c, { case: 'strokeCancel', value: { strokeId: id } }, () => true);
        c.openStrokes.clear();
        this.stroking.delete(c);
      }
    }
  }

  private applyEffects(board: BoardState, effects: BoardEffect[], actor: string): void {
    const world = this.world();
    for (const e of effects) {
      switch (e.kind) {
        case 'perm':
          this.permChanged(board, actor);
          break;
        case 'showcase':
          for (const id of new Set([e.before, e.after])) {
            const ws = id ? world.boards.get(id) : undefined;
            if (ws && showcasePerm(ws, e.showcase)) this.permChanged(ws, actor);
          }
          if (e.before && e.before !== e.after) {
            const ws = world.boards.get(e.before);
            this.closeWhere((c) => c.board === ws && !c.staff && c.account?.id !== ws?.ownerUid, CLOSE_SHOWCASE_ENDED, 'showcase ended');
          }
          break;
        case 'visibility':
          if ((board.kind === 'TAB' || board.kind === 'SCREEN') && e.hidden) {
            this.closeWhere((c) => c.board === board && !c.staff, CLOSE_TAB_HIDDEN, 'tab hidden');
          }
          break;
        case 'stage': {
          // Students watching a screen board that left the stage lose it.
          const gone = e.before ? world.boards.get(e.before) : undefined;
          if (gone && gone.kind === 'SCREEN' && e.before !== e.after) {
            this.closeWhere((c) => c.board === gone && !c.staff, CLOSE_TAB_HIDDEN, 'screen no longer shown');
          }
          break;
        }
        case 'tabs': {
          const tab = world.boards.get(e.tabBoardId);
          if (tab && (tab.hidden || tab.removed)) {
            this.closeWhere((c) => c.board === tab && (!c.staff || tab.removed), CLOSE_TAB_HIDDEN, 'tab hidden');
          }
          break;
        }
        default:
          break;
      }
    }
  }

  closeWhere(pick: (c: Conn) => boolean, code: number, reason: string): number {
    let n = 0;
    for (const c of this.conns) {
      if (!c.closed && pick(c)) {
        this.closeConn(c, code, reason);
        n += 1;
      }
    }
    return n;
  }

  // ---- teacher and school actions (control API, and what a teacher's client causes) ----

  /**
   * The lesson's end for this board: writing stops at once (PermChanged),
   * then every content connection is closed so that it learns the closed
   * flag from its next HelloOk. Flush-only connections stay: their late ops
   * are refused as BOARD_CLOSED, which tells their owner what was lost. A
   * work board closes alike, but its owner's ops are still taken.
   */
  closeBoard(board: BoardState): void {
    if (board.closed) return;
    board.closed = true;
    this.permChanged(board, '');
    this.closeWhere((c) => c.board === board && !c.flushOnly, CLOSE_LESSON_ENDED, 'lesson ended');
  }

  endGroup(board: BoardState): void {
    if (board.groupEnded) return;
    board.groupEnded = true;
    board.groupEndedAt = this.clock.now();
    this.permChanged(board, '');
  }

  removeMember(board: BoardState, uid: string): void {
    board.members.delete(uid);
    this.closeWhere((c) => c.board === board && c.account?.id === uid && !c.flushOnly, CLOSE_NOT_GROUP_MEMBER, 'not a member');
  }

  addMember(board: BoardState, uid: string): void {
    board.members.add(uid);
    board.pastMembers.add(uid);
  }

  removeTab(board: BoardState): void {
    board.removed = true;
    this.closeWhere((c) => c.board === board, CLOSE_TAB_HIDDEN, 'tab removed');
  }

  /** Revokes a token: every connection that used it is closed 4401. */
  revokeToken(token: string): boolean {
    const rec = this.world().tokens.get(token);
    if (!rec) return false;
    rec.revoked = true;
    this.closeWhere((c) => c.token === token, CLOSE_REVOKED, 'session revoked');
    return true;
  }

  // ---- timers ----

  private tick(): void {
    const now = mono();
    const world = this.world();
    // Every connection of a board gets the same heartbeat: encoded once per board.
    const beats = new Map<BoardState, { bytes: Uint8Array; framed: () => Uint8Array }>();
    for (const c of this.conns) {
      if (!c.closed) this.guarded(c, 'heartbeat', () => this.beat(c, now, world, beats));
    }
  }

  private beat(c: Conn, now: number, world: World, beats: Map<BoardState, { bytes: Uint8Array; framed: () => Uint8Array }>): void {
    if (now - c.lastRecv > this.settings.idleMs) {
      this.closeConn(c, CLOSE_RATE, 'idle');
      return;
    }
    if (!c.greeted || c.flushOnly || !c.board) return;
    const b = c.board;
    let beat = beats.get(b);
    if (!beat) {
      const family =
        b.options.mathFamily !== SubjectFamily.UNSPECIFIED
          ? b.options.mathFamily
          : (world.subjectOfSession(b.sessionId)?.family ?? SubjectFamily.UNSPECIFIED);
      const kind: FrameInit = {
        case: 'heartbeat',
        value: { headSeq: BigInt(headSeq(b)), permVersion: BigInt(b.perm.version), mathFamily: family },
      };
      const bytes = toBinary(ServerFrameSchema, create(ServerFrameSchema, { kind }));
      let whole: Uint8Array | null = null;
      beat = { bytes, framed: () => (whole ??= binaryFrame(bytes)) };
      beats.set(b, beat);
    }
    this.sendBytes(c, beat.bytes, beat.framed);
  }

  // ---- sending ----

  private target(c: Conn) {
    return { board: c.board?.id, uid: c.account?.id, conn: c.id };
  }

  private send(c: Conn, kind: FrameInit): void {
    this.sendFrame(c, create(ServerFrameSchema, { kind }));
  }

  private sendFrame(c: Conn, frame: ServerFrame): void {
    this.sendBytes(c, toBinary(ServerFrameSchema, frame));
  }

  private sendBytes(c: Conn, bytes: Uint8Array, framed?: () => Uint8Array): void {
    if (c.ws.readyState !== 1) return;
    if (this.faults.any && this.faults.peek('mute', this.target(c))) return;
    if (c.out.waiting > this.settings.sendQueueMax) {
      this.closeConn(c, CLOSE_OVERFLOW, 'send queue overflow');
      return;
    }
    this.batcher.send(c.out, bytes, framed);
  }
}

/** An op in protobuf JSON form, for the control API; unknown fields are refused. */
export function opFromJson(json: unknown): Op {
  return fromJson(OpSchema, json as JsonValue);
}
