// Whether the platform says there is no network at all. Only a hint: a
// device with a network may still not reach the school.

import { useSyncExternalStore } from 'react';

interface OnlineTarget {
  addEventListener(type: 'online' | 'offline', fn: () => void): void;
  removeEventListener(type: 'online' | 'offline', fn: () => void): void;
}

const target = (): OnlineTarget | undefined => (typeof window === 'undefined' ? undefined : window);

function subscribe(onChange: () => void): () => void {
  const t = target();
  t?.addEventListener('online', onChange);
  t?.addEventListener('offline', onChange);
  return () => {
    t?.removeEventListener('online', onChange);
    t?.removeEventListener('offline', onChange);
  };
}

/** A platform without the flag counts as online. */
export function browserOffline(): boolean {
  return globalThis.navigator?.onLine === false;
}

export function useBrowserOffline(): boolean {
  return useSyncExternalStore(subscribe, browserOffline, () => false);
}
