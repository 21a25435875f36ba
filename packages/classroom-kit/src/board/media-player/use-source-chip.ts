// The source chip fades a while after an item opens; pointing at the frame
// shows it again, and coming back to an item starts the wait anew.

import { useCallback, useEffect, useState } from 'react';
import { SOURCE_CHIP_MS } from '../../logic/playback';
import type { MediaTimers } from './driver';

export function useSourceChip(key: string, fades: boolean, timers: MediaTimers): { faded: boolean; show(): void } {
  const [faded, setFaded] = useState(false);
  const [shownAt, setShownAt] = useState(0);
  useEffect(() => {
    setFaded(false);
    if (!fades) return;
    const h = timers.setTimeout(() => setFaded(true), SOURCE_CHIP_MS);
    return () => timers.clearTimeout(h);
  }, [key, fades, shownAt, timers]);
  const show = useCallback(() => setShownAt((n) => n + 1), []);
  return { faded, show };
}
