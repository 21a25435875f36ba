// One controller per process for focus mode: the room feeds it the class
// session and the health of the control channel; it locks and unlocks the
// device, turns device events into reports, and delivers every report to
// the server through the outbox, oldest first, with back-off.
//
// Order is held by three chains: device commands run one at a time and
// read the state when they start (so a lock never overtakes an unlock
// queued before it); report pushes run one at a time (LOCKED is queued only
// once LOCKING is in); and at most one drain runs, after the pushes.

import {
  FOCUS_OFFLINE_UNLOCK_MS,
  OUTBOX_MAX_SERVER_FAILS,
  OUTBOX_RETRY_MAX_MS,
  OUTBOX_RETRY_MIN_MS,
  focusReportOf,
  focusViewOf,
  initialLinkWatch,
  msUntilOfflineUnlock,
  nextLinkWatch,
  sameFocusView,
  type FocusBridge,
  type FocusBridgeEvent,
  type FocusCapability,
  type FocusReport,
  type FocusRoom,
  type FocusView,
  type LinkWatch,
} from '@moravine/classroom-kit/logic/focus';
import { classifyError } from './errors';
import { defaultCanSend, defaultFocusOutbox, type FocusOutbox } from './focus-outbox';

export { FOCUS_OFFLINE_UNLOCK_MS };

/**
 * How a failed send is treated: `network` waits and retries; `server`
 * retries up to a limit; `refused` drops the report; `later` keeps it and
 * retries with back-off (the server asked to slow down, or nobody is
 * signed in right now).
 */
export type FocusSendFailure = 'network' | 'server' | 'refused' | 'later';

export function classifyFocusFailure(e: unknown): FocusSendFailure {
  const a = classifyError(e);
  if (a.kind !== 'graphql') return a.kind;
  // Neither is about the report itself: a sign-in or some patience delivers it.
  if (a.code === 'RATE_LIMITED' || a.code === 'UNAUTHENTICATED') return 'later';
  return 'refused';
}

/** A `false` answer is tried once more, then counted as delivered. */
export const FOCUS_MAX_DECLINES = 2;

export interface FocusControllerDeps {
  bridge: FocusBridge;
  /** Sends one report; rejects on failure; the server's answer is returned. */
  report(sessionId: string, report: FocusReport): Promise<unknown>;
  outbox?: FocusOutbox;
  canSend?: () => boolean | Promise<boolean>;
  classify?: (e: unknown) => FocusSendFailure;
  now?: () => number;
  warn?: (message: string, detail?: unknown) => void;
}

export type FocusViewListener = (view: FocusView) => void;

type Timer = ReturnType<typeof setTimeout>;

const isoAt = (ms: number): string => new Date(ms).toISOString();

export class FocusController {
  private readonly bridge: FocusBridge;
  private readonly send: FocusControllerDeps['report'];
  private readonly outbox: FocusOutbox;
  private readonly canSend: () => boolean | Promise<boolean>;
  private readonly classify: (e: unknown) => FocusSendFailure;
  private readonly now: () => number;
  private readonly warn: (message: string, detail?: unknown) => void;

  private room: FocusRoom | null = null;
  private locked = false;
  private locking = false;
  private failed = false;
  private captureOn = false;
  private wsOnline = true;
  private watch: LinkWatch = initialLinkWatch;
  private offlineAt: number | null = null;
  private gqlOkAt = -Infinity;
  private offlineTimer: Timer | null = null;

  private commands: Promise<void> = Promise.resolve();
  private pushes: Promise<void> = Promise.resolve();
  private draining: Promise<void> | null = null;
  private drainAgain = false;
  private retryTimer: Timer | null = null;
  private retryMs = OUTBOX_RETRY_MIN_MS;
  private serverFails = new Map<number, number>();
  private declines = new Map<number, number>();

  private unsubscribe: (() => void) | null = null;
  private listeners = new Set<FocusViewListener>();
  private last: FocusView = { focus: 'off', locked: false, failed: false };
  private caps: Promise<readonly FocusCapability[]> | null = null;

  constructor(deps: FocusControllerDeps) {
    this.bridge = deps.bridge;
    this.send = deps.report;
    this.outbox = deps.outbox ?? defaultFocusOutbox();
    this.canSend = deps.canSend ?? (() => defaultCanSend());
    this.classify = deps.classify ?? classifyFocusFailure;
    this.now = deps.now ?? Date.now;
    this.warn = deps.warn ?? ((m, d) => console.warn(`[focus] ${m}`, d ?? ''));
    // Handed around as plain functions (the sign-out and session-lost flows).
    for (const k of ['enter', 'setWsOnline', 'gqlOk', 'retryLock', 'unlockAll', 'view', 'subscribe', 'settled'] as const) {
      (this as Record<typeof k, unknown>)[k] = (this[k] as (...a: never[]) => unknown).bind(this);
    }
  }

  // ---- inputs ----

