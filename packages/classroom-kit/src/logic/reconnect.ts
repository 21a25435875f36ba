// Rejoining after the media connection was lost: the 60 s window, the
// jittered asks (a whole class may drop at once), one ask in flight, each
// bounded in time, and the asking that brings a student back from the
// "lost" page. Clock, random source and timers are injected.

import { jitteredMs } from './rt-pacing';
import { rejoinOutcome, type ClassView, type RejoinStep } from './workspace';

export const RECONNECT_WINDOW_MS = 60_000;
export const RECONNECT_RETRY_MS = 3_000;
export const REJOIN_ASK_TIMEOUT_MS = 4_000;
/** A hung ask is aborted this long after it was sent, so that a later tick may send a new one. */
export const REJOIN_ASK_ABORT_MS = 10_000;

export type LeaveReason = 'client' | 'duplicate' | 'removed' | 'roomDeleted' | 'lost' | 'other';
export type AfterLeave = 'ended' | 'switched' | 'rejoin' | 'ignore';

/** The server decides whether a student who was dropped or removed may come back. */
export function afterLeave(reason: LeaveReason, byChoice: boolean): AfterLeave {
  if (reason === 'client' || byChoice) return 'ignore';
  if (reason === 'roomDeleted') return 'ended';
  if (reason === 'duplicate') return 'switched';
  return 'rejoin';
}

/** Where the window counts from after a leave to rejoin from. */
export function lostAtOf(reason: LeaveReason, mark: number | undefined, now: number): number {
  if (mark !== undefined) return mark;
  // A room left as lost without its mark has used up its window.
  return reason === 'lost' ? now - RECONNECT_WINDOW_MS : now;
}

export function canStillRejoin(mark: number, now: number): boolean {
  return now - mark <= RECONNECT_WINDOW_MS;
}

export function rejoinRetryMs(r: number): number {
  return jitteredMs(RECONNECT_RETRY_MS, r);
}

/** Asks every 1.5 to 4.5 s, one always just after the window closes; the first at once once it has. */
export function rejoinDelay(mark: number, now: number, first: boolean, r: number): number {
  const t = mark + RECONNECT_WINDOW_MS + 1 - now;
  if (t <= 0) return first ? 0 : rejoinRetryMs(r);
  return Math.min(rejoinRetryMs(r), t);
}

export interface Timers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export const realTimers: Timers = {
  setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
  clearTimeout: (h) => globalThis.clearTimeout(h as ReturnType<typeof setTimeout>),
};

/** The promise's result if it settles within `ms`, else the fallback; the promise itself goes on. */
export function settleWithin<T, F>(promise: Promise<T>, ms: number, fallback: F, timers: Timers = realTimers): Promise<T | F> {
  return new Promise((resolve) => {
    const h = timers.setTimeout(() => resolve(fallback), Math.max(0, ms));
    promise.then(
      (v) => {
        timers.clearTimeout(h);
        resolve(v);
      },
      () => {
        timers.clearTimeout(h);
        resolve(fallback);
      },
    );
  });
}

/** One rejoin answer as the loop reads it. */
export type AskKind = RejoinStep | 'blocked';

export interface AskDeps<S> {
  now(): number;
  random(): number;
  timers: Timers;
  /** The entry attempt, without the lobby; aborted through the signal when it hangs. */
  ask(signal: AbortSignal): Promise<S>;
  kindOf(answer: S): AskKind;
  /** What a tick counts an ask as when it did not answer in time. */
  timedOut: S;
}

/** At most one ask in flight; a hung one is dropped by each tick after 4 s and aborted after 10 s. */
export class SingleAsk<S> {
  private current: { promise: Promise<S>; sentAt: number } | null = null;

  constructor(private readonly d: AskDeps<S>) {}

  get inFlight(): boolean {
    return this.current !== null;
  }

  /** The answer of the ask in flight (or of a new one), or `timedOut` 4 s after it was sent. */
  next(): Promise<S> {
    const c = this.current ?? this.send();
    return settleWithin(c.promise, c.sentAt + REJOIN_ASK_TIMEOUT_MS - this.d.now(), this.d.timedOut, this.d.timers);
  }

  private send(): { promise: Promise<S>; sentAt: number } {
    const abort = new AbortController();
    const sentAt = this.d.now();
    let c!: { promise: Promise<S>; sentAt: number };
    // Forgotten at the bound even if the request does not heed the abort.
    const h = this.d.timers.setTimeout(() => {
      abort.abort();
      if (this.current === c) this.current = null;
    }, REJOIN_ASK_ABORT_MS);
    const promise = (async () => this.d.ask(abort.signal))().finally(() => {
      this.d.timers.clearTimeout(h);
      if (this.current === c) this.current = null;
    });
    // Forgotten when it settles late: the tick that waited for it already moved on.
    promise.catch(() => undefined);
    c = { promise, sentAt };
    this.current = c;
    return c;
  }
}

