// Keeps the last value drawn for a while after it goes, so its frame can
// fade instead of vanishing; at once under reduced motion.

import { useEffect, useReducer, useRef } from 'react';

function reducedMotion(): boolean {
  try {
    return globalThis.matchMedia?.('(prefers-reduced-motion: reduce)').matches ?? false;
  } catch {
    return false;
  }
}

/** `value` while there is one; after it goes, the last one for `ms` with `leaving` set. */
export function useFadeOut<T>(value: T | null, ms: number): { shown: T | null; leaving: boolean } {
  const last = useRef<T | null>(null);
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const present = value !== null;
  if (present) last.current = value;
  else if (last.current !== null && (ms <= 0 || reducedMotion())) last.current = null;
  useEffect(() => {
    if (present || last.current === null) return;
    const id = setTimeout(() => {
      last.current = null;
      redraw();
    }, ms);
    return () => clearTimeout(id);
  }, [present, ms]);
  return { shown: value ?? last.current, leaving: !present && last.current !== null };
}
