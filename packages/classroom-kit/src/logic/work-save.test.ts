import { describe, expect, it } from 'vitest';
import { workSyncView, type WorkSyncFacts, type WorkSyncView } from './work-save';

const NOW = 100_000;
const sync = (o: Partial<WorkSyncFacts> = {}): WorkSyncFacts => ({ status: 'online', closed: null, boardClosed: false, queueFull: false, flushing: 0, offlineSince: null, ...o });
const up = { reachable: true, inWork: true, reachableFor: 60_000 };
const down = { reachable: false, inWork: true, reachableFor: 0 };

describe('where the work is', () => {
  it.each<[string, WorkSyncFacts, typeof up, WorkSyncView]>([
    ['a full queue: the red banner only', sync({ queueFull: true, status: 'offline', offlineSince: 0 }), up, { pill: null, banner: 'full' }],
    ['closed by the server', sync({ status: 'closed', closed: { code: 4403 } }), up, { pill: 'failed', banner: null }],
    ['closed because the sign-in ended (4401): no failure of its own', sync({ status: 'closed', closed: { code: 4401 } }), up, { pill: 'saved', banner: null }],
    ['closed with the lesson', sync({ status: 'closed', closed: { code: 4403 }, boardClosed: true }), up, { pill: 'saved', banner: null }],
    ['class channel down, work sync still online', sync(), down, { pill: null, banner: 'offline' }],
    ['class channel down, work offline 3 s: nothing yet', sync({ status: 'offline', offlineSince: NOW - 3_000 }), down, { pill: null, banner: null }],
    ['class channel down, work offline 5 s: the banner', sync({ status: 'offline', offlineSince: NOW - 5_000 }), down, { pill: null, banner: 'offline' }],
    ['class channel down, on another tab: the pill', sync({ status: 'offline', offlineSince: NOW - 5_000 }), { ...down, inWork: false }, { pill: 'offline', banner: null }],
    ['online and flushing', sync({ flushing: 2 }), up, { pill: 'sending', banner: null }],
    ['online', sync(), up, { pill: 'saved', banner: null }],
    ['connecting 4 s', sync({ status: 'connecting', offlineSince: NOW - 4_000 }), { ...up, reachableFor: 4_000 }, { pill: 'saved', banner: null }],
    ['offline 6 s, server reachable 9 s', sync({ status: 'offline', offlineSince: NOW - 6_000 }), { ...up, reachableFor: 9_000 }, { pill: null, banner: 'offline' }],
    ['offline while the server answers 10 s: not sent', sync({ status: 'offline', offlineSince: NOW - 20_000 }), { ...up, reachableFor: 10_000 }, { pill: 'failed', banner: null }],
  ])('%s', (_n, s, w, want) => {
    expect(workSyncView(s, NOW, w)).toEqual(want);
  });
});
