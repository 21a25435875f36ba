// What a room screen owes the focus controller: every class-session read
// (which also proves the school reachable), every change of the control
// channel, the unlock when the screen goes, and a new lock attempt at the
// student's next gesture after one failed.

import { useCallback, useEffect, useRef } from 'react';
import type { FocusRoom, FocusView } from '@moravine/classroom-kit/logic/focus';

export interface RoomFocusPort {
  enter(room: FocusRoom): void;
  gqlOk(): void;
  setWsOnline(online: boolean): void;
  retryLock(): void;
  unlockAll(opts?: { offline?: boolean }): Promise<void>;
  view(): FocusView;
  subscribe(listener: (view: FocusView) => void): () => void;
}

/** The session fields focus cares about, from a class-session read. */
export interface FocusSessionRead {
  id: string;
  focusOn: boolean;
  captureBlock: boolean;
}

type Target = Pick<Window, 'addEventListener' | 'removeEventListener'>;

/**
 * While `failed`, the next pointer press, or key press other than Escape,
 * asks for another lock; armed once per failure. The result disarms.
 */
export function armRetryLock(port: Pick<RoomFocusPort, 'retryLock'>, target: Target): () => void {
  const fire = (e: Event) => {
    if (e.type === 'keydown' && (e as KeyboardEvent).key === 'Escape') return;
    disarm();
    port.retryLock();
  };
  const disarm = () => {
    target.removeEventListener('pointerdown', fire, { capture: true });
    target.removeEventListener('keydown', fire, { capture: true });
  };
  target.addEventListener('pointerdown', fire, { capture: true });
  target.addEventListener('keydown', fire, { capture: true });
  return disarm;
}

/**
 * Follows the control channel and unlocks when the screen goes
 * (`leaving.current.offline`: it goes for a lost connection). The result is
 * to be called after every successful class-session read.
 */
export function useRoomFocus(
  port: RoomFocusPort,
  wsOnline: boolean,
  leaving?: { current: { offline: boolean } },
  target: Target | undefined = typeof window === 'undefined' ? undefined : window,
): (read: FocusSessionRead) => void {
  useEffect(() => {
    port.setWsOnline(wsOnline);
  }, [port, wsOnline]);

  const leavingRef = useRef(leaving);
  leavingRef.current = leaving;
  useEffect(
    () => () => {
      void port.unlockAll({ offline: leavingRef.current?.current.offline ?? false });
    },
    [port],
  );

  useEffect(() => {
    if (!target) return;
    let disarm: (() => void) | null = null;
    const follow = (v: FocusView) => {
      if (v.failed && !disarm) disarm = armRetryLock(port, target);
      else if (!v.failed && disarm) {
        disarm();
        disarm = null;
      }
    };
    follow(port.view());
    // A retry clears `failed`; failing again arms once more.
    const stop = port.subscribe(follow);
    return () => {
      stop();
      disarm?.();
    };
  }, [port, target]);

  return useCallback(
    (read: FocusSessionRead) => {
      port.enter({ sessionId: read.id, focusOn: read.focusOn, captureBlock: read.captureBlock });
      port.gqlOk();
    },
    [port],
  );
}
