// This device's pages still queued per board, read from the board queue and
// read again every few seconds while any remain (they leave as they send).

import { useEffect, useState } from 'react';
import { queueSummary } from '@moravine/classroom-kit/board/queue';
import { localPendingPages } from '../../lib/collab';
import { SAVED_PENDING_REREAD_MS } from './works';

const NONE: ReadonlyMap<string, number> = new Map();

export function useLocalPending(read: typeof queueSummary = queueSummary, everyMs = SAVED_PENDING_REREAD_MS): ReadonlyMap<string, number> {
  const [pending, setPending] = useState(NONE);
  useEffect(() => {
    let live = true;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const look = async () => {
      const summary = await read().catch(() => []);
      if (!live) return;
      const next = localPendingPages(summary);
      setPending(next.size > 0 ? next : NONE);
      if (next.size > 0) timer = setTimeout(() => void look(), everyMs);
    };
    void look();
    return () => {
      live = false;
      if (timer !== null) clearTimeout(timer);
    };
  }, [read, everyMs]);
  return pending;
}
