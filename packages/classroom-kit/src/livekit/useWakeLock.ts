// Keeps the screen awake in class: asked for while on, again each time the
// page becomes visible (the platform drops it when hidden), released when off.
// Lack of support or a refusal is silent.

import { useEffect } from 'react';

interface Sentinel {
  release(): Promise<void>;
}

export function useWakeLock(on: boolean): void {
  useEffect(() => {
    if (!on) return;
    const wakeLock = (navigator as Navigator & { wakeLock?: { request(type: 'screen'): Promise<Sentinel> } }).wakeLock;
    if (!wakeLock) return;
    let held: Sentinel | null = null;
    let alive = true;
    const ask = () => {
      if (document.visibilityState !== 'visible') return;
      wakeLock.request('screen').then(
        (s) => {
          if (alive) {
            void held?.release().catch(() => {});
            held = s;
          } else void s.release().catch(() => {});
        },
        () => {},
      );
    };
    ask();
    document.addEventListener('visibilitychange', ask);
    return () => {
      alive = false;
      document.removeEventListener('visibilitychange', ask);
      void held?.release().catch(() => {});
    };
  }, [on]);
}
