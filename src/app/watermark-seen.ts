// The watermark note is shown once per account on this machine: the flag is
// kept through the shell (local storage) and read again when the account
// changes.

import { useCallback, useState } from 'react';
import { markWatermarkSeen, watermarkSeen } from '../lib/shell';

export interface WatermarkNotes {
  seen(accountId: string): boolean;
  mark(accountId: string): void;
}

const shellNotes: WatermarkNotes = { seen: watermarkSeen, mark: markWatermarkSeen };

/** Whether this account has seen the watermark note, and the call that records it. */
export function useWatermarkSeen(accountId: string | null, notes: WatermarkNotes = shellNotes): [boolean, () => void] {
  const [seenBy, setSeenBy] = useState<string | null>(null);
  const seen = accountId !== null && (seenBy === accountId || notes.seen(accountId));
  const markSeen = useCallback(() => {
    if (accountId === null) return;
    notes.mark(accountId);
    setSeenBy(accountId);
  }, [accountId, notes]);
  return [seen, markSeen];
}
