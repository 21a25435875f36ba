import { describe, expect, it } from 'vitest';
import { initialSyncState, type SyncState } from '../sync/board-sync';
import { countersOnly } from './sync-pass';

const base: SyncState = { ...initialSyncState({ headSeq: 5 }), status: 'online', pending: 1, pendingInk: 1 };

describe('counter-only sync changes', () => {
  it.each([
    ['seqs and pending counts', { headSeq: 6, lastSeq: 6, pending: 0, pendingInk: 0 }, true],
    ['also the current page', { lastSeq: 6, currentPageId: 'p2' }, false],
    ['the queue filling up', { pending: 2, queueFull: true }, false],
    ['going offline', { status: 'offline' as const, pending: 2 }, false],
    ['nothing at all', {}, false],
  ])('%s', (_, patch, want) => {
    expect(countersOnly(base, { ...base, ...patch })).toBe(want);
  });
});
