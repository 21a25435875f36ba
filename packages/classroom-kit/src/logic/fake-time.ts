// A clock and timers for tests that move only when the test says so, and a
// flush that lets the promise callbacks of what fired run out.

import type { Timers } from './reconnect';

export const flush = async (): Promise<void> => {
  for (let i = 0; i < 20; i++) await Promise.resolve();
};

export class FakeTime implements Timers {
  now = 0;
  private seq = 0;
  readonly timers = new Map<number, { at: number; fn: () => void }>();
  setTimeout = (fn: () => void, ms: number): unknown => {
    const id = ++this.seq;
    this.timers.set(id, { at: this.now + Math.max(0, ms), fn });
    return id;
  };
  clearTimeout = (h: unknown): void => void this.timers.delete(h as number);
  /** Delays of the timers now pending, from now. */
  pending(): number[] {
    return [...this.timers.values()].map((t) => t.at - this.now).sort((a, b) => a - b);
  }
  /** Fires the earliest timer; false when none is left. */
  async next(): Promise<boolean> {
    await flush();
    const due = [...this.timers.entries()].sort((a, b) => a[1].at - b[1].at || a[0] - b[0])[0];
    if (!due) return false;
    this.timers.delete(due[0]);
    this.now = Math.max(this.now, due[1].at);
    due[1].fn();
    await flush();
    return true;
  }
  /** Moves the clock on by `ms`, firing what falls due in order. */
  advance(ms: number): Promise<void> {
    return this.advanceTo(this.now + ms);
  }
  /** Moves the clock to `at`, firing what falls due in order. */
  async advanceTo(at: number): Promise<void> {
    await flush();
    for (;;) {
      const due = [...this.timers.entries()].filter(([, t]) => t.at <= at).sort((a, b) => a[1].at - b[1].at || a[0] - b[0])[0];
      if (!due) break;
      this.timers.delete(due[0]);
      this.now = due[1].at;
      due[1].fn();
      await flush();
    }
    this.now = at;
  }
}
