// A reset to a time lays the seed out from exactly that time, though the
// server's clock keeps running between being set and the world being made
// (a busy machine lets milliseconds pass there).
import { afterEach, describe, expect, it } from 'vitest';
import { createClock } from './clock';
import type { SchoolServer } from './server';
import { control, testServer } from './testing/harness';

const NOON = Date.parse('2026-03-10T05:00:00Z');
const MIN = 60_000;

let server: SchoolServer | null = null;
afterEach(async () => {
  await server?.close();
  server = null;
});

describe('a reset to a time', () => {
  it.each([
    ['a still clock', 0],
    ['a clock a millisecond on at every read', 1],
    ['a clock half a minute on at every read', 30_000],
  ])('on %s, lays the join links out at their exact minutes', async (_what, step) => {
    // The clock's real time moves on by `step` at every read.
    let real = 1_000_000;
    server = await testServer({ clock: createClock(() => (real += step)) });
    await control(server, 'reset', { now: NOON });
    const link = server.world.joinLinks.get('s-dung-toan12-link-later')!;
    expect([link.validFrom - NOON, link.validUntil - NOON]).toEqual([90 * MIN, 240 * MIN]);
  });
});
