// The spotlight the stage shows. A change while the stage screen is up runs
// inside a view transition so the tile flies between the big place and the
// column; hidden, without view transitions or under reduced motion it is
// applied at once.

import { useEffect, useRef, useState } from 'react';
import { flushSync } from 'react-dom';

type TransitionDoc = Document & { startViewTransition?(update: () => void): { finished: Promise<unknown> } };

function reducedMotion(): boolean {
  try {
    return globalThis.matchMedia?.('(prefers-reduced-motion: reduce)').matches ?? false;
  } catch {
    return false;
  }
}

export function useSpotSlot(spotId: string | null, stageShown: boolean): string | null {
  const [shown, setShown] = useState(spotId);
  const running = useRef(false);
  const [flown, setFlown] = useState(0);
  useEffect(() => {
    if (spotId === shown || running.current) return;
    const doc = (typeof document === 'undefined' ? null : document) as TransitionDoc | null;
    if (!stageShown || !doc?.startViewTransition || reducedMotion()) return setShown(spotId);
    running.current = true;
    const done = () => {
      running.current = false;
      // A change that came while flying is picked up by the next run.
      setFlown((n) => n + 1);
    };
    try {
      doc.startViewTransition(() => flushSync(() => setShown(spotId))).finished.then(done, done);
    } catch {
      running.current = false;
      setShown(spotId);
    }
  }, [spotId, shown, stageShown, flown]);
  return shown;
}
