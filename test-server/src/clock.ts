// The server's wall clock. Tests set or move it; everything the server
// stamps (server_now, server_ts, undo windows, deadlines) reads it. Rate
// limits and timers run on real monotonic time instead, so moving the
// clock never fakes silence or floods.

export interface Clock {
  now(): number;
  /** Jump to an absolute time; the clock keeps running from there unless frozen. */
  set(ms: number): void;
  advance(ms: number): void;
  freeze(frozen: boolean): void;
  readonly frozen: boolean;
  /** Back to real time. */
  reset(): void;
}

export function createClock(real: () => number = Date.now): Clock {
  let offset = 0;
  let frozenAt: number | null = null;
  return {
    now: () => (frozenAt ?? real() + offset),
    set(ms) {
      if (frozenAt !== null) frozenAt = ms;
      else offset = ms - real();
    },
    advance(ms) {
      if (frozenAt !== null) frozenAt += ms;
      else offset += ms;
    },
    freeze(on) {
      if (on && frozenAt === null) frozenAt = real() + offset;
      if (!on && frozenAt !== null) {
        offset = frozenAt - real();
        frozenAt = null;
      }
    },
    get frozen() {
      return frozenAt !== null;
    },
    reset() {
      offset = 0;
      frozenAt = null;
    },
  };
}
