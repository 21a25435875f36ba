// The connection banner of a board, re-evaluated every second while the
// sync is not online or is flushing, and the toast after an offline flush.

import { useEffect, useRef, useState } from 'react';
import type { SyncState } from '../sync/board-sync';
import { flushDelivered, offlineKind, offlineTicks, type OfflineKind } from './offline-kind';

export const BANNER_TICK_MS = 1000;

export function useOfflineBanner(sync: SyncState, quiet: boolean, onSent: () => void, now: () => number = Date.now): OfflineKind | null {
  const [, setTick] = useState(0);
  const ticking = offlineTicks(sync);
  useEffect(() => {
    if (!ticking) return;
    const h = setInterval(() => setTick((n) => n + 1), BANNER_TICK_MS);
    return () => clearInterval(h);
  }, [ticking]);

  const prev = useRef(sync);
  const sent = useRef(onSent);
  sent.current = onSent;
  useEffect(() => {
    if (flushDelivered(prev.current, sync)) sent.current();
    prev.current = sync;
  }, [sync]);

  return offlineKind(sync, now(), { quiet });
}
