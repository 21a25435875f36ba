// Countdowns anchored on the server time of a read plus the monotonic time
// since this device first saw that read. The device's own clock is never
// compared with server times: it may be minutes off, or jump.

import { CLOCK_ANCHORS } from './constants';

export class ActivityClock {
  /** serverNow → monotonic ms of its first sight, oldest first. */
  private readonly anchors = new Map<string, number>();

  constructor(private readonly mono: () => number = () => performance.now()) {}

  /** Monotonic milliseconds of this clock. */
  now(): number {
    return this.mono();
  }

  private anchorOf(serverNow: string): number {
    let at = this.anchors.get(serverNow);
    if (at === undefined) {
      at = this.mono();
      this.anchors.set(serverNow, at);
      if (this.anchors.size > CLOCK_ANCHORS) this.anchors.delete(this.anchors.keys().next().value as string);
    }
    return at;
  }

  /** Milliseconds since this device first saw the read. */
  elapsedMs(serverNow: string): number {
    return Math.max(0, this.mono() - this.anchorOf(serverNow));
  }

  /** The server's time now, as estimated from the read. */
  serverTimeMs(serverNow: string): number {
    return Date.parse(serverNow) + this.elapsedMs(serverNow);
  }

  /** Whole seconds left until `endsAt`, rounded up; never negative. */
  remainingS(endsAt: string, serverNow: string): number {
    const ms = Date.parse(endsAt) - Date.parse(serverNow) - this.elapsedMs(serverNow);
    if (!Number.isFinite(ms)) return 0;
    return Math.max(0, Math.ceil(ms / 1000));
  }
}

/** The room's one clock, so a component rebuilt with an old read keeps the same anchor. */
export const activityClock = new ActivityClock();

/** "m:ss", minutes not padded. */
export function mss(s: number): string {
  const v = Math.max(0, Math.floor(s));
  return `${Math.floor(v / 60)}:${String(v % 60).padStart(2, '0')}`;
}

/** "m:ss", or "h:mm:ss" past an hour. */
export function playbackPos(s: number): string {
  const v = Math.max(0, Math.floor(s));
  if (v < 3600) return mss(v);
  const h = Math.floor(v / 3600);
  return `${h}:${String(Math.floor((v % 3600) / 60)).padStart(2, '0')}:${String(v % 60).padStart(2, '0')}`;
}
