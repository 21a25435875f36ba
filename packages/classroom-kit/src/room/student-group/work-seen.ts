// Whether the student has looked at their ended group's work since the
// groups came back: one record per router, shared by the group controller
// (which shows the dot again when an activity starts) and the work tabs.

import { useCallback, useSyncExternalStore } from 'react';
import type { GroupRouter } from '../router/router';

class WorkSeen {
  seen: string | null = null;
  private readonly listeners = new Set<() => void>();
  subscribe = (fn: () => void) => {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  };
  get = () => this.seen;
  set(v: string | null): void {
    if (v === this.seen) return;
    this.seen = v;
    for (const fn of [...this.listeners]) fn();
  }
}

const byRouter = new WeakMap<GroupRouter, WorkSeen>();

export function workSeenOf(router: GroupRouter): WorkSeen {
  let w = byRouter.get(router);
  if (!w) byRouter.set(router, (w = new WorkSeen()));
  return w;
}

export interface WorkDot {
  group: string;
  submittedAt: string | null;
}

const noSub = () => () => {};
const nothing = () => null;

/** The dot on the work tabs while the ended group's work was not looked at, and the look. */
export function useGroupWorkDot(router: GroupRouter | null): { dot: WorkDot | null; see(): void } {
  const my = useSyncExternalStore(router ? router.subscribe : noSub, router ? router.getState : nothing)?.my ?? null;
  const store = router ? workSeenOf(router) : null;
  const seen = useSyncExternalStore(store ? store.subscribe : noSub, store ? store.get : nothing);
  const activityId = my?.activityId ?? null;
  const see = useCallback(() => store?.set(activityId), [store, activityId]);
  const ended = my?.status === 'ENDED' && !!my.group;
  return { dot: ended && seen !== my!.activityId ? { group: my!.group!.name, submittedAt: my!.submittedAt } : null, see };
}
