// Whether the student shows classmates' cameras: the stored choice (hidden
// by default), closed without touching it while focus is locked or the
// school does not allow peer cameras.

import { useCallback, useState } from 'react';

export const PEER_CAMS_KEY = 'moravine.peerCams.v2';

export function storedPeerCams(): boolean {
  try {
    return globalThis.localStorage?.getItem(PEER_CAMS_KEY) === '1';
  } catch {
    return false;
  }
}

function store(on: boolean) {
  try {
    globalThis.localStorage?.setItem(PEER_CAMS_KEY, on ? '1' : '0');
  } catch {
    // A choice that cannot be kept still holds for this stay.
  }
}

export interface ClassCams {
  shown: boolean;
  /** The toggle is offered. */
  canToggle: boolean;
  toggle(): void;
}

export function useClassCams(focusLocked: boolean, peerCamsAllowed: boolean | undefined): ClassCams {
  const [chosen, setChosen] = useState(storedPeerCams);
  const closed = focusLocked || peerCamsAllowed === false;
  const toggle = useCallback(() => {
    setChosen((c) => {
      store(!c);
      return !c;
    });
  }, []);
  return { shown: chosen && !closed, canToggle: !closed, toggle };
}
