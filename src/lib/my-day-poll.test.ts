import { describe, expect, it } from 'vitest';
import { MY_DAY_LIVE_POLL_MS, MY_DAY_POLL_MS, pollInterval } from './my-day-poll';
import type { EntryState } from '../api';

const day = (states: EntryState[], next: EntryState | null = null) => ({
  lessons: states.map((state) => ({ entry: { state } })),
  next: next ? { entry: { state: next } } : null,
});

describe('schedule poll cadence', () => {
  it.each<[string, ReturnType<typeof day> | null, boolean, number]>([
    ['no schedule yet', null, true, MY_DAY_POLL_MS],
    ['nothing open', day(['NOT_YET', 'ENDED']), true, MY_DAY_POLL_MS],
    ['a lesson open', day(['ENDED', 'OPEN']), true, MY_DAY_LIVE_POLL_MS],
    ['a room locked', day(['ROOM_LOCKED']), true, MY_DAY_LIVE_POLL_MS],
    ['removed from the room', day(['REMOVED']), true, MY_DAY_LIVE_POLL_MS],
    ['only the next lesson open', day([], 'OPEN'), true, MY_DAY_LIVE_POLL_MS],
    ['hidden, though open', day(['OPEN']), false, 0],
    ['hidden', day(['NOT_YET']), false, 0],
  ])('%s', (_, d, visible, ms) => {
    expect(pollInterval(d as never, visible)).toBe(ms);
  });
});
