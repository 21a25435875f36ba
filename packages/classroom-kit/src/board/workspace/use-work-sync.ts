// Where the work is, kept up to date: the work board's sync state, since
// when the server has been reachable, a tick each second while the sync is
// not online, and "sending" while photos are still going up; and the one
// toast when a flush after an outage ends.

import { useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { workSyncView, type WorkSyncView } from '../../logic/work-save';
import type { SyncState } from '../sync/board-sync';

type WorkSyncState = Pick<SyncState, 'status' | 'closed' | 'boardClosed' | 'queueFull' | 'flushing' | 'offlineSince'>;

export interface WorkSyncSource {
  getState(): WorkSyncState;
  subscribe(cb: () => void): () => void;
}

const NONE = () => () => {};
const NO_STATE = (): WorkSyncState | null => null;

export function useWorkSync(sync: WorkSyncSource | null, o: { reachable: boolean; inWork: boolean; imagesPending?: boolean }, now: () => number = Date.now): WorkSyncView {
  const s = useSyncExternalStore(sync ? sync.subscribe : NONE, sync ? sync.getState : NO_STATE, sync ? sync.getState : NO_STATE);
  // Reachable from the start counts as reachable for ever.
  const since = useRef<number | null>(o.reachable ? 0 : null);
  if (!o.reachable) since.current = null;
  else since.current ??= now();
  const [, tick] = useState(0);
  const viewAt = (at: number): WorkSyncView => {
    if (!s) return { pill: null, banner: null };
    const view = workSyncView(s, at, { reachable: o.reachable, inWork: o.inWork, reachableFor: since.current === null ? 0 : at - since.current });
    return view.pill === 'saved' && o.imagesPending ? { ...view, pill: 'sending' } : view;
  };
  const view = viewAt(now());
  // Time alone moves the view while the sync is not online: a second's tick draws again only when it does.
  const latest = useRef({ viewAt, view });
  latest.current = { viewAt, view };
  const ticking = !!s && s.status !== 'online';
  useEffect(() => {
    if (!ticking) return;
    const id = setInterval(() => {
      const l = latest.current;
      const next = l.viewAt(now());
      if (next.pill !== l.view.pill || next.banner !== l.view.banner) tick((n) => n + 1);
    }, 1_000);
    return () => clearInterval(id);
  }, [ticking, now]);
  return view;
}

/** Once per flush that ends while online: the work is on the server again. */
export function useWorkSentToast(sync: WorkSyncSource | null, toast: () => void): void {
  const latest = useRef(toast);
  latest.current = toast;
  useEffect(() => {
    if (!sync) return;
    let was = sync.getState().flushing;
    return sync.subscribe(() => {
      const s = sync.getState();
      if (was > 0 && s.flushing === 0 && s.status === 'online') latest.current();
      was = s.flushing;
    });
  }, [sync]);
}
