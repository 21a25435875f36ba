// React glue of the boot cover: the root route's release and the hold of a
// waiting region that belongs to the first load.

import { useEffect, useRef } from 'react';
import { BOOT_HOLD_MAX_MS, bootCoverUp, holdBootCover, releaseBootCover } from '../logic/boot-cover';

/** Placed after the root route's outlet, so the screens' holds are taken before it runs. */
export function BootCoverRelease(): null {
  useEffect(() => releaseBootCover(), []);
  return null;
}

/**
 * Holds the boot cover while `pending`, for the component's life and at most
 * `maxMs` in all, so one slow region cannot keep the page covered.
 */
export function useBootHold(pending: boolean, maxMs: number = BOOT_HOLD_MAX_MS): void {
  // When the region first held; a strict-mode remount or a pending flip does not restart the limit.
  const since = useRef<number | null>(null);
  useEffect(() => {
    if (!pending || !bootCoverUp()) return;
    const start = (since.current ??= Date.now());
    const left = maxMs - (Date.now() - start);
    if (left <= 0) return;
    return holdBootCover(left);
  }, [pending, maxMs]);
}