  /** The class session was read while in the room. */
  enter(room: FocusRoom): void {
    const prev = this.room;
    if (!prev || prev.sessionId !== room.sessionId) this.failed = false;
    else if (!prev.focusOn && room.focusOn) this.failed = false;
    this.room = { sessionId: room.sessionId, focusOn: room.focusOn, captureBlock: room.captureBlock };
    this.unsubscribe ??= this.bridge.subscribe((e) => this.onDeviceEvent(e));
    void this.reconcile();
    this.kick();
  }

  setWsOnline(online: boolean): void {
    this.wsOnline = online;
    this.tick(online);
  }

  /** A good class-session read: the school is reachable even if the channel is not. */
  gqlOk(): void {
    this.gqlOkAt = this.now();
    this.tick(true);
    // The count starts again from this read.
    if (!this.wsOnline) this.tick(false);
  }

  retryLock(): void {
    if (!this.failed) return;
    this.failed = false;
    void this.reconcile();
  }

  /** The only way out of the room; resolves once the device is unlocked. */
  unlockAll(opts: { offline?: boolean } = {}): Promise<void> {
    const linkDown = opts.offline === true || this.watch.downSince !== null;
    const room = this.room;
    if (room && (this.locked || this.locking) && this.offlineAt === null && linkDown) {
      void this.queue(room.sessionId, { event: 'UNLOCKED_OFFLINE', occurredAt: isoAt(this.now()) });
    }
    this.room = null;
    this.failed = false;
    this.offlineAt = null;
    this.watch = initialLinkWatch;
    this.clearOfflineTimer();
    this.unsubscribe?.();
    this.unsubscribe = null;
    this.recompute();
    return this.command(async () => {
      await this.bridge.setCaptureBlock(false).catch(() => undefined);
      this.captureOn = false;
      await this.bridge.unlock().catch(() => undefined);
      this.locked = false;
      this.kick();
    });
  }

  // ---- outputs ----

  view(): FocusView {
    return this.last;
  }

  subscribe(listener: FocusViewListener): () => void {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  }

  /** Waits until commands, pushes and the drain are all idle. */
  async settled(): Promise<void> {
    for (;;) {
      const c = this.commands;
      const p = this.pushes;
      const d = this.draining;
      await Promise.all([c, p, d]);
      if (c === this.commands && p === this.pushes && this.draining === null) return;
    }
  }

  // ---- the device ----

  private recompute(): void {
    const next = focusViewOf({ room: this.room, locked: this.locked, failed: this.failed, offlineAt: this.offlineAt });
    if (sameFocusView(next, this.last)) return;
    this.last = next;
    for (const l of [...this.listeners]) {
      try {
        l(next);
      } catch (e) {
        this.warn('view listener failed', e);
      }
    }
  }

  private capabilities(): Promise<readonly FocusCapability[]> {
    this.caps ??= this.bridge.capabilities().catch((e: unknown) => {
      this.warn('capabilities not known', e);
      return [];
    });
    return this.caps;
  }

  /** One job on the command chain; a failing job is ignored. */
  private command(job: () => Promise<void>): Promise<void> {
    const run = this.commands
      .then(job)
      .catch((e: unknown) => this.warn('device command failed', e))
      .then(() => this.recompute());
    this.commands = run;
    return run;
  }

  private reconcile(): Promise<void> {
    this.recompute();
    return this.command(async () => {
      const caps = await this.capabilities();
      const room = this.room;
      const want = room !== null && room.focusOn && this.offlineAt === null && !this.failed;
      if (want && !this.locked && !caps.includes('FOCUS_LOCK')) {
        // The server learnt at join that this device cannot lock: nothing to report.
        this.failed = true;
      } else if (want && !this.locked) {
        const sessionId = room.sessionId;
        this.locking = true;
        this.recompute();
        const lockingQueued = this.queue(sessionId, { state: 'LOCKING' });
        // LOCKED and FAILED go on the push chain at once, behind LOCKING: a
        // device event the moment the lock takes must not overtake LOCKED.
        try {
          await this.bridge.lock();
          this.locked = true;
          const still = this.room;
          if (still && still.sessionId === sessionId && still.focusOn) {
            void this.queue(sessionId, { state: 'LOCKED', occurredAt: isoAt(this.now()) });
          }
          await lockingQueued;
        } catch (e) {
          this.warn('lock failed', e);
          this.failed = true;
          void this.queue(sessionId, { state: 'FAILED', reason: 'OS_ERROR', event: 'LOCK_FAILED', occurredAt: isoAt(this.now()) });
          await lockingQueued;
        } finally {
          this.locking = false;
        }
      }
      if (this.locked && !(this.room?.focusOn && this.offlineAt === null)) {
        await this.bridge.unlock().catch(() => undefined);
        this.locked = false;
      }
      const wantCapture = !!this.room?.captureBlock && caps.includes('CAPTURE_BLOCK');
      if (wantCapture !== this.captureOn) {
        try {
          await this.bridge.setCaptureBlock(wantCapture);
          this.captureOn = wantCapture;
        } catch (e) {
          // Tried again at the next session read; the student is never held back by it.
          this.warn('capture block not changed', e);
        }
      }
    });
  }

