// Turns a freshly opened group board to the starting page once, unless the
// student went elsewhere first or the page only came after the grace window.

import { useEffect, useRef } from 'react';
import type { BoardEngine } from '../../board/engine';
import { startPageStepOf } from './group-board-rules';

type TurnSource = Pick<BoardEngine, 'getState' | 'subscribe' | 'goToPage'>;

const monotonic = () => performance.now();

export function useStartPage(engine: TurnSource | null, startPageId: string | null, now: () => number = monotonic): void {
  const target = useRef(startPageId);
  target.current = startPageId;
  const step = useRef<() => void>(() => {});
  useEffect(() => {
    if (!engine) return;
    const openedAt = now();
    const hadAtOpen = !!target.current;
    const firstView = engine.getState().viewPageId;
    let over = false;
    step.current = () => {
      if (over) return;
      const e = engine.getState();
      const id = target.current;
      const studentTurned = e.viewPageId !== firstView && e.viewPageId !== id;
      const what = startPageStepOf({ startPageId: id, exists: !!id && e.pages.some((p) => p.id === id), elapsedMs: now() - openedAt, hadAtOpen, studentTurned, done: false });
      if (what === 'wait') return;
      over = true;
      if (what === 'turn' && id && e.viewPageId !== id) engine.goToPage(id);
    };
    step.current();
    const off = engine.subscribe(() => step.current());
    return () => {
      over = true;
      step.current = () => {};
      off();
    };
  }, [engine, now]);
  // A starting page that arrives with a later read is weighed at once.
  useEffect(() => step.current(), [startPageId]);
}
