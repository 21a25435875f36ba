import { useEffect, useSyncExternalStore } from 'react';
import type { GroupRouter } from '../router/router';
import type { GroupRouterState } from '../router/types';

export function useRouterState(router: GroupRouter): GroupRouterState {
  return useSyncExternalStore(router.subscribe, router.getState);
}

/** The media layer's state tells the router whether its room is up, and when it failed. */
export function useGroupMediaFeedback(router: GroupRouter | null | undefined, mediaState: string): void {
  useEffect(() => {
    if (!router) return;
    router.setRoomUp(mediaState === 'connected');
    if (mediaState === 'failed') router.roomFailed();
  }, [router, mediaState]);
}

const noSub = () => () => {};
const noState = () => null;

/** The router's phase, presenting group and the student's group for the room screen; nulls without a router. */
export function useGroupsView(router: GroupRouter | null | undefined): {
  phase: GroupRouterState['phase'] | null;
  presenting: GroupRouterState['presenting'];
  myGroupId: string | null;
  my: GroupRouterState['my'] | null;
} {
  const s = useSyncExternalStore(router ? router.subscribe : noSub, router ? router.getState : noState);
  return { phase: s?.phase ?? null, presenting: s?.presenting ?? null, myGroupId: s?.my?.group?.id ?? null, my: s?.my ?? null };
}
