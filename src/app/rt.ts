// The application's one realtime channel and how screens use it: a screen
// that shows a class session watches it while it is open, gets its notices,
// polls while the socket is down and re-reads once when it is back. The
// logic lives in plain classes; the hooks only connect them to React.

import { useEffect, useRef, useState, useSyncExternalStore } from 'react';
import {
  CONNECT_GRACE_MS,
  FAST_POLL_MS,
  offlinePollFirstMs,
  resyncDelayMs,
  safetyPollMs,
} from '@moravine/classroom-kit/logic/rt-pacing';
import { RtClient, type RtMessage } from '../lib/rt';
import { getToken, RT_URL, rtProtocols } from '../lib/shell';
import { signedOutOf, type SignedOut } from '../lib/signed-out';
import { reportSessionLost } from './apollo';

export interface ChannelHandlers {
  /** Messages of this use's session, and those of no session. */
  onMessage(m: RtMessage): void;
  /** Once after the socket is back when notices may have been missed. */
  onResync(): void;
  /** Every offline poll; `onResync` when not given. */
  onOfflinePoll?(): void;
  /**
   * Once, when the server has confirmed the watch of this use's session (at
   * once when it already had): notices sent before that never reached us.
   */
  onWatched?(): void;
}

/** What the channel needs of the connection. */
export interface RtClientLike {
  start(): void;
  stop(): void;
  watch(sessionId: string): void;
  unwatch(sessionId: string): void;
  probe(): void;
  isOnline(): boolean;
  busOk(): boolean | null;
}

export interface ClientCallbacks {
  onMessage(m: RtMessage): void;
  onStatus(online: boolean): void;
  onBus(ok: boolean | null): void;
  onRevoked(reason: string): void;
  onFault(error: unknown): void;
}

interface NetEvents {
  addEventListener(type: 'offline', fn: () => void): void;
  removeEventListener(type: 'offline', fn: () => void): void;
}

export interface RtChannelDeps {
  createClient(callbacks: ClientCallbacks): RtClientLike;
  onRevoked(reason: string): void;
  random?: () => number;
  warn?: (what: string, error: unknown) => void;
  /** The platform's network events: going offline probes the socket at once. */
  net?: NetEvents | null;
}

/**
 * The sign-out reason a revoked channel reports; null for the device's own
 * sign-out (LOGOUT), which handles itself and must not start the
 * session-lost flow.
 */
export function signOutReasonOf(rtReason: string): SignedOut | null {
  if (rtReason.toUpperCase() === 'LOGOUT') return null;
  return signedOutOf(rtReason) ?? 'EXPIRED';
}

type Listener = () => void;

/** How long a released watch and connection wait for the next screen to take them over. */
export const RELEASE_HANDOFF_MS = 1_000;

export class RtChannel {
  private client: RtClientLike | null = null;
  private readonly uses = new Set<ChannelUse>();
  private readonly watchers = new Map<string, number>();
  /** Sessions let go of, unwatched once the hand-off time is over unless watched again. */
  private readonly released = new Set<string>();
  /** Sessions whose watch the server has confirmed on the current connection. */
  private readonly confirmed = new Set<string>();
  private letGo: ReturnType<typeof setTimeout> | null = null;
  private readonly listeners = new Set<Listener>();
  private online = false;
  private bus: boolean | null = null;
  readonly random: () => number;
  private readonly warn: (what: string, error: unknown) => void;

  constructor(private readonly deps: RtChannelDeps) {
    this.random = deps.random ?? Math.random;
    this.warn = deps.warn ?? ((what, e) => console.error(`realtime ${what}:`, e));
  }

  /** Starts the client (made on first use) and watches the session until `end`. */
  use(sessionId: string | null, handlers: ChannelHandlers): ChannelUse {
    const client = (this.client ??= this.deps.createClient({
      onMessage: (m) => this.dispatch(m),
      onStatus: (on) => this.status(on),
      onBus: (ok) => {
        this.bus = ok;
        this.notify();
      },
      onRevoked: (reason) => this.deps.onRevoked(reason),
      onFault: (e) => this.warn('fault', e),
    }));
    if (this.uses.size === 0) this.deps.net?.addEventListener('offline', this.probe);
    const u = new ChannelUse(this, sessionId, handlers, this.online);
    this.uses.add(u);
    if (sessionId !== null) {
      const n = this.watchers.get(sessionId) ?? 0;
      this.watchers.set(sessionId, n + 1);
      if (n === 0) client.watch(sessionId);
      // Already confirmed: the caller gets its use before it is told.
      else if (this.online && this.confirmed.has(sessionId)) setTimeout(() => u.watched(), 0);
    }
    client.start();
    return u;
  }

