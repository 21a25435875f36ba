// The realtime control channel: one WebSocket per application carrying small
// JSON notices. Connections watch class sessions; notices fan out per
// watched session, per device and per account, each session's notices
// numbered by a strictly growing version. What mutations cause is sent
// through the notify methods; the control API reaches the rest.

import type { IncomingMessage } from 'node:http';
import type { Duplex } from 'node:stream';
import { WebSocketServer, type WebSocket } from 'ws';
import type { Clock } from '../clock';
import type { Account, Role, World } from '../world';

export const RT_PROTOCOL = 'moravine.rt.v1';
export const CLOSE_SESSION_LOST = 4401;
export const CLOSE_INTERNAL = 1011;
export const CHAT_MESSAGE_CAP = 'chat.message';
const BEARER = 'bearer.';

/** Notices only teachers and assistants get. */
export const STAFF_ONLY: ReadonlySet<string> = new Set([
  'lobby.changed',
  'roster.changed',
  'focus.status.changed',
  'room.lock.changed',
  'activity.quiz.progress',
]);

export type RtFields = Record<string, unknown>;

export interface RtHubSettings {
  /** Frames and messages kept per connection for inspection. */
  keep: number;
}

export interface RtConn {
  id: number;
  ws: WebSocket;
  token: string | null;
  account: Account | null;
  /** The token record's device key: a browser WebSocket cannot send the device header. */
  device: string | null;
  role: Role | null;
  /** Offered subprotocols, the token masked. */
  protocols: string[];
  watching: Set<string>;
  caps: Set<string>;
  /** Sends nothing, pongs included, until switched back. */
  silent: boolean;
  saidBye: boolean;
  received: { at: number; frame: unknown }[];
  sent: { at: number; message: RtFields }[];
  opened: number;
  closed: { code: number; reason: string; by: 'server' | 'client' } | null;
}

/** Which open connections a notice goes to. */
export interface RtTarget {
  session?: string;
  account?: string;
  /** The token of one sign-in. */
  token?: string;
  /** A device key. */
  device?: string;
  conn?: number;
}

export interface EmitOptions {
  /** Explicit version; null sends none. Default: the session's next one (when there is a session). */
  version?: number | null;
  /** Also to students when the type is staff only (tests of a client ignoring it). */
  anyAudience?: boolean;
}

function bearerOf(protocols: readonly string[]): string | null {
  const p = protocols.find((x) => x.startsWith(BEARER));
  return p ? p.slice(BEARER.length) : null;
}

function isStaffRole(role: Role | null): boolean {
  return role === 'TEACHER' || role === 'ASSISTANT';
}

export class RtHub {
  private conns = new Map<number, RtConn>();
  private nextId = 1;
  private versions = new Map<string, number>();
  /**
   * Where a session's numbering starts: the start time, as a real backend
   * seeds it, and never below a number already given out, so versions keep
   * growing across restarts and a client that kept them drops nothing fresh.
   */
  private versionFloor = Date.now();
  private highestVersion = 0;
  private revokedWhy = new Map<string, string>();
  private bus = true;
  /** Every connection, also later ones, is silent. */
  private allSilent = false;
  private readonly wss: WebSocketServer;
  readonly settings: RtHubSettings;

  constructor(
    private readonly world: () => World,
    private readonly clock: Clock,
    settings: Partial<RtHubSettings> = {},
    private readonly log: (line: string) => void = () => {},
  ) {
    this.settings = { keep: 2000, ...settings };
    this.wss = new WebSocketServer({
      noServer: true,
      maxPayload: 16 * 1024,
      // Select ours; the bearer protocol is never echoed.
      handleProtocols: (offered) => (offered.has(RT_PROTOCOL) ? RT_PROTOCOL : false),
    });
  }

  upgrade(req: IncomingMessage, socket: Duplex, head: Buffer, protocols: string[]): void {
    if (!protocols.includes(RT_PROTOCOL)) {
      socket.end('HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n');
      return;
    }
    this.wss.handleUpgrade(req, socket, head, (ws) => this.attach(ws, protocols));
  }

