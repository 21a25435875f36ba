// A whole class on one hub: 250 channel clients over loopback sockets, a
// hub restart, and how their reconnections spread. Sends only to 127.0.0.1
// and stops every client at the end.

import { afterAll, beforeAll, expect, it } from 'vitest';
import { WebSocket } from 'ws';
import { RtClient, type RtSocket } from '../../src/lib/rt';
import type { SchoolServer } from '../../test-server/src/server';
import { sleep, testServer } from '../../test-server/src/testing/harness';

const CLASS_SIZE = 250;
const S = 'ses-toan-12';

/** A small seeded generator, so each client draws its own but repeatable jitter. */
function seeded(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

let server: SchoolServer;
const clients: RtClient[] = [];

beforeAll(async () => {
  server = await testServer();
});

afterAll(async () => {
  for (const c of clients) c.stop();
  await server.close();
});

async function until(what: string, done: () => boolean, ms: number): Promise<void> {
  const deadline = Date.now() + ms;
  while (!done()) {
    if (Date.now() > deadline) throw new Error(`${what} not within ${ms} ms`);
    await sleep(10);
  }
}

it('250 clients reconnect after a hub restart spread over the first second, not in one burst', async () => {
  // Per client: when it saw the loss, and when it was back.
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
        if (!on) lostAt[i] ??= Date.now();
        else if (lostAt[i] !== null) backAt[i] ??= Date.now();
      },
      socket: (url, protocols) => new WebSocket(url, protocols) as unknown as RtSocket,
      random: seeded(i + 1),
    });
    c.watch(S);
    c.start();
    clients.push(c);
  }
  const watching = () => server.rt.connections().filter((c) => !c.closed && c.watching.has(S)).length;
  await until('the class connected', () => watching() === CLASS_SIZE, 10_000);

  restarted = true;
  server.rt.restart();
  await until('the class back', () => backAt.every((t) => t !== null), 5_000);
  await until('the class watching again', () => watching() === CLASS_SIZE, 2_000);

  // Each client's own wait: the first retry is under a second, loopback adds little.
  const waits = backAt.map((t, i) => t! - lostAt[i]!);
  expect(Math.max(...waits)).toBeLessThan(1_300);
  const quarters = [0, 0, 0, 0];
  for (const w of waits) quarters[Math.min(3, Math.floor(w / 250))]! += 1;
  // About 62 in each quarter second.
  for (const q of quarters) expect(q).toBeGreaterThan(35);

  // What the server sees: arrivals spread over the second, no 50 ms slice
  // taking a burst (about 12 expected, a third of the class would be one).
  // The times are read by this process, so a stall of its event loop on a
  // busy machine bunches a few neighbouring slices together.
  const first = Math.min(...(lostAt as number[]));
  const arrivals = (backAt as number[]).map((t) => t - first);
  expect(Math.max(...arrivals) - Math.min(...arrivals)).toBeGreaterThan(700);
  const slices = new Map<number, number>();
  for (const t of arrivals) slices.set(Math.floor(t / 50), (slices.get(Math.floor(t / 50)) ?? 0) + 1);
  expect(Math.max(...slices.values())).toBeLessThan(CLASS_SIZE / 3);
}, 25_000);
