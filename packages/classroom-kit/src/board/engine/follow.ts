// Whether this machine takes up a page change of the sync's current page,
// and whether the view goes with it.

import type { BoardKind } from './types';

export interface FollowCtx {
  kind: BoardKind;
  /** The sync's current page now and at the previous pass. */
  syncPage: string;
  prevSyncPage: string;
  /** The engine's current and viewed page. */
  currentPageId: string;
  viewPageId: string;
  /** An own SetCurrentPage is waiting for its acknowledgement. */
  ownPending: boolean;
  closed: boolean;
  /** Pinned to a work being shown, or browsing other pages. */
  pinned: boolean;
  browsing: boolean;
  /** A teacher looking at a student's work board. */
  watcher: boolean;
  /** Group board shown to the class. */
  presented: boolean;
  /** The target is a live page of the strip. */
  known: (pageId: string) => boolean;
}

export interface FollowStep {
  /** The new current page. */
  target: string;
  /** The view moves to it too. */
  follow: boolean;
}

export function followStep(c: FollowCtx): FollowStep | null {
  const t = c.syncPage;
  if (!t || t === c.prevSyncPage) return null;
  if (c.kind === 'group') {
    return c.presented && t !== c.currentPageId && c.known(t) ? { target: t, follow: true } : null;
  }
  if (t === c.currentPageId) return null;
  // An echo of an older page change must not pull back: the own command wins when it lands.
  if (c.ownPending) return null;
  const follow =
    !c.closed && !c.pinned && !c.browsing && (!c.watcher || c.viewPageId === c.currentPageId) && c.known(t);
  return { target: t, follow };
}
