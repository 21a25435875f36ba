// The mirrored teacher window on a student's stage: the frame held across a
// source change, and the fixed window style measured from the visible class
// board's frame.

import { useEffect, useLayoutEffect, useMemo, useReducer, useRef, useState, type CSSProperties } from 'react';
import type { StageFrameInfo } from '../sync/flags';
import { wallTimers, type MediaTimers } from '../media-player/driver';
import { FRAME_MEASURE_MS, FrameMemory, mirrorPlace, type Box, type HeldFrame } from './window-geometry';

export { FRAME_HOLD_MS, HS_CHROME, MIN_WINDOW_W, type HeldFrame } from './window-geometry';

const monotonic = () => performance.now();

/** The frame to draw for the projected file `key`: its frame, the remembered one, "hold" for a while, or none. */
export function useHeldFrame(key: string | null, frame: StageFrameInfo | null, timers: MediaTimers = wallTimers, now: () => number = monotonic): HeldFrame {
  const memory = useMemo(() => new FrameMemory(), []);
  const [, bump] = useReducer((n: number) => n + 1, 0);
  const got = memory.held(key, frame, now());
  useEffect(() => {
    if (got.againAt === null) return;
    const h = timers.setTimeout(bump, Math.max(0, got.againAt - now()));
    return () => timers.clearTimeout(h);
  }, [got.againAt, timers, now]);
  return got.frame;
}

// The visible class board's frame: not a window, not a media stage, not hidden.
const BOARD_AREA = '.bst-screen:not([data-hidden]):not([data-stage-win] .bst-screen) .bst-board';

function sameBox(a: Box | null, b: Box | null): boolean {
  return a === b || (!!a && !!b && a.left === b.left && a.top === b.top && a.width === b.width && a.height === b.height);
}

/** The visible class board's board area, measured on resizes, every 500 ms and at once when the key changes. */
function useMainFrame(key: string | null, on: boolean, find: () => Element | null): Box | null {
  const [box, setBox] = useState<Box | null>(null);
  useLayoutEffect(() => {
    if (!on) return;
    const measure = () => {
      const el = find();
      const r = el?.getBoundingClientRect();
      const next = r && r.width > 0 ? { left: r.left, top: r.top, width: r.width, height: r.height } : null;
      setBox((was) => (sameBox(was, next) ? was : next));
    };
    measure();
    const el = find();
    const ro = typeof ResizeObserver === 'undefined' || !el ? null : new ResizeObserver(measure);
    if (el) ro?.observe(el);
    addEventListener('resize', measure);
    const tick = setInterval(measure, FRAME_MEASURE_MS);
    return () => {
      ro?.disconnect();
      removeEventListener('resize', measure);
      clearInterval(tick);
    };
  }, [key, on, find]);
  return box;
}

/**
 * The window's style for the held frame, or null for the full frame. Freshly
 * opened (or for a new key) it stays invisible for two animation frames, so
 * the board inside measures the window before it is seen.
 */
const findBoardArea = () => document.querySelector(BOARD_AREA);

export function useMirrorWindow(held: HeldFrame, key: string | null, fit: 'page' | 'frame', find: () => Element | null = findBoardArea): CSSProperties | null {
  const box = useMainFrame(key, held !== null, find);
  const place = mirrorPlace(held, box, fit);
  const [shownKey, setShownKey] = useState<string | null>(null);
  const open = place !== null;
  const seen = useRef<string | null>(null);
  useEffect(() => {
    if (!open) {
      // Closing forgets: reopening the same file hides it again for two frames.
      seen.current = null;
      setShownKey(null);
      return;
    }
    if (seen.current === key) return;
    seen.current = key;
    setShownKey(null);
    let second = 0;
    let done = false;
    const first = requestAnimationFrame(() => {
      second = requestAnimationFrame(() => {
        done = true;
        setShownKey(key);
      });
    });
    return () => {
      cancelAnimationFrame(first);
      cancelAnimationFrame(second);
      // Cut short before it showed: the next run waits its two frames again.
      if (!done) seen.current = null;
    };
  }, [open, key]);
  if (!place) return null;
  if (!place.visible || shownKey !== key) return { position: 'fixed', left: 0, top: 0, width: 1, height: 1, visibility: 'hidden' };
  return { position: 'fixed', left: place.left, top: place.top, width: place.width, height: place.height };
}
