import { describe, expect, it } from 'vitest';
import { followStep, type FollowCtx } from './follow';

function ctx(over: Partial<FollowCtx> = {}): FollowCtx {
  return {
    kind: 'board',
    syncPage: 'p2',
    prevSyncPage: 'p1',
    currentPageId: 'p1',
    viewPageId: 'p1',
    ownPending: false,
    closed: false,
    pinned: false,
    browsing: false,
    watcher: false,
    presented: false,
    known: () => true,
    ...over,
  };
}

describe('following the current page', () => {
  it.each([
    ['a student on the shared board', {}, { target: 'p2', follow: true }],
    ['nothing new from the sync', { prevSyncPage: 'p2' }, null],
    ['already there', { currentPageId: 'p2' }, null],
    ['an own page change still waiting', { ownPending: true }, null],
    ['closed: the page moves, the view stays', { closed: true }, { target: 'p2', follow: false }],
    ['browsing', { browsing: true }, { target: 'p2', follow: false }],
    ['pinned to a shown work', { pinned: true }, { target: 'p2', follow: false }],
    ['a watcher on the owner\u2019s page', { watcher: true }, { target: 'p2', follow: true }],
    ['a watcher elsewhere', { watcher: true, viewPageId: 'p3' }, { target: 'p2', follow: false }],
    ['group not presented', { kind: 'group' as const }, null],
    ['group presented', { kind: 'group' as const, presented: true }, { target: 'p2', follow: true }],
    ['an unknown page', { known: () => false }, { target: 'p2', follow: false }],
  ])('%s', (_, over, want) => {
    expect(followStep(ctx(over))).toEqual(want);
  });
});