  /** @internal by ChannelUse.end */
  release(u: ChannelUse): void {
    if (!this.uses.delete(u)) return;
    const client = this.client!;
    const id = u.sessionId;
    if (id !== null) {
      const n = (this.watchers.get(id) ?? 1) - 1;
      if (n > 0) this.watchers.set(id, n);
      else this.watchers.delete(id);
    }
    if (id !== null) this.released.add(id);
    // Let go a moment later: the next screen of the same class (the lobby
    // handing over to the class) keeps the watch and the connection, so no
    // notice falls into a gap between them.
    this.letGo ??= setTimeout(() => {
      this.letGo = null;
      for (const r of this.released) {
        if (this.watchers.has(r)) continue;
        this.confirmed.delete(r);
        client.unwatch(r);
      }
      this.released.clear();
      // The home screens need no realtime.
      if (this.uses.size === 0) {
        this.deps.net?.removeEventListener('offline', this.probe);
        client.stop();
      }
    }, RELEASE_HANDOFF_MS);
  }

  readonly probe = (): void => {
    this.client?.probe();
  };

  isOnline(): boolean {
    return this.online;
  }

  busOk(): boolean | null {
    return this.bus;
  }

  readonly subscribe = (fn: Listener): (() => void) => {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  };

  /** @internal a listener's fault is reported and the others still run. */
  guard(what: string, f: () => void): void {
    try {
      f();
    } catch (e) {
      this.warn(what, e);
    }
  }

  private dispatch(m: RtMessage): void {
    if (m.type === 'watching') this.watchConfirmed(m.session_id);
    for (const u of [...this.uses]) {
      if (m.session_id === undefined || m.session_id === u.sessionId) this.guard(`handler of ${m.type}`, () => u.handlers.onMessage(m));
    }
  }

  /** An acknowledgement without a session id is taken for every watched session. */
  private watchConfirmed(sessionId: string | undefined): void {
    const ids = typeof sessionId === 'string' ? [sessionId] : [...this.watchers.keys()];
    for (const id of ids) if (this.watchers.has(id)) this.confirmed.add(id);
    for (const u of [...this.uses]) if (u.sessionId !== null && ids.includes(u.sessionId)) u.watched();
  }

  private status(on: boolean): void {
    // A new connection watches afresh.
    if (!on) this.confirmed.clear();
    this.online = on;
    for (const u of [...this.uses]) u.status(on);
    this.notify();
  }

  private notify(): void {
    for (const fn of [...this.listeners]) this.guard('listener', fn);
  }
}

/**
 * One screen's use of the channel: its offline flag (the socket down and
 * the grace since the screen opened over), the offline poll and the resync.
 */
export class ChannelUse {
  private graceOver = false;
  /** Notices may have been missed since the socket was last up. */
  private missed = false;
  /** The socket has been up since this screen opened: until then the screen's own reads cover it. */
  private wasUp = false;
  private readonly graceTimer: ReturnType<typeof setTimeout>;
  private pollTimer: ReturnType<typeof setTimeout> | null = null;
  private resyncTimer: ReturnType<typeof setTimeout> | null = null;
  private readonly listeners = new Set<Listener>();
  private ended = false;
  private toldWatched = false;

  constructor(
    private readonly channel: RtChannel,
    readonly sessionId: string | null,
    readonly handlers: ChannelHandlers,
    online: boolean,
  ) {
    this.graceTimer = setTimeout(() => {
      this.graceOver = true;
      this.changed();
    }, CONNECT_GRACE_MS);
    // The screen has just read everything: the first connection owes no resync.
    if (!online) this.startPolling();
  }

  get offline(): boolean {
    return this.graceOver && !this.channel.isOnline();
  }

  readonly subscribe = (fn: Listener): (() => void) => {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  };

  end(): void {
    if (this.ended) return;
    this.ended = true;
    clearTimeout(this.graceTimer);
    this.stopPolling();
    this.stopResync();
    this.listeners.clear();
    this.channel.release(this);
  }

