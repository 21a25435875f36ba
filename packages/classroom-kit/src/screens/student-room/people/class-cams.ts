// Whether the student shows classmates' cameras: the stored choice (hidden
// by default), closed without touching it while focus is locked or the
// school does not allow peer cameras. One choice for the whole room: the
// dock's toggle and the camera column read the same store.

import { useSyncExternalStore } from 'react';

export const PEER_CAMS_KEY = 'moravine.peerCams.v2';

export function storedPeerCams(): boolean {
  try {
    return globalThis.localStorage?.getItem(PEER_CAMS_KEY) === '1';
  } catch {
    return false;
  }
}

// A choice the storage refused, held for this stay.
let held: boolean | null = null;
const listeners = new Set<() => void>();

function store(on: boolean) {
  try {
    globalThis.localStorage?.setItem(PEER_CAMS_KEY, on ? '1' : '0');
    held = globalThis.localStorage ? null : on;
  } catch {
    held = on;
  }
  for (const l of listeners) l();
}

const read = () => held ?? storedPeerCams();

function subscribe(l: () => void) {
  listeners.add(l);
  return () => listeners.delete(l);
}

/** Flips the stored choice for every part of the room. */
export function togglePeerCams(): void {
  store(!read());
}

export interface ClassCams {
  shown: boolean;
  /** The toggle is offered. */
  canToggle: boolean;
  toggle(): void;
}

export function useClassCams(focusLocked: boolean, peerCamsAllowed: boolean | undefined): ClassCams {
  const chosen = useSyncExternalStore(subscribe, read, read);
  const closed = focusLocked || peerCamsAllowed === false;
  return { shown: chosen && !closed, canToggle: !closed, toggle: togglePeerCams };
}
