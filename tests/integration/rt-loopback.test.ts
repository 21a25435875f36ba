// A whole class on one hub: 250 channel clients over loopback sockets, a
// hub restart, and how their reconnections spread. Sends only to 127.0.0.1
// and stops every client at the end.

import { afterAll, beforeAll, expect, it } from 'vitest';
import { WebSocket } from 'ws';
import { RtClient, type RtSocket, type RtTimers } from '../../src/lib/rt';
import type { SchoolServer } from '../../test-server/src/server';
import { sleep, testServer } from '../../test-server/src/testing/harness';
import { seededRandom } from '@moravine/classroom-kit/logic/seeded-random';

const CLASS_SIZE = 250;
const S = 'ses-toan-12';

let server: SchoolServer;
const clients: RtClient[] = [];

beforeAll(async () => {
  server = await testServer();
});

afterAll(async () => {
  for (const c of clients) c.stop();
  await server.close();
});

/** Waits, without a time of its own, until `done`: the test's own timeout bounds it. */
async function until(done: () => boolean): Promise<void> {
  while (!done()) await sleep(5);
}

/**
 * The clients' timers on one clock of the test's, each client's tagged: the
 * reconnection delays are then what the clients chose, not what a busy
 * machine made of them.
 */
class ManualClock {
  now = 0;
  private nextId = 1;
  private readonly due = new Map<number, { owner: number; at: number; fn: () => void; every: number | null }>();
  timersOf(owner: number): RtTimers {
    const add = (fn: () => void, ms: number, every: number | null) => {
      const id = this.nextId++;
      this.due.set(id, { owner, at: this.now + Math.max(0, ms), fn, every });
      return id;
    };
    return {
      setTimeout: (fn, ms) => add(fn, ms, null),
      clearTimeout: (h) => void this.due.delete(h as number),
      setInterval: (fn, ms) => add(fn, ms, ms),
      clearInterval: (h) => void this.due.delete(h as number),
    };
  }
  /** Whether `owner` has a one-off timer waiting (a retry). */
  waiting(owner: number): boolean {
    for (const t of this.due.values()) if (t.owner === owner && t.every === null) return true;
    return false;
  }
  /** Runs every timer due by `to`, in time order; answers whose ran. */
  advanceTo(to: number): Set<number> {
    const ran = new Set<number>();
    for (;;) {
      let pick: number | null = null;
      for (const [id, t] of this.due) if (t.at <= to && (pick === null || t.at < this.due.get(pick)!.at)) pick = id;
      if (pick === null) break;
      const t = this.due.get(pick)!;
      this.now = t.at;
      if (t.every === null) this.due.delete(pick);
      else t.at += t.every;
      t.fn();
      ran.add(t.owner);
    }
    this.now = to;
    return ran;
  }
}

it('250 clients reconnect after a hub restart spread over the first second, not in one burst', async () => {
  const clock = new ManualClock();
  // Per client, on the test's clock: when it saw the loss, and when it was back.
  const lostAt: (number | null)[] = new Array(CLASS_SIZE).fill(null);
  const backAt: (number | null)[] = new Array(CLASS_SIZE).fill(null);
  let restarted = false;
  for (let i = 0; i < CLASS_SIZE; i++) {
    const c = new RtClient({
      url: `${server.url.replace('http', 'ws')}/edu/ws`,
      protocols: () => ['bearer.seed.an', 'moravine.rt.v1'],
      onMessage: () => {},
      onStatus: (on) => {
        if (!restarted) return;
        if (!on) lostAt[i] ??= clock.now;
        else if (lostAt[i] !== null) backAt[i] ??= clock.now;
      },
      socket: (url, protocols) => new WebSocket(url, protocols) as unknown as RtSocket,
      // Each client its own, repeatable jitter.
      random: seededRandom(i + 1),
      timers: clock.timersOf(i),
    });
    c.watch(S);
    c.start();
    clients.push(c);
  }
  const watching = () => server.rt.connections().filter((c) => !c.closed && c.watching.has(S)).length;
  await until(() => watching() === CLASS_SIZE);

  restarted = true;
  server.rt.restart();
  await until(() => lostAt.every((t) => t !== null) && clients.every((_c, i) => clock.waiting(i)));

  // The test's clock in 50 ms steps: after each, the connections its retries
  // made are let in before the next, so each slice counts its own arrivals.
  const slices: number[] = [];
  let back = 0;
  for (let t = 50; back < CLASS_SIZE; t += 50) {
    expect(t).toBeLessThanOrEqual(5_000);
    const retried = clock.advanceTo(t);
    // Each client that tried is back, or waits for its next try.
    await until(() => [...retried].every((i) => backAt[i] !== null || clock.waiting(i)));
    const now = backAt.filter((b) => b !== null).length;
    slices.push(now - back);
    back = now;
  }
  await until(() => watching() === CLASS_SIZE);

  // Each client's own wait: the first retry is under a second.
  const waits = backAt.map((t, i) => t! - lostAt[i]!);
  expect(Math.max(...waits)).toBeLessThan(1_300);
  const quarters = [0, 0, 0, 0];
  for (const w of waits) quarters[Math.min(3, Math.floor(w / 250))]! += 1;
  // About 62 in each quarter second.
  for (const q of quarters) expect(q).toBeGreaterThan(35);

  // What the hub sees: arrivals spread over the second, no 50 ms slice
  // taking a burst (about 12 expected; a third of the class would be one).
  const arrivals = backAt as number[];
  expect(Math.max(...arrivals) - Math.min(...arrivals)).toBeGreaterThan(700);
  expect(Math.max(...slices)).toBeLessThan(CLASS_SIZE / 3);
}, 120_000);
