import { describe, expect, it } from 'vitest';
import { flushDelivered, offlineKind, offlineTicks, type OfflineInput } from './offline-kind';

const T = 1_000_000;
const base: OfflineInput = {
  status: 'online',
  queueFull: false,
  flushing: 0,
  flushingInk: 0,
  flushFrom: null,
  flushAfterMs: 0,
  offlineSince: null,
  pending: 0,
  pendingInk: 0,
};
const s = (over: Partial<OfflineInput>): OfflineInput => ({ ...base, ...over });

describe('offlineKind', () => {
  it.each<[string, OfflineInput, number, string | null, number?]>([
    ['online and idle', base, T, null],
    ['a full queue wins over everything', s({ status: 'offline', offlineSince: T - 90_000, queueFull: true, pending: 3, pendingInk: 2 }), T, 'full', 2],
    ['a quick flush after a short outage shows nothing', s({ flushing: 2, flushingInk: 2, flushFrom: T - 500, flushAfterMs: 2000 }), T, null],
    ['a flush after a 5 s outage shows sending', s({ flushing: 2, flushingInk: 2, flushFrom: T - 100, flushAfterMs: 5000 }), T, 'sending', 2],
    ['a flush exactly 3 s after the outage shows sending', s({ flushing: 1, flushingInk: 0, flushFrom: T, flushAfterMs: 3000 }), T, 'sending', 0],
    ['a slow flush shows sending whatever the outage', s({ flushing: 4, flushingInk: 1, flushFrom: T - 1000, flushAfterMs: 0 }), T, 'sending', 1],
    ['a restored queue flush shows sending', s({ flushing: 1, flushingInk: 1, flushFrom: T, flushAfterMs: Infinity }), T, 'sending', 1],
    ['offline 2 s with pending: nothing yet', s({ status: 'offline', offlineSince: T - 2000, pending: 1, pendingInk: 1 }), T, null],
    ['offline 30 s with pending strokes: waiting', s({ status: 'offline', offlineSince: T - 30_000, pending: 2, pendingInk: 2 }), T, 'waiting', 2],
    ['connecting 3 s with pending changes: waiting', s({ status: 'connecting', offlineSince: T - 3000, pending: 1, pendingInk: 0 }), T, 'waiting', 0],
    ['offline 30 s with nothing pending: nothing', s({ status: 'offline', offlineSince: T - 30_000 }), T, null],
    ['offline 60 s: offline', s({ status: 'offline', offlineSince: T - 60_000 }), T, 'offline'],
    ['offline without a known start: nothing', s({ status: 'offline', offlineSince: null, pending: 3 }), T, null],
    ['closed: nothing', s({ status: 'closed', offlineSince: T - 90_000, pending: 3 }), T, null],
  ])('%s', (_, state, now, kind, count) => {
    const got = offlineKind(state, now);
    expect(got?.kind ?? null).toBe(kind);
    if (count !== undefined) expect(got?.count).toBe(count);
  });

  it.each<[string, OfflineInput, string | null]>([
    ['offline 60 s with pending becomes waiting', s({ status: 'offline', offlineSince: T - 61_000, pending: 1, pendingInk: 1 }), 'waiting'],
    ['offline 60 s with nothing pending says nothing', s({ status: 'offline', offlineSince: T - 61_000 }), null],
    ['a full queue still shows', s({ status: 'offline', offlineSince: T - 61_000, queueFull: true, pending: 9 }), 'full'],
  ])('on a page that already says the connection is lost: %s', (_, state, kind) => {
    expect(offlineKind(state, T, { quiet: true })?.kind ?? null).toBe(kind);
  });

  it('ticks while not online or flushing', () => {
    expect([offlineTicks(s({})), offlineTicks(s({ flushing: 1 })), offlineTicks(s({ status: 'offline' }))]).toEqual([false, true, true]);
  });

  it('says a flush delivered strokes only when it ended online with strokes sent', () => {
    expect(flushDelivered({ flushing: 2 }, { status: 'online', flushing: 0, flushedInk: 2 })).toBe(true);
    expect(flushDelivered({ flushing: 2 }, { status: 'online', flushing: 0, flushedInk: 0 })).toBe(false);
    expect(flushDelivered({ flushing: 2 }, { status: 'offline', flushing: 0, flushedInk: 2 })).toBe(false);
    expect(flushDelivered({ flushing: 0 }, { status: 'online', flushing: 0, flushedInk: 2 })).toBe(false);
  });
});
