// How a class of devices keeps off the server's back: a whole class may
// reconnect and re-read at once (a server restart, a class-wide notice), so
// every wait below carries its own random share. Random values r are in [0, 1).

export const PING_MS = 25_000;
/** Silence after a ping that drops the socket. */
export const PONG_WAIT_MS = 4_000;
export const FAST_POLL_MS = 10_000;
/** Offline poll, and the safety poll while the bus is not known healthy. */
export const POLL_MS = FAST_POLL_MS;
export const SAFE_POLL_MS = 60_000;
export const SAFE_POLL_JITTER_MS = 15_000;
export const RECONNECT_BASE_MS = 1_000;
export const RECONNECT_CAP_MS = 8_000;
/** Spread of a re-read a class-wide notice triggers. */
export const RT_SPREAD_MS = 500;
/** Spread of the re-read after a reconnection. */
export const RESYNC_SPREAD_MS = 2_000;
export const HANDS_DEBOUNCE_MS = 300;
/** After entering a room, how long a missing channel goes unmentioned. */
export const CONNECT_GRACE_MS = 5_000;

/** Not finite or not above 0 gives 0; above 1 gives 1. */
export function clampRandom(r: number): number {
  if (!Number.isFinite(r) || r <= 0) return 0;
  return r > 1 ? 1 : r;
}

/**
 * Wait before reconnection attempt n (from 1 after each loss): under a
 * second for the first, then equal jitter over a doubling base capped at
 * 8 s, so a restarted server is not met by the whole class at once.
 */
export function reconnectDelayMs(attempt: number, r: number): number {
  const c = clampRandom(r);
  if (!(attempt >= 2)) return Math.floor(c * RECONNECT_BASE_MS);
  const b = Math.min(RECONNECT_CAP_MS, RECONNECT_BASE_MS * 2 ** (attempt - 1));
  return Math.floor(b / 2 + (c * b) / 2);
}

export interface SafetyPollState {
  active: boolean;
  online: boolean;
  /** true, false or not known (null). */
  busOk: boolean | null;
}

/**
 * The polling interval of the class session and board in class; 0 means no
 * polling (inactive, or the socket is down and the offline poll takes over).
 * `r` is chosen once per screen.
 */
export function safetyPollMs(s: SafetyPollState, r: number): number {
  if (!s.active || !s.online) return 0;
  if (s.busOk !== true) return FAST_POLL_MS;
  return SAFE_POLL_MS + Math.floor(clampRandom(r) * SAFE_POLL_JITTER_MS);
}

export function offlinePollFirstMs(r: number): number {
  return 5_000 + Math.floor(clampRandom(r) * 5_000);
}

export function resyncDelayMs(r: number): number {
  return spreadDelayMs(RESYNC_SPREAD_MS, r);
}

export function spreadDelayMs(maxMs: number, r: number): number {
  return Math.floor(clampRandom(r) * Math.max(0, maxMs));
}

/** Between half and one and a half times the base; the mean is the base. */
export function jitteredMs(base: number, r: number): number {
  return Math.floor(Math.max(0, base) * (0.5 + clampRandom(r)));
}

export interface RtReads {
  session: boolean;
  board: boolean;
}

/** What a change notice's `parts` ask to re-read; nothing known means both. */
export function rtReadsOf(parts: unknown): RtReads {
  const both = { session: true, board: true };
  if (!Array.isArray(parts)) return both;
  const session = parts.includes('session');
  const board = parts.includes('board');
  return session || board ? { session, board } : both;
}

export interface PacerTimers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(h: unknown): void;
  /** Monotonic milliseconds. */
  now(): number;
}

export const globalTimers: PacerTimers = {
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
  now: () => performance.now(),
};

export interface PacerOptions {
  /** Spread of `soon`; default 500 ms. */
  maxMs?: number;
  /** Default 0. */
  debounceMs?: number;
  /** Longest a debounced batch waits from its first call; default debounce + spread + 1,000 ms. */
  maxWaitMs?: number;
  random?: () => number;
  timers?: PacerTimers;
}

/** Calling it reads now (a command aimed at this device, or the user's own action). */
export interface Pacer {
  (): void;
  /** A class-wide notice: read within the spread, merged with a pending read. */
  soon(): void;
  /** As `soon` with this spread and no debounce (after a reconnection). */
  within(ms: number): void;
  /** Drops the pending timer and any owed read. */
  cancel(): void;
}

/**
 * One re-read, paced. A read is never run twice at once: asked for while one
 * is in flight, it is owed and runs once after, so the last read always
 * starts after the last request. A failed read is dropped; the next notice
 * or reconnection reads again.
 */
export function pacedRefetch(read: () => unknown, opts: PacerOptions = {}): Pacer {
  const spread = Math.max(0, opts.maxMs ?? RT_SPREAD_MS);
  const debounce = Math.max(0, opts.debounceMs ?? 0);
  const maxWait = opts.maxWaitMs ?? debounce + spread + 1_000;
  const random = opts.random ?? Math.random;
  const t = opts.timers ?? globalTimers;
  let timer: unknown = null;
  let batchStart = 0;
  let inFlight = false;
  let owed = false;

  const clear = () => {
    if (timer !== null) t.clearTimeout(timer);
    timer = null;
  };

  const arm = (ms: number) => {
    clear();
    timer = t.setTimeout(() => {
      timer = null;
      now();
    }, ms);
  };

  const now = () => {
    clear();
    if (inFlight) {
      owed = true;
      return;
    }
    inFlight = true;
    let done: Promise<unknown>;
    try {
      done = Promise.resolve(read());
    } catch {
      done = Promise.resolve();
    }
    void done
      .catch(() => {})
      .then(() => {
        inFlight = false;
        if (owed) {
          owed = false;
          now();
        }
      });
  };

  const schedule = (spreadMs: number, debounceMs: number) => {
    const delay = debounceMs + spreadDelayMs(spreadMs, random());
    if (timer === null) {
      batchStart = t.now();
      arm(delay);
      return;
    }
    if (debounceMs === 0) return;
    const latest = batchStart + maxWait - t.now();
    arm(Math.max(0, Math.min(delay, latest)));
  };

  const pacer = (() => now()) as Pacer;
  pacer.soon = () => schedule(spread, debounce);
  pacer.within = (ms) => schedule(ms, 0);
  pacer.cancel = () => {
    clear();
    owed = false;
  };
  return pacer;
}
