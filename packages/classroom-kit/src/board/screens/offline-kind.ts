// Which connection banner a board shows, from its sync state and the time.

import type { SyncState } from '../sync/board-sync';

/** An outage at least this long makes its flush visible. */
export const SENDING_OUTAGE_MS = 3000;
/** A flush running this long is shown, whatever the outage. */
export const SENDING_SLOW_MS = 1000;
/** Pending ops are mentioned after this long without the server. */
export const PENDING_NOTICE_MS = 3000;
/** Offline this long: the board says so. */
export const OFFLINE_NOTICE_MS = 60_000;

export type OfflineKindName = 'offline' | 'sending' | 'full' | 'waiting';

export interface OfflineKind {
  kind: OfflineKindName;
  /** Strokes being sent or waiting; 0 when only other changes are. */
  count: number;
  /** Anything queued at all (strokes or other changes). */
  any: boolean;
}

export type OfflineInput = Pick<
  SyncState,
  'status' | 'queueFull' | 'flushing' | 'flushingInk' | 'flushFrom' | 'flushAfterMs' | 'offlineSince' | 'pending' | 'pendingInk'
>;

export interface OfflineOptions {
  /** The page already says the connection is lost. */
  quiet?: boolean;
}

export function offlineKind(s: OfflineInput, now: number, o: OfflineOptions = {}): OfflineKind | null {
  if (s.queueFull) return { kind: 'full', count: s.pendingInk, any: s.pending > 0 };
  if (s.status === 'online') {
    if (s.flushing <= 0) return null;
    const slow = s.flushFrom !== null && now - s.flushFrom >= SENDING_SLOW_MS;
    if (s.flushAfterMs >= SENDING_OUTAGE_MS || slow) return { kind: 'sending', count: s.flushingInk, any: true };
    return null;
  }
  if ((s.status !== 'offline' && s.status !== 'connecting') || s.offlineSince === null) return null;
  const down = now - s.offlineSince;
  const waiting: OfflineKind = { kind: 'waiting', count: s.pendingInk, any: true };
  if (down >= OFFLINE_NOTICE_MS) {
    if (!o.quiet) return { kind: 'offline', count: s.pendingInk, any: s.pending > 0 };
    return s.pending > 0 ? waiting : null;
  }
  return s.pending > 0 && down >= PENDING_NOTICE_MS ? waiting : null;
}

/** Whether the banner needs re-evaluating every second. */
export function offlineTicks(s: Pick<SyncState, 'status' | 'flushing'>): boolean {
  return s.status !== 'online' || s.flushing > 0;
}

/** A flush ended while online and delivered strokes: the "sent" toast is due. */
export function flushDelivered(prev: Pick<SyncState, 'flushing'>, next: Pick<SyncState, 'status' | 'flushing' | 'flushedInk'>): boolean {
  return prev.flushing > 0 && next.flushing === 0 && next.status === 'online' && next.flushedInk > 0;
}
