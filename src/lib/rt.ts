// The realtime control channel: one WebSocket for the whole application on
// which the school pushes small notices about class sessions. A notice
// carries identifiers and versions only (chat bodies are the exception); the
// screens re-read what they need over GraphQL. This module is the
// connection: watching, liveness, reconnection, revocation and delivery.

import { PING_MS, PONG_WAIT_MS, reconnectDelayMs } from '@moravine/classroom-kit/logic/rt-pacing';

export const CLOSE_SESSION_LOST = 4401;
export const CLOSE_PONG_TIMEOUT = 4000;
export const CHAT_MESSAGE_CAP = 'chat.message';

// ---- server messages ----

/** Every notice may name its session and carry that session's growing version. */
interface Base {
  session_id?: string;
  version?: number;
}
type Msg<T extends string, F = unknown> = Base & { type: T } & F;

export type RtPart = 'session' | 'board';
export type ChatKind = 'CLASS' | 'DIRECT' | 'SYSTEM' | 'GROUP';
/** A chat message as the chat queries give it, null fields left out. */
export type RtChatBody = Readonly<Record<string, unknown>>;
interface ChatPosted {
  seq?: number;
  kind?: ChatKind;
  group_id?: string;
}

export type RtMessage =
  | Msg<'lobby.changed'>
  | Msg<'roster.changed'>
  | Msg<'session.changed', { parts?: RtPart[] }>
  | Msg<'session.ended', { reason?: 'TEACHER' | 'AUTO' | 'NEXT_SESSION' }>
  | Msg<'admitted', { entry_id: string }>
  | Msg<'device.superseded', { device_label?: string }>
  | Msg<'session.revoked', { reason?: string }>
  | Msg<'hands.changed'>
  | Msg<'speak.changed'>
  | Msg<'session.settings.changed'>
  | Msg<'speak.invited', { turn_id: string; from_account_id?: string }>
  | Msg<'speak.ended', { turn_id: string }>
  | Msg<'reaction', { from_account_id: string; emoji: string }>
  | Msg<'focus.changed', { parts?: RtPart[] }>
  | Msg<'focus.status.changed'>
  | Msg<'stage.changed', { parts?: RtPart[] }>
  | Msg<'hand.pins.changed'>
  | Msg<'spotlight.changed'>
  | Msg<'class.board_ui.changed', { class_id?: string }>
  | Msg<'mic.policy.changed'>
  | Msg<'mic.override.changed'>
  | Msg<'mic.muted'>
  | Msg<'participant.removed', { removal_id?: string }>
  | Msg<'participant.readmitted', { removal_id?: string }>
  | Msg<'room.lock.changed', { locked?: boolean }>
  | Msg<'host.changed', { controller_account_id?: string }>
  | Msg<'chat.posted', ChatPosted>
  | Msg<'chat.message', ChatPosted & { message: RtChatBody }>
  | Msg<'chat.hidden', { message_id: string; hidden?: boolean }>
  | Msg<'chat.edited', { message_id: string; seq: number; kind?: ChatKind }>
  | Msg<'chat.recalled', { message_id: string; seq: number; kind?: ChatKind }>
  | Msg<'chat.direct.activity'>
  | Msg<'chat.settings.changed'>
  | Msg<
      'screenshare.changed',
      { share_id: string; sharer_account_id: string; state: 'STARTED' | 'STOPPED'; reason?: string; share_version?: number }
    >
  | Msg<'groups.changed', { activity_id?: string; status?: string; groups_version?: number; changed_by?: string }>
  | Msg<'group.task.changed', { activity_id?: string; group_id?: string; task_version?: number }>
  | Msg<'group.mic.changed', { group_id?: string; locked?: boolean; mic_version?: number }>
  | Msg<'group.broadcast.changed', { on?: boolean; by?: string }>
  | Msg<'group.broadcast.posted', { message_id?: string; by?: string; body?: string; at?: number }>
  | Msg<'group.visit.changed', { group_id: string; visitors: { account_id: string; mode: 'open' | 'silent' }[] }>
  | Msg<'group.hands.changed', { group_id?: string; count?: number }>
  | Msg<'group.present.changed', { group_id?: string; requested?: boolean; presenting?: boolean; body?: string }>
  | Msg<
      'group.invite',
      { activity_id?: string; group_id?: string; invite_kind?: 'NEW' | 'REOPEN'; invited_at?: number; server_now?: number }
    >
  | Msg<'group.submitted', { activity_id?: string; group_id?: string; submitted_at?: number; by?: string; server_now?: number }>
  | Msg<'activity.timer.changed', { timer_id?: string; state?: string; label?: string; ends_at_ms?: number; server_now_ms?: number }>
  | Msg<'activity.pick.changed', { pick_id?: string; account_id?: string; display_name?: string; state?: string }>
  | Msg<
      'activity.quickcheck.changed',
      { quick_check_id?: string; state?: string; answered?: number; counts?: number[]; shared?: boolean }
    >
  | Msg<'activity.plan.changed'>
  | Msg<'class.reactions.changed', { off?: boolean; by?: string; reactions_version?: number }>
  | Msg<
      'activity.quiz.changed',
      { quiz_run_id?: string; state?: string; limit_s?: number; ends_at_ms?: number; server_now_ms?: number; show_agg?: boolean }
    >
  | Msg<'activity.quiz.progress', { quiz_run_id?: string; submitted?: number; total?: number }>
  | Msg<'activity.star.changed', { star_id?: string; student_id?: string; reason?: string; delta?: number; visibility?: string }>
  | Msg<'activity.star.visibility.changed', { visibility?: string }>
  | Msg<'watching'>
  | Msg<'bus.status', { ok: boolean }>
  | Msg<'pong', { bus_ok?: boolean }>
  | Msg<'error', { code: string }>;

