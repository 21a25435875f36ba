// The activities read of one room: paced re-reads for class-wide notices,
// growing jittered retries after a failure, and a 10 s poll while the
// channel or the media is lost. No read is retried by the GraphQL client.

import { FAST_POLL_MS, globalTimers, pacedRefetch, RT_SPREAD_MS, type Pacer, type PacerTimers } from '@moravine/classroom-kit/logic/rt-pacing';
import { activitiesRetryMs } from './retry';

export interface ReaderState {
  inRoom: boolean;
  /** The realtime channel or the media connection is lost. */
  lost: boolean;
  /** The controller is asking for a new token. */
  paused: boolean;
}

export interface ReaderDeps {
  query(): Promise<unknown>;
  timers?: PacerTimers;
  random?: () => number;
}

export class ActivitiesReader {
  readonly refetch: Pacer;
  private readonly timers: PacerTimers;
  private readonly random: () => number;
  private state: ReaderState = { inRoom: false, lost: false, paused: false };
  private failures = 0;
  private retry: unknown = null;
  private poll: unknown = null;
  private disposed = false;

  constructor(private readonly deps: ReaderDeps) {
    this.timers = deps.timers ?? globalTimers;
    this.random = deps.random ?? Math.random;
    this.refetch = pacedRefetch(() => this.readOnce(), { timers: this.timers, random: this.random, maxMs: RT_SPREAD_MS });
  }

  setState(next: ReaderState): void {
    const entered = next.inRoom && !this.state.inRoom;
    this.state = next;
    if (!next.inRoom || next.lost) this.stopRetry();
    if (!next.inRoom) this.refetch.cancel();
    this.armPoll();
    if (entered) this.refetch();
  }

  /** A read now (own action, a command aimed at this device). */
  read(): Promise<unknown> {
    return this.readOnce();
  }

  dispose(): void {
    this.disposed = true;
    this.refetch.cancel();
    this.stopRetry();
    this.stopPoll();
  }

  private async readOnce(): Promise<unknown> {
    if (this.disposed || !this.state.inRoom) return;
    try {
      const r = await this.deps.query();
      this.failures = 0;
      this.stopRetry();
      return r;
    } catch {
      this.failures += 1;
      if (this.state.inRoom && !this.state.lost && !this.disposed) {
        this.stopRetry();
        this.retry = this.timers.setTimeout(() => {
          this.retry = null;
          this.refetch();
        }, activitiesRetryMs(this.failures, this.random()));
      }
    }
  }

  private armPoll(): void {
    const want = this.state.inRoom && this.state.lost && !this.state.paused;
    if (!want) return this.stopPoll();
    if (this.poll !== null) return;
    const tick = () => {
      this.poll = this.timers.setTimeout(() => {
        this.refetch();
        tick();
      }, FAST_POLL_MS);
    };
    tick();
  }

  private stopRetry(): void {
    if (this.retry !== null) this.timers.clearTimeout(this.retry);
    this.retry = null;
  }

  private stopPoll(): void {
    if (this.poll !== null) this.timers.clearTimeout(this.poll);
    this.poll = null;
  }
}
