// Closing the window during a class leaves the class first, so classmates
// and the teacher see the student go at once rather than after a timeout.

import { useEffect, useLayoutEffect, useRef } from 'react';
import { onWindowCloseRequested } from '../lib/shell';

/** The part of the focus controller's view that matters here. */
export interface CloseView {
  locked: boolean;
  state: string;
}

/** How long a close waits for the leave call; without network it never answers. */
export const CLOSE_LEAVE_MS = 1_500;

/** The focus lock keeps the student in class, and the close button with it. */
export function closeBlocked(view: CloseView): boolean {
  return view.locked || view.state === 'locking';
}

export type Leave = (sessionId: string) => unknown;

/** Photos still waiting to be sent: the close asks first, as a page's before-unload prompt does. */
export interface UnsentAsk {
  waiting(): boolean;
  /** True: close anyway. */
  confirm(): boolean;
}

/** The close decision: stay while locked or when the student keeps unsent photos, else leave (briefly awaited) and close. */
export function leaveOnClose(sessionId: string, currentView: () => CloseView, leave: Leave, unsent?: UnsentAsk): () => Promise<boolean> {
  return async () => {
    if (closeBlocked(currentView())) return true;
    if (unsent?.waiting() && !unsent.confirm()) return true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const leaving = new Promise<unknown>((resolve) => resolve(leave(sessionId))).catch(() => undefined);
    const timeUp = new Promise<void>((resolve) => {
      timer = setTimeout(resolve, CLOSE_LEAVE_MS);
    });
    await Promise.race([leaving, timeUp]);
    clearTimeout(timer);
    return false;
  };
}

/**
 * While the screen shows a session, closing the window leaves it. The view and
 * `leave` are read at the moment of the close request, not at registration.
 */
export function useLeaveOnWindowClose(sessionId: string | null, view: CloseView, leave: Leave, unsent?: UnsentAsk): void {
  const viewRef = useRef(view);
  const leaveRef = useRef(leave);
  // Layout effect: a close right after a render must see that render's view.
  useLayoutEffect(() => {
    viewRef.current = view;
    leaveRef.current = leave;
  });
  useEffect(() => {
    if (sessionId === null) return;
    return onWindowCloseRequested(
      leaveOnClose(
        sessionId,
        () => viewRef.current,
        (id) => leaveRef.current(id),
        unsent,
      ),
    );
  }, [sessionId]);
}