export type RtMessageType = RtMessage['type'];

/**
 * A JSON object with a string `type`, else null. Fields are not checked, and
 * a type this client does not know still comes through: screens ignore it.
 */
export function parseMessage(text: unknown): RtMessage | null {
  if (typeof text !== 'string') return null;
  let v: unknown;
  try {
    v = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof v !== 'object' || v === null || Array.isArray(v)) return null;
  return typeof (v as { type?: unknown }).type === 'string' ? (v as RtMessage) : null;
}

// ---- client frames ----

export type RtClientFrame =
  | { type: 'watch'; session_id: string; caps: string[] }
  | { type: 'unwatch'; session_id: string }
  | { type: 'ping' }
  | { type: 'bye' };

export function watchFrame(sessionId: string): RtClientFrame {
  return { type: 'watch', session_id: sessionId, caps: [CHAT_MESSAGE_CAP] };
}

/**
 * The revocation reason in a 4401 close reason: "SESSION_REVOKED:<reason>"
 * gives the reason upper-cased; anything else its text before the first
 * colon, or UNAUTHENTICATED when there is none.
 */
export function revokedReasonOf(closeReason: string): string {
  const [head = '', tail = ''] = closeReason.split(':');
  if (head === 'SESSION_REVOKED' && tail !== '') return tail.toUpperCase();
  return head === '' ? 'UNAUTHENTICATED' : head;
}

// ---- the connection ----

/** What the channel needs of a WebSocket. */
export interface RtSocket {
  readonly readyState: number;
  send(data: string): void;
  close(code?: number, reason?: string): void;
  onopen: ((ev: unknown) => void) | null;
  onmessage: ((ev: { data: unknown }) => void) | null;
  onclose: ((ev: { code: number; reason: string }) => void) | null;
  onerror: ((ev: unknown) => void) | null;
}

export type RtSocketFactory = (url: string, protocols: string[]) => RtSocket;

/** The page's hide and show events (`persisted`: restored from the back-forward cache). */
export interface PageEvents {
  addEventListener(type: 'pagehide' | 'pageshow', fn: (ev: { persisted?: boolean }) => void): void;
  removeEventListener(type: 'pagehide' | 'pageshow', fn: (ev: { persisted?: boolean }) => void): void;
}

export interface RtClientOptions {
  url: string;
  /** Asked at every attempt: the token may have changed. */
  protocols(): string[] | Promise<string[]>;
  onMessage(m: RtMessage): void;
  /** Called on change only. */
  onStatus?(online: boolean): void;
  onRevoked?(reason: string): void;
  /** true, false or not known (null); on change only. */
  onBus?(ok: boolean | null): void;
  /**
   * A fault no waiting cures: the socket could not even be made (a token the
   * platform refuses as a protocol name), or a handler threw.
   */
  onFault?(error: unknown): void;
  socket?: RtSocketFactory;
  random?: () => number;
  /** Default: the page's own timers. */
  timers?: RtTimers;
  /** Default: the window, where there is one. */
  page?: PageEvents | null;
}

/** The retry and liveness timers, replaceable so a test can run them on a clock of its own. */
export interface RtTimers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(h: unknown): void;
  setInterval(fn: () => void, ms: number): unknown;
  clearInterval(h: unknown): void;
}