  /** @internal by RtChannel: the server confirmed this use's watch. */
  watched(): void {
    if (this.ended || this.toldWatched || !this.channel.isOnline()) return;
    this.toldWatched = true;
    // A resync on its way reads the same.
    if (this.resyncTimer) return;
    const h = this.handlers;
    if (h.onWatched) this.channel.guard('watched', () => h.onWatched!());
  }

  /** @internal by RtChannel, on change only */
  status(online: boolean): void {
    if (this.ended) return;
    if (online) {
      this.stopPolling();
      // The first connection after the screen opened owes nothing, even after
      // offline polls: the screen read everything on opening and at each poll.
      if (!this.wasUp) this.missed = false;
      this.wasUp = true;
      if (this.missed) {
        this.resyncTimer = setTimeout(() => {
          this.resyncTimer = null;
          this.missed = false;
          this.channel.guard('resync', () => this.handlers.onResync());
        }, resyncDelayMs(this.channel.random()));
      }
    } else {
      this.missed = true;
      this.stopResync();
      this.startPolling();
    }
    this.changed();
  }

  private startPolling(): void {
    this.stopPolling();
    const poll = () => {
      this.missed = true;
      this.pollTimer = setTimeout(poll, FAST_POLL_MS);
      const h = this.handlers;
      this.channel.guard('offline poll', () => (h.onOfflinePoll ? h.onOfflinePoll() : h.onResync()));
    };
    this.pollTimer = setTimeout(poll, offlinePollFirstMs(this.channel.random()));
  }

  private stopPolling(): void {
    if (this.pollTimer) clearTimeout(this.pollTimer);
    this.pollTimer = null;
  }

  private stopResync(): void {
    if (this.resyncTimer) clearTimeout(this.resyncTimer);
    this.resyncTimer = null;
  }

  private changed(): void {
    for (const fn of [...this.listeners]) this.channel.guard('listener', fn);
  }
}

/** A revoked channel starts the session-lost flow, except for our own sign-out. */
export function reportRevocation(rtReason: string): void {
  const signedOut = signOutReasonOf(rtReason);
  if (signedOut) reportSessionLost(signedOut);
}

// ---- the application's channel ----

let appChannel: RtChannel | null = null;

function rtChannel(): RtChannel {
  return (appChannel ??= new RtChannel({
    createClient: (callbacks) =>
      new RtClient({
        url: RT_URL,
        // A failing token read is retried, never taken for "signed out".
        protocols: async () => rtProtocols(await getToken()),
        ...callbacks,
      }),
    onRevoked: reportRevocation,
    net: typeof window === 'undefined' ? null : window,
  }));
}

/** Asks the channel for a sign of life now (the board's own connection just dropped). */
export function probeRt(): void {
  appChannel?.probe();
}

const noSubscribe = () => () => {};

/** Watches the session while the screen is open; answers whether to show the offline state. */
export function useSessionChannel(sessionId: string | null | undefined, handlers: ChannelHandlers): boolean {
  const latest = useRef(handlers);
  latest.current = handlers;
  const [use, setUse] = useState<ChannelUse | null>(null);
  useEffect(() => {
    const u = rtChannel().use(sessionId ?? null, {
      onMessage: (m) => latest.current.onMessage(m),
      onResync: () => latest.current.onResync(),
      onOfflinePoll: () => {
        const h = latest.current;
        if (h.onOfflinePoll) h.onOfflinePoll();
        else h.onResync();
      },
      onWatched: () => latest.current.onWatched?.(),
    });
    setUse(u);
    return () => u.end();
  }, [sessionId]);
  return useSyncExternalStore(use ? use.subscribe : noSubscribe, () => use?.offline ?? false);
}

export function useRtOnline(): boolean {
  const ch = rtChannel();
  return useSyncExternalStore(ch.subscribe, () => ch.isOnline());
}

export function useRtBusOk(): boolean | null {
  const ch = rtChannel();
  return useSyncExternalStore(ch.subscribe, () => ch.busOk());
}

/** The polling interval of the class session and board on this screen (0: none). */
export function useSafetyPollMs(active: boolean): number {
  const [r] = useState(Math.random);
  const online = useRtOnline();
  const busOk = useRtBusOk();
  return safetyPollMs({ active, online, busOk }, r);
}
