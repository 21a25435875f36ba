// The 250 ms tickers of the room screen: who is on the stage in speaker
// view, and how far the weak-network fallback has gone. Both re-evaluate on
// changes too; a tick that changes nothing causes no redraw.

import { useEffect, useRef, useState } from 'react';
import { flushSync } from 'react-dom';
import type { NetLevel } from '../logic/device-check';
import { FALLBACK_START, nextFallback, type FallbackLevel, type FallbackState } from '../logic/quality';
import { nextStage, shownSpeaker, STAGE_START, type StageInput, type StageState } from '../logic/speaker';

export const TICK_MS = 250;

function useTicker(fn: () => void, on: boolean) {
  const ref = useRef(fn);
  ref.current = fn;
  useEffect(() => {
    if (!on) return;
    const t = setInterval(() => ref.current(), TICK_MS);
    return () => clearInterval(t);
  }, [on]);
}

/**
 * Runs a visible change at the start of the next animation frame and renders
 * it there, so its work has the whole frame rather than what a timer or
 * media event left of one. A hidden page draws no frames: it changes at once.
 */
export function useFrameCommit(): (change: () => void) => void {
  const pending = useRef<number | null>(null);
  useEffect(
    () => () => {
      if (pending.current !== null) cancelAnimationFrame(pending.current);
    },
    [],
  );
  return useRef((change: () => void) => {
    if (pending.current !== null) cancelAnimationFrame(pending.current);
    pending.current = null;
    if (typeof requestAnimationFrame !== 'function' || (typeof document !== 'undefined' && document.visibilityState === 'hidden')) return change();
    pending.current = requestAnimationFrame(() => {
      pending.current = null;
      flushSync(change);
    });
  }).current;
}

/**
 * The identity on the stage: speaking identities loudest first, everyone
 * present, the teacher and assistant as fallback. `framed`: a change lands
 * in a frame of its own (for a screen in view); else it renders with the
 * rest of the page's work, out of the frames of the screen that shows.
 */
export function useStageSpeaker(input: StageInput, framed = true): string | null {
  // The rule's whole state moves on every step; only a new identity on the stage redraws.
  const state = useRef<StageState>(STAGE_START);
  const [current, setCurrent] = useState<string | null>(null);
  const shown = useRef(current);
  shown.current = current;
  const inputRef = useRef(input);
  inputRef.current = input;
  const commit = useFrameCommit();
  const framedRef = useRef(framed);
  framedRef.current = framed;
  const step = () => {
    state.current = nextStage(state.current, inputRef.current, Date.now());
    const next = state.current.current;
    if (next === shown.current) return;
    // The first placement is the mount's own; later changes land in a frame of their own.
    if (shown.current === null || !framedRef.current) setCurrent(next);
    else commit(() => setCurrent(next));
  };
  const key = `${input.speaking.join(',')}|${[...input.present].join(',')}|${input.teacherId ?? ''}|${input.assistantId ?? ''}`;
  useEffect(step, [key]);
  useTicker(step, true);
  return shownSpeaker({ ...STAGE_START, current }, input);
}

export interface QualityFallback {
  readonly level: FallbackLevel;
  /** Rises once per weak episode, for a single notice. */
  readonly episodes: number;
}

/** Samples the own connection quality every 250 ms while connected. */
export function useQualityFallback(connected: boolean, ownQuality: NetLevel | null): QualityFallback {
  const [state, setState] = useState<FallbackState>(FALLBACK_START);
  const quality = useRef(ownQuality);
  quality.current = ownQuality;
  useTicker(() => setState((s) => nextFallback(s, quality.current, Date.now())), connected);
  return { level: state.level, episodes: state.episodes };
}

export const REACTION_SHOW_MS = 3_000;

export interface ReactionFeed<R> {
  /** Identity → the reaction shown now. */
  readonly active: ReadonlyMap<string, R>;
  /** Identity → the sequence number of that person's latest reaction. */
  readonly stamps: ReadonlyMap<string, string>;
  push(identity: string, reaction: R): void;
}

/**
 * Reactions shown for 3 s per person; a newer one restarts the time. The
 * student's own latest reaction (`own`) is merged in with an "own:" stamp.
 */
export function useReactionFeed<R>(own?: { identity: string; reaction: R; counter: number } | null): ReactionFeed<R> {
  const [shown, setShown] = useState<{ active: Map<string, R>; stamps: Map<string, string> }>({ active: new Map(), stamps: new Map() });
  const seq = useRef(0);
  const timers = useRef(new Map<string, ReturnType<typeof setTimeout>>());
  useEffect(() => () => timers.current.forEach(clearTimeout), []);
  const show = useRef((identity: string, reaction: R, stamp: string) => {
    setShown((s) => ({ active: new Map(s.active).set(identity, reaction), stamps: new Map(s.stamps).set(identity, stamp) }));
    clearTimeout(timers.current.get(identity));
    timers.current.set(
      identity,
      setTimeout(() => {
        setShown((s) => {
          if (s.stamps.get(identity) !== stamp) return s;
          const active = new Map(s.active);
          active.delete(identity);
          return { active, stamps: s.stamps };
        });
      }, REACTION_SHOW_MS),
    );
  });
  const push = useRef((identity: string, reaction: R) => show.current(identity, reaction, String(++seq.current)));
  const ownKey = own ? `${own.identity}:${own.counter}` : null;
  useEffect(() => {
    if (own) show.current(own.identity, own.reaction, `own:${own.counter}`);
    // Only a new own reaction shows again.
  }, [ownKey]);
  return { active: shown.active, stamps: shown.stamps, push: push.current };
}