const pageTimers: RtTimers = {
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
  setInterval: (fn, ms) => setInterval(fn, ms),
  clearInterval: (h) => clearInterval(h as ReturnType<typeof setInterval>),
};

const OPEN = 1;

const defaultSocket: RtSocketFactory = (url, protocols) => new WebSocket(url, protocols) as unknown as RtSocket;

export class RtClient {
  private ws: RtSocket | null = null;
  private readonly watched = new Set<string>();
  private readonly versions = new Map<string, number>();
  private attempt = 0;
  private stopped = true;
  private online = false;
  private bus: boolean | null = null;
  private pingTimer: unknown = null;
  private pongTimer: unknown = null;
  private retryTimer: unknown = null;
  private closedByPage = false;
  private listening = false;
  /** Bumped by stop: a protocol lookup that answers later is dropped. */
  private generation = 0;
  /** The last constructor failure reported, so a retry loop does not repeat it. */
  private lastFault = '';
  private readonly socket: RtSocketFactory;
  private readonly random: () => number;
  private readonly timers: RtTimers;
  private readonly page: PageEvents | null;

  constructor(private readonly o: RtClientOptions) {
    this.socket = o.socket ?? defaultSocket;
    this.random = o.random ?? Math.random;
    this.timers = o.timers ?? pageTimers;
    this.page = o.page !== undefined ? o.page : typeof window === 'undefined' ? null : window;
  }

  start(): void {
    if (!this.stopped) return;
    this.stopped = false;
    this.closedByPage = false;
    this.listen(true);
    void this.connect();
  }

  /** For good, until the next start. */
  stop(): void {
    this.halt();
    this.listen(false);
  }

  watch(sessionId: string): void {
    if (this.watched.has(sessionId)) return;
    this.watched.add(sessionId);
    this.send(watchFrame(sessionId));
  }

  unwatch(sessionId: string): void {
    if (!this.watched.delete(sessionId)) return;
    this.versions.delete(sessionId);
    this.send({ type: 'unwatch', session_id: sessionId });
  }

  /** Asks an open socket for a sign of life within the pong wait. */
  probe(): void {
    if (this.ws?.readyState === OPEN) this.ping();
  }

  isOnline(): boolean {
    return this.online;
  }

  busOk(): boolean | null {
    return this.bus;
  }

  // ---- connecting ----

  private async connect(): Promise<void> {
    if (this.stopped || this.ws) return;
    const generation = this.generation;
    let protocols: string[];
    try {
      protocols = await this.o.protocols();
    } catch {
      if (generation === this.generation) this.retry();
      return;
    }
    if (generation !== this.generation || this.stopped || this.ws) return;
    let ws: RtSocket;
    try {
      ws = this.socket(this.o.url, protocols);
    } catch (e) {
      // Retried all the same (the next attempt asks for the token again), but
      // not in silence: an illegal protocol name never fixes itself.
      const key = `${String(e)}|${protocols.join(',')}`;
      if (key !== this.lastFault) {
        this.lastFault = key;
        this.fault(e);
      }
      this.retry();
      return;
    }
    this.lastFault = '';
    this.ws = ws;
    ws.onopen = () => {
      if (this.ws === ws) this.opened();
    };
    ws.onmessage = (ev) => {
      if (this.ws === ws) this.received(ev.data);
    };
    ws.onclose = (ev) => {
      if (this.ws === ws) this.closed(ev.code, ev.reason);
    };
    ws.onerror = () => {};
  }

  private opened(): void {
    this.attempt = 0;
    // The last versions are kept: a notice sent before the loss and delivered
    // again on the new connection is still stale. (Versions only grow, across
    // restarts of the server too.)
    for (const id of this.watched) this.send(watchFrame(id));
    this.clearPing();
    this.pingTimer = this.timers.setInterval(() => this.ping(), PING_MS);
    this.setOnline(true);
  }

  private closed(code: number, reason: string): void {
    this.ws = null;
    this.clearPing();
    this.setOnline(false);
    if (code === CLOSE_SESSION_LOST) {
      this.stop();
      this.call(() => this.o.onRevoked?.(revokedReasonOf(reason)));
      return;
    }
    this.retry();
  }

  private retry(): void {
    if (this.stopped) return;
    if (this.retryTimer) this.timers.clearTimeout(this.retryTimer);
    this.attempt += 1;
    this.retryTimer = this.timers.setTimeout(() => {
      this.retryTimer = null;
      void this.connect();
    }, reconnectDelayMs(this.attempt, this.random()));
  }

