// Small hooks of the activity layers: reduced motion, page visibility and
// the one-second tick of a live countdown.

import { useEffect, useReducer, useState } from 'react';

export function useReducedMotion(): boolean {
  const q = typeof matchMedia === 'function' ? matchMedia('(prefers-reduced-motion: reduce)') : null;
  const [reduced, setReduced] = useState(() => q?.matches ?? false);
  useEffect(() => {
    if (!q) return;
    const on = () => setReduced(q.matches);
    q.addEventListener?.('change', on);
    return () => q.removeEventListener?.('change', on);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  return reduced;
}

export const pageVisible = () => typeof document === 'undefined' || document.visibilityState !== 'hidden';

/**
 * Renders once a second while `live`; skips renders while the page is
 * hidden and renders at once when it shows again.
 */
export function useSecondTick(live: boolean): void {
  const [, bump] = useReducer((n: number) => n + 1, 0);
  useEffect(() => {
    if (!live) return;
    const id = setInterval(() => {
      if (pageVisible()) bump();
    }, 1_000);
    const onVis = () => {
      if (pageVisible()) bump();
    };
    document.addEventListener('visibilitychange', onVis);
    return () => {
      clearInterval(id);
      document.removeEventListener('visibilitychange', onVis);
    };
  }, [live]);
}

/** Renders once after `ms`, for cards that go away by themselves. */
export function useRenderAfter(ms: number | null): void {
  const [, bump] = useReducer((n: number) => n + 1, 0);
  useEffect(() => {
    if (ms === null) return;
    const id = setTimeout(bump, Math.max(0, ms));
    return () => clearTimeout(id);
  }, [ms]);
}