export interface RejoinHandlers<S> {
  /** A notice already shown wins: the loop stops. */
  noticeShown(): boolean;
  view(): ClassView | null;
  joined(answer: S): void;
  ended(answer: S): void;
  lost(): void;
  blocked(answer: S): void;
}

/** The rejoin loop while the student is out of the class with a lost mark. */
export class RejoinLoop<S> {
  private lostAt: number | null = null;
  private timer: unknown = null;
  private gen = 0;

  constructor(
    private readonly d: AskDeps<S>,
    private readonly asks: SingleAsk<S>,
    private readonly h: RejoinHandlers<S>,
  ) {}

  get mark(): number | null {
    return this.lostAt;
  }

  start(lostAt: number): void {
    this.stop();
    this.lostAt = lostAt;
    this.schedule(true);
  }

  stop(): void {
    this.gen += 1;
    if (this.timer !== null) this.d.timers.clearTimeout(this.timer);
    this.timer = null;
    this.lostAt = null;
  }

  private schedule(first: boolean): void {
    const mark = this.lostAt;
    if (mark === null) return;
    const gen = this.gen;
    this.timer = this.d.timers.setTimeout(() => {
      this.timer = null;
      if (gen === this.gen) void this.tick(gen);
    }, rejoinDelay(mark, this.d.now(), first, this.d.random()));
  }

  private async tick(gen: number): Promise<void> {
    if (this.h.noticeShown()) return this.stop();
    const answer = await this.asks.next();
    if (gen !== this.gen || this.lostAt === null) return;
    if (this.h.noticeShown()) return this.stop();
    const kind = this.d.kindOf(answer);
    if (kind === 'blocked') {
      this.stop();
      return this.h.blocked(answer);
    }
    const expired = !canStillRejoin(this.lostAt, this.d.now());
    switch (rejoinOutcome(kind, { view: this.h.view(), expired })) {
      case 'joined':
        this.stop();
        return this.h.joined(answer);
      case 'ended':
        this.stop();
        return this.h.ended(answer);
      case 'lost':
        // The mark stays: the "lost" page asks again from it.
        this.gen += 1;
        return this.h.lost();
      case 'retry':
        return this.schedule(false);
    }
  }
}

export interface ComeBackHandlers<S> {
  /** Whether the platform says there is no network at all. */
  offline(): boolean;
  /** Calls back once the platform reports the network is back; gives the unsubscribe. */
  onOnline(fn: () => void): () => void;
  joined(answer: S): void;
  blocked(answer: S): void;
  ended(answer: S): void;
}

/**
 * Coming back from the "lost" page: asks while the page is shown, never
 * while offline, again after 1.5 to 4.5 s on a failure, and stops at an
 * answer that needs the student (lobby, other device, device check).
 */
export class ComeBack<S> {
  private running = false;
  private timer: unknown = null;
  private unsubscribe: (() => void) | null = null;
  private gen = 0;

  constructor(
    private readonly d: AskDeps<S>,
    private readonly asks: SingleAsk<S>,
    private readonly h: ComeBackHandlers<S>,
  ) {}

  get active(): boolean {
    return this.running;
  }

  start(): void {
    if (this.running) return;
    this.running = true;
    this.gen += 1;
    this.step(this.gen);
  }

  stop(): void {
    this.running = false;
    this.gen += 1;
    if (this.timer !== null) this.d.timers.clearTimeout(this.timer);
    this.timer = null;
    this.unsubscribe?.();
    this.unsubscribe = null;
  }

  /** One ask now (the page's button); true when it brought the student back in. */
  async askOnce(): Promise<boolean> {
    const answer = await this.asks.next();
    return this.apply(answer, false) === 'joined';
  }

  private step(gen: number): void {
    if (gen !== this.gen) return;
    if (this.h.offline()) {
      this.unsubscribe = this.h.onOnline(() => {
        this.unsubscribe?.();
        this.unsubscribe = null;
        this.step(gen);
      });
      return;
    }
    void this.asks.next().then((answer) => {
      if (gen !== this.gen) return;
      if (this.apply(answer, true) === 'retry') {
        this.timer = this.d.timers.setTimeout(() => {
          this.timer = null;
          this.step(gen);
        }, rejoinRetryMs(this.d.random()));
      }
    });
  }

  private apply(answer: S, fromLoop: boolean): 'joined' | 'retry' | 'done' {
    const kind = this.d.kindOf(answer);
    if (kind === 'error') return fromLoop ? 'retry' : 'done';
    this.stop();
    if (kind === 'room') {
      this.h.joined(answer);
      return 'joined';
    }
    if (kind === 'blocked') this.h.blocked(answer);
    else if (kind === 'flash') this.h.ended(answer);
    return 'done';
  }
}