  dispose(): void {
    for (const c of this.conns.values()) this.closeConn(c, 1001, 'going away');
    for (const ws of this.wss.clients) ws.terminate();
    this.wss.close();
  }

  /** Server reset: connections closed 1012 and forgotten, revocations, bus and silence back to the start; versions numbered on from the reset time. */
  reset(): void {
    this.restart(1012, 'reset');
    this.conns.clear();
    this.revokedWhy.clear();
    this.bus = true;
  }

  /** What a restart of the real server looks like: every connection dropped, versions seeded again from the time of the restart. */
  restart(code = 1012, reason = 'restart'): number {
    const n = this.closeWhere(() => true, code, reason);
    this.versions.clear();
    this.versionFloor = Math.max(Date.now(), this.highestVersion + 1);
    this.allSilent = false;
    return n;
  }

  /** Every connection since the last reset, oldest first. */
  connections(): RtConn[] {
    return [...this.conns.values()];
  }

  get busOk(): boolean {
    return this.bus;
  }

  /** `bus.status` to every connection when the health changes. */
  setBus(ok: boolean): void {
    if (this.bus === ok) return;
    this.bus = ok;
    for (const c of this.open()) this.send(c, { type: 'bus.status', ok });
  }

  /** Without a target: the whole hub, later connections too; with one: the matching open connections. */
  setSilent(on: boolean, target?: RtTarget): number {
    if (!target || Object.keys(target).length === 0) {
      this.allSilent = on;
      for (const c of this.conns.values()) c.silent = on;
      return this.open().length;
    }
    const picked = this.open().filter((c) => this.matches(c, target));
    for (const c of picked) c.silent = on;
    return picked.length;
  }

  // ---- connection life ----

  attach(ws: WebSocket, protocols: string[]): RtConn {
    const token = bearerOf(protocols);
    const auth = this.world().authenticate(token);
    const c: RtConn = {
      id: this.nextId++,
      ws,
      token,
      account: auth?.account ?? null,
      device: auth?.record.deviceKey ?? null,
      role: auth?.account.role ?? null,
      protocols: protocols.map((p) => (p.startsWith(BEARER) ? 'bearer.<token>' : p)),
      watching: new Set(),
      caps: new Set(),
      silent: this.allSilent,
      saidBye: false,
      received: [],
      sent: [],
      opened: this.clock.now(),
      closed: null,
    };
    this.conns.set(c.id, c);
    ws.on('message', (data, isBinary) => this.guarded(c, () => this.onFrame(c, isBinary ? null : data.toString())));
    ws.on('close', (code, reason) => {
      c.closed ??= { code, reason: reason.toString(), by: 'client' };
    });
    ws.on('error', () => {});
    if (!auth) {
      this.closeConn(c, CLOSE_SESSION_LOST, this.refusalOf(token));
      return c;
    }
    this.send(c, { type: 'bus.status', ok: this.bus });
    return c;
  }

  /** As the GraphQL side says it: no token, a token no longer known (expired), or a revoked one. */
  private refusalOf(token: string | null): string {
    if (!token) return 'UNAUTHENTICATED';
    const record = this.world().tokens.get(token);
    if (!record?.revoked) return 'SESSION_EXPIRED';
    const why = this.revokedWhy.get(record.token);
    return why ? `SESSION_REVOKED:${why}` : 'SESSION_REVOKED';
  }

  closeConn(c: RtConn, code: number, reason: string): void {
    if (c.closed || c.ws.readyState > 1) return;
    c.closed = { code, reason, by: 'server' };
    try {
      c.ws.close(code, reason);
    } catch {
      c.ws.terminate();
    }
  }

  closeWhere(pick: (c: RtConn) => boolean, code: number, reason: string): number {
    let n = 0;
    for (const c of this.open()) {
      if (!pick(c)) continue;
      this.closeConn(c, code, reason);
      n += 1;
    }
    return n;
  }

  close(target: RtTarget, code: number, reason: string): number {
    return this.closeWhere((c) => this.matches(c, target), code, reason);
  }

