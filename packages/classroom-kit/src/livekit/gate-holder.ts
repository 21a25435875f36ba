// The room's screens rewrite the video gate after their renders (a speaker
// change, a scroll of the camera wall). Held here rather than in the room's
// state, a new gate is applied to the media room at once, without rendering
// the whole room again.

import { useRef } from 'react';
import type { VideoGateInput } from './useRoom';

type VideoGate = (identity: string) => boolean;

export interface GateHolder {
  /** Reads the gate set last (everyone without one); tells its subscribers when a new one is set. */
  receive: VideoGateInput;
  set(gate: VideoGate | null): void;
}

export function gateHolder(): GateHolder {
  let gate: VideoGate | null = null;
  const told = new Set<() => void>();
  const receive: VideoGateInput = Object.assign((id: string) => (gate ? gate(id) : true), {
    subscribe: (changed: () => void) => {
      told.add(changed);
      return () => void told.delete(changed);
    },
  });
  return {
    receive,
    set: (next) => {
      if (next === gate) return;
      gate = next;
      for (const f of [...told]) f();
    },
  };
}

/** One holder for the component's life. */
export function useGateHolder(): GateHolder {
  const held = useRef<GateHolder | null>(null);
  held.current ??= gateHolder();
  return held.current;
}
