// The class board kept alive on the "lost" page: drawing goes on into the
// queue and is sent once the network is back; the page shows whether the
// held sync is online, and a held board that reports closed means the
// teacher ended the lesson while the student was away.

import type { ReactNode } from 'react';
import type { SyncState } from '@moravine/classroom-kit/board/sync';
import type { HeldBoard } from './after-leave-store';

export interface HoldableSync {
  getState(): Pick<SyncState, 'status' | 'closed' | 'pending' | 'boardClosed'>;
  subscribe(fn: () => void): () => void;
  stop(): void;
}

/** Unsent operations at the end: strokes drawn offline that can never be accepted. */
export function hasUnsent(sync: HoldableSync | null | undefined): boolean {
  return (sync?.getState().pending ?? 0) > 0;
}

export function heldBoardOf(sync: HoldableSync, o: { view?: ReactNode; dropQueue(): void }): HeldBoard {
  let stopped = false;
  return {
    view: o.view ?? null,
    online: () => !stopped && sync.getState().status === 'online',
    subscribe: (fn) => sync.subscribe(fn),
    closed: () => {
      const st = sync.getState();
      // The lesson's end closes the board over a socket that stays open.
      return st.boardClosed || st.closed !== null || st.status === 'closed';
    },
    lostAtEnd: () => hasUnsent(sync),
    dropQueue: () => o.dropQueue(),
    stop: () => {
      if (stopped) return;
      stopped = true;
      sync.stop();
    },
  };
}