  /**
   * A sign-in ended elsewhere (another device, a password reset, the school):
   * the token stops working, its connections get `session.revoked` and close
   * 4401, and a later connection with it is refused with the same reason.
   */
  revoke(token: string, reason?: string): boolean {
    const record = this.world().tokens.get(token);
    if (!record) return false;
    record.revoked = true;
    if (reason) this.revokedWhy.set(token, reason);
    const closeReason = this.refusalOf(token);
    for (const c of this.open()) {
      if (c.token !== token) continue;
      this.send(c, reason ? { type: 'session.revoked', reason } : { type: 'session.revoked' });
      this.closeConn(c, CLOSE_SESSION_LOST, closeReason);
    }
    return true;
  }

  // ---- client frames ----

  private record(c: RtConn, frame: unknown): void {
    if (c.received.length >= this.settings.keep) c.received.shift();
    c.received.push({ at: this.clock.now(), frame });
  }

  /** A fault while handling a frame closes only that connection; the others and the server go on. */
  private guarded(c: RtConn, fn: () => void): void {
    try {
      fn();
    } catch (e) {
      this.log(`rt: a frame of connection ${c.id} failed: ${(e as Error).stack ?? String(e)}`);
      this.closeConn(c, CLOSE_INTERNAL, 'internal error');
    }
  }

  private onFrame(c: RtConn, text: string | null): void {
    if (c.closed) return;
    let frame: unknown;
    try {
      frame = text === null ? undefined : JSON.parse(text);
    } catch {
      frame = undefined;
    }
    this.record(c, frame === undefined ? { unreadable: text ?? '<binary>' } : frame);
    const f = typeof frame === 'object' && frame !== null && !Array.isArray(frame) ? (frame as RtFields) : null;
    switch (f?.type) {
      case 'watch':
        return this.onWatch(c, f);
      case 'unwatch':
        if (typeof f.session_id !== 'string') return this.refuse(c, 'BAD_REQUEST');
        c.watching.delete(f.session_id);
        return;
      case 'ping':
        this.send(c, { type: 'pong', bus_ok: this.bus });
        return;
      case 'bye':
        c.saidBye = true;
        return;
      default:
        this.refuse(c, 'BAD_REQUEST');
    }
  }

  private onWatch(c: RtConn, f: RtFields): void {
    const sid = f.session_id;
    if (typeof sid !== 'string' || sid === '') return this.refuse(c, 'BAD_REQUEST');
    const world = this.world();
    const subject = world.subjectOfSession(sid);
    if (!subject) return this.refuse(c, 'NOT_FOUND', sid);
    const id = c.account!.id;
    const allowed = isStaffRole(c.role) ? subject.teacherIds.includes(id) : subject.studentIds.includes(id);
    if (!allowed) return this.refuse(c, 'FORBIDDEN', sid);
    if (Array.isArray(f.caps)) for (const cap of f.caps) if (typeof cap === 'string') c.caps.add(cap);
    c.watching.add(sid);
    this.send(c, { type: 'watching', session_id: sid });
  }

  private refuse(c: RtConn, code: string, sessionId?: string): void {
    this.send(c, sessionId === undefined ? { type: 'error', code } : { type: 'error', code, session_id: sessionId });
  }

  // ---- notices ----

  private open(): RtConn[] {
    return [...this.conns.values()].filter((c) => !c.closed && c.account);
  }

  private matches(c: RtConn, t: RtTarget): boolean {
    if (t.session !== undefined && !c.watching.has(t.session)) return false;
    if (t.account !== undefined && c.account?.id !== t.account) return false;
    if (t.token !== undefined && c.token !== t.token) return false;
    if (t.device !== undefined && c.device !== t.device) return false;
    if (t.conn !== undefined && c.id !== t.conn) return false;
    return true;
  }

  private nextVersion(sessionId: string): number {
    const last = this.versions.get(sessionId);
    const v = last === undefined ? this.versionFloor : last + 1;
    this.noteVersion(sessionId, v);
    return v;
  }

  private noteVersion(sessionId: string, v: number): void {
    this.versions.set(sessionId, v);
    if (v > this.highestVersion) this.highestVersion = v;
  }

  /** The session's last version given out (0 before any). */
  versionOf(sessionId: string): number {
    return this.versions.get(sessionId) ?? 0;
  }

