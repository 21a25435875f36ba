// A countdown read from its source once a second, paused while the page is
// hidden and read again at once when it shows.

import { useEffect, useState } from 'react';
import { realTimers, type Timers } from '../../logic/reconnect';

export function useRemain(read: () => number | null, timers: Timers = realTimers): number | null {
  const [v, setV] = useState(read);
  useEffect(() => {
    let h: unknown = null;
    const tick = () => {
      setV(read());
      h = document.hidden ? null : timers.setTimeout(tick, 1000);
    };
    const onShow = () => {
      if (document.hidden) return;
      if (h !== null) timers.clearTimeout(h);
      tick();
    };
    tick();
    document.addEventListener('visibilitychange', onShow);
    return () => {
      document.removeEventListener('visibilitychange', onShow);
      if (h !== null) timers.clearTimeout(h);
    };
  }, [read, timers]);
  return v;
}
