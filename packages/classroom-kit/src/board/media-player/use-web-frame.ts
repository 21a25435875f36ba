// A lesson's web page in an embedded frame: its loads counted (a second load
// means the page navigated away from the teacher's choice), and a page that
// has not loaded after a while reported as not opening. Rebuilding the
// frame resets both.

import { useCallback, useEffect, useRef, useState } from 'react';
import { WEB_LOAD_TIMEOUT_MS } from '../../logic/playback';
import type { MediaTimers } from './driver';

export interface WebFrameState {
  /** Changes on every rebuild: the frame's React key. */
  key: number;
  loaded: boolean;
  /** The page navigated away: "back to the first page" shows. */
  away: boolean;
  failed: boolean;
  onLoad(): void;
  rebuild(): void;
}

export function useWebFrame(address: string | null, timers: MediaTimers): WebFrameState {
  const [key, setKey] = useState(0);
  const [loads, setLoads] = useState(0);
  const [failed, setFailed] = useState(false);
  const loaded = useRef(0);
  useEffect(() => {
    loaded.current = 0;
    setLoads(0);
    setFailed(false);
    if (!address) return;
    const h = timers.setTimeout(() => {
      if (loaded.current === 0) setFailed(true);
    }, WEB_LOAD_TIMEOUT_MS);
    return () => timers.clearTimeout(h);
  }, [address, key, timers]);
  const onLoad = useCallback(() => {
    loaded.current++;
    setLoads(loaded.current);
    setFailed(false);
  }, []);
  const rebuild = useCallback(() => setKey((k) => k + 1), []);
  return { key, loaded: loads > 0, away: loads > 1, failed, onLoad, rebuild };
}