  /**
   * Sends one notice to every matching open connection, once each. A
   * session id in the target or the fields is put in the message and numbers
   * it. `chat.posted` goes as `chat.message`, with the message body, to
   * connections that asked for bodies; the body is never sent to the others.
   * Answers the connections reached and the version used.
   */
  emit(target: RtTarget, type: string, fields: RtFields = {}, opts: EmitOptions = {}): { delivered: number; version: number | null } {
    const sessionId = target.session ?? (typeof fields.session_id === 'string' ? fields.session_id : undefined);
    let version: number | null = null;
    if (opts.version !== undefined) {
      version = opts.version;
      if (sessionId !== undefined && version !== null && version > this.versionOf(sessionId)) this.noteVersion(sessionId, version);
    } else if (sessionId !== undefined) {
      version = this.nextVersion(sessionId);
    }
    const base: RtFields = { ...fields, type };
    if (sessionId !== undefined) base.session_id = sessionId;
    if (version !== null) base.version = version;
    else delete base.version;
    const staffOnly = STAFF_ONLY.has(type) && !opts.anyAudience;
    let delivered = 0;
    for (const c of this.open()) {
      if (!this.matches(c, target) || (staffOnly && !isStaffRole(c.role))) continue;
      this.send(c, this.shapeFor(c, base));
      delivered += 1;
    }
    return { delivered, version };
  }

  private shapeFor(c: RtConn, m: RtFields): RtFields {
    if (m.type !== 'chat.posted') return m;
    if (c.caps.has(CHAT_MESSAGE_CAP) && m.message !== undefined) return { ...m, type: 'chat.message' };
    const { message: _body, ...posted } = m;
    return posted;
  }

  /** Everyone watching the session. */
  notifySession(sessionId: string, type: string, fields: RtFields = {}, opts?: EmitOptions) {
    return this.emit({ session: sessionId }, type, fields, opts);
  }

  /** Every connection of the account, watching or not. */
  notifyAccount(accountId: string, type: string, fields: RtFields = {}, opts?: EmitOptions) {
    return this.emit({ account: accountId }, type, fields, opts);
  }

  /** The connections of one sign-in (its token) or of one device key. */
  notifyDevice(device: { token: string } | { device: string }, type: string, fields: RtFields = {}, opts?: EmitOptions) {
    return this.emit(device, type, fields, opts);
  }

  // What the school's mutations cause, by who they concern.

  handsChanged(sessionId: string) {
    return this.notifySession(sessionId, 'hands.changed');
  }

  reaction(sessionId: string, fromAccountId: string, emoji: string) {
    return this.notifySession(sessionId, 'reaction', { from_account_id: fromAccountId, emoji });
  }

  /** Only the admitted device hears of its admission. */
  admitted(sessionId: string, device: { token: string } | { device: string }, entryId: string) {
    return this.notifyDevice(device, 'admitted', { session_id: sessionId, entry_id: entryId });
  }

  sessionEnded(sessionId: string, reason?: 'TEACHER' | 'AUTO' | 'NEXT_SESSION') {
    return this.notifySession(sessionId, 'session.ended', reason ? { reason } : {});
  }

  participantRemoved(sessionId: string, accountId: string, removalId?: string) {
    return this.notifyAccount(accountId, 'participant.removed', { session_id: sessionId, ...(removalId ? { removal_id: removalId } : {}) });
  }

  participantReadmitted(sessionId: string, accountId: string, removalId?: string) {
    return this.notifyAccount(accountId, 'participant.readmitted', { session_id: sessionId, ...(removalId ? { removal_id: removalId } : {}) });
  }

  /** The account joined the session from another device: the older one is told. */
  deviceSuperseded(sessionId: string, older: { token: string } | { device: string }, newLabel?: string) {
    return this.notifyDevice(older, 'device.superseded', { session_id: sessionId, ...(newLabel ? { device_label: newLabel } : {}) });
  }

  // ---- sending ----

  private send(c: RtConn, message: RtFields): void {
    if (c.silent || c.ws.readyState !== 1) return;
    if (c.sent.length >= this.settings.keep) c.sent.shift();
    c.sent.push({ at: this.clock.now(), message });
    c.ws.send(JSON.stringify(message));
  }
}