  /** Stops without touching the page listeners. */
  private halt(): void {
    this.stopped = true;
    this.generation += 1;
    this.attempt = 0;
    if (this.retryTimer) this.timers.clearTimeout(this.retryTimer);
    this.retryTimer = null;
    this.clearPing();
    const ws = this.ws;
    this.ws = null;
    if (ws) {
      try {
        ws.close(1000, 'bye');
      } catch {
        /* already going */
      }
    }
    this.setOnline(false);
  }

  // ---- liveness ----

  private ping(): void {
    const ws = this.ws;
    if (!ws) return;
    this.send({ type: 'ping' });
    if (this.pongTimer) return;
    this.pongTimer = this.timers.setTimeout(() => {
      this.pongTimer = null;
      if (this.ws !== ws) return;
      // Without waiting for the platform to notice, which can take tens of seconds.
      this.ws = null;
      this.clearPing();
      this.setOnline(false);
      try {
        ws.close(CLOSE_PONG_TIMEOUT, 'pong timeout');
      } catch {
        /* nothing to save */
      }
      this.retry();
    }, PONG_WAIT_MS);
  }

  private clearPing(): void {
    if (this.pingTimer) this.timers.clearInterval(this.pingTimer);
    if (this.pongTimer) this.timers.clearTimeout(this.pongTimer);
    this.pingTimer = null;
    this.pongTimer = null;
  }

  // ---- delivery ----

  private received(data: unknown): void {
    // Any message proves life.
    if (this.pongTimer) this.timers.clearTimeout(this.pongTimer);
    this.pongTimer = null;
    const m = parseMessage(data);
    if (m) this.deliver(m);
  }

  private deliver(m: RtMessage): void {
    switch (m.type) {
      case 'bus.status':
        if (typeof m.ok === 'boolean') this.setBus(m.ok);
        return;
      case 'pong':
        if (typeof m.bus_ok === 'boolean') this.setBus(m.bus_ok);
        break;
      case 'session.revoked': {
        const reason = typeof m.reason === 'string' && m.reason !== '' ? m.reason.toUpperCase() : 'UNAUTHENTICATED';
        this.stop();
        this.call(() => this.o.onRevoked?.(reason));
        return;
      }
    }
    const sid = m.session_id;
    if (typeof m.version === 'number' && typeof sid === 'string') {
      const last = this.versions.get(sid);
      if (last !== undefined && m.version <= last) return;
      this.versions.set(sid, m.version);
    }
    this.call(() => this.o.onMessage(m));
  }

  // ---- state and callbacks ----

  private setOnline(on: boolean): void {
    if (!on) this.setBus(null);
    if (this.online === on) return;
    this.online = on;
    this.call(() => this.o.onStatus?.(on));
  }

  private setBus(ok: boolean | null): void {
    if (this.bus === ok) return;
    this.bus = ok;
    this.call(() => this.o.onBus?.(ok));
  }

  /** A throwing handler must not leave the connection half updated. */
  private call(f: () => void): void {
    try {
      f();
    } catch (e) {
      this.fault(e);
    }
  }

  private fault(e: unknown): void {
    if (this.o.onFault) {
      try {
        this.o.onFault(e);
        return;
      } catch {
        /* fall through to the console */
      }
    }
    console.error('realtime channel:', e);
  }

  /** Sending while not open is skipped: the watches are sent again on the next open. */
  private send(frame: RtClientFrame): void {
    const ws = this.ws;
    if (ws?.readyState !== OPEN) return;
    try {
      ws.send(JSON.stringify(frame));
    } catch {
      /* the close that follows takes over */
    }
  }

  // ---- page hiding ----

  private readonly onPageHide = (): void => {
    if (this.stopped) return;
    this.closedByPage = true;
    // So the server ends this device's attendance now, not when the media server notices.
    this.send({ type: 'bye' });
    this.halt();
  };

  private readonly onPageShow = (ev: { persisted?: boolean }): void => {
    if (!this.closedByPage || ev.persisted !== true) return;
    this.closedByPage = false;
    this.start();
  };

  private listen(on: boolean): void {
    if (!this.page || this.listening === on) return;
    this.listening = on;
    if (on) {
      this.page.addEventListener('pagehide', this.onPageHide);
      this.page.addEventListener('pageshow', this.onPageShow);
    } else {
      this.page.removeEventListener('pagehide', this.onPageHide);
      this.page.removeEventListener('pageshow', this.onPageShow);
    }
  }
}