  private onDeviceEvent(e: FocusBridgeEvent): void {
    const room = this.room;
    if (!room || !this.locked) return;
    void this.queue(room.sessionId, focusReportOf(e));
  }

  // ---- the link ----

  private clearOfflineTimer(): void {
    if (this.offlineTimer !== null) clearTimeout(this.offlineTimer);
    this.offlineTimer = null;
  }

  private tick(healthy: boolean): void {
    const now = this.now();
    const before = this.watch;
    this.watch = nextLinkWatch(before, healthy, now);
    this.clearOfflineTimer();
    if (healthy) this.recovered();
    else if (this.watch.unlocked && !before.unlocked) this.onOfflineUnlock(now);
    const wait = msUntilOfflineUnlock(this.watch, now);
    if (wait !== null) this.offlineTimer = setTimeout(() => this.tick(this.wsOnline), wait);
  }

  private onOfflineUnlock(now: number): void {
    const room = this.room;
    if (!room || !(this.locked || this.locking)) return;
    this.offlineAt = now;
    void this.queue(room.sessionId, { event: 'UNLOCKED_OFFLINE', occurredAt: isoAt(now) });
    void this.reconcile();
  }

  private recovered(): void {
    if (this.offlineAt !== null) {
      this.offlineAt = null;
      void this.reconcile();
    }
    this.kick();
  }

  /** In a room the link is down while the watch counts and no good read came since. */
  private linkUp(): boolean {
    if (!this.room) return true;
    const since = this.watch.downSince;
    return since === null || this.gqlOkAt >= since;
  }

  // ---- reports ----

  /** Resolves once the report is in the outbox (or its push failed). */
  private queue(sessionId: string, report: FocusReport): Promise<void> {
    const run = this.pushes
      .then(() => this.outbox.push(sessionId, report))
      .catch((e: unknown) => this.warn('report not queued', e))
      .then(() => this.kick());
    this.pushes = run;
    return run;
  }

  private kick(): void {
    if (this.draining) {
      this.drainAgain = true;
      return;
    }
    if (this.retryTimer !== null) clearTimeout(this.retryTimer);
    this.retryTimer = null;
    const run = this.drain()
      .catch((e: unknown) => {
        this.warn('delivery failed', e);
        this.retryLater();
      })
      .finally(() => {
        this.draining = null;
        if (this.drainAgain) {
          this.drainAgain = false;
          this.kick();
        }
      });
    this.draining = run;
  }

  private retryLater(): void {
    if (this.retryTimer !== null) clearTimeout(this.retryTimer);
    this.retryTimer = setTimeout(() => {
      this.retryTimer = null;
      this.kick();
    }, this.retryMs);
    this.retryMs = Math.min(2 * this.retryMs, OUTBOX_RETRY_MAX_MS);
  }

  private async mayDeliver(): Promise<boolean> {
    if (!this.linkUp()) return false;
    try {
      return (await this.canSend()) === true;
    } catch {
      return false;
    }
  }

  private async drain(): Promise<void> {
    await this.pushes;
    const acked = new Set<number>();
    for (;;) {
      const item = (await this.outbox.list())[0];
      if (!item) {
        this.retryMs = OUTBOX_RETRY_MIN_MS;
        return;
      }
      // An ack that did not take would otherwise send the same item forever.
      if (acked.has(item.id)) throw new Error(`report ${item.id} still queued after its ack`);
      if (!(await this.mayDeliver())) return this.retryLater();
      if (!(await this.deliver(item.id, item.sessionId, item.report))) return this.retryLater();
      this.serverFails.delete(item.id);
      this.declines.delete(item.id);
      this.retryMs = OUTBOX_RETRY_MIN_MS;
      acked.add(item.id);
      await this.outbox.ack(item.id);
    }
  }

  /** True when the item is done with: delivered, or dropped for good. */
  private async deliver(id: number, sessionId: string, report: FocusReport): Promise<boolean> {
    try {
      const answer = await this.send(sessionId, report);
      if (answer !== false) return true;
      const n = (this.declines.get(id) ?? 0) + 1;
      this.declines.set(id, n);
      this.warn(`server answered false to report ${id} (${n} of ${FOCUS_MAX_DECLINES})`, report);
      return n >= FOCUS_MAX_DECLINES;
    } catch (e) {
      switch (this.classify(e)) {
        case 'network':
        case 'later':
          return false;
        case 'refused':
          this.warn(`report ${id} refused; dropped`, e);
          return true;
        case 'server': {
          const n = (this.serverFails.get(id) ?? 0) + 1;
          this.serverFails.set(id, n);
          if (n < OUTBOX_MAX_SERVER_FAILS) return false;
          this.warn(`report ${id} failed ${n} times on the server; dropped`, e);
          return true;
        }
      }
    }
  }
}
