// The home screen's timers: the minute clock of the cards, the one-time
// banner and the unsent-strokes check.

import { useEffect, useState } from 'react';
import { useClassroom, type Flash } from '../app/store';
import { CLOCK_TICK_MS } from '../lib/entry';
import { checkUnsent, type UnsentDeps } from '../lib/unsent';
import type { EntryState } from '../api';

export const UNSENT_RECHECK_MS = 2_000;

/** The time, moved on at every minute boundary so locked buttons open on the minute. */
export function useMinuteClock(now: () => number): number {
  const [at, setAt] = useState(now);
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout>;
    const arm = () => {
      const t = now();
      const wait = CLOCK_TICK_MS - (((t % CLOCK_TICK_MS) + CLOCK_TICK_MS) % CLOCK_TICK_MS);
      timer = setTimeout(() => {
        setAt(now());
        arm();
      }, wait);
    };
    arm();
    return () => clearTimeout(timer);
  }, [now]);
  return at;
}

/** The sign-in store's banner, taken once it may show, and any set later too. */
export function useOneTimeBanner(ready: boolean): Flash | null {
  const [flash, setFlash] = useState<Flash | null>(null);
  const pending = useClassroom((s) => s.flash);
  useEffect(() => {
    if (!ready || !pending) return;
    const taken = useClassroom.getState().takeFlash();
    if (taken) setFlash(taken);
  }, [ready, pending]);
  return flash;
}

type Lessons = ReadonlyArray<{ entry: { state: EntryState; sessionId: string | null } }>;

/** Whether a shared board still holds strokes; pruned on every schedule, then rechecked until none. */
export function useUnsentWarning(lessons: Lessons | null, deps: UnsentDeps): boolean {
  const [warn, setWarn] = useState(false);
  useEffect(() => {
    if (!lessons) return;
    let stopped = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const run = () => {
      checkUnsent(lessons, deps)
        .then((left) => {
          if (stopped) return;
          setWarn(left);
          if (left) timer = setTimeout(run, UNSENT_RECHECK_MS);
        })
        .catch(() => {
          // The warning keeps its last state.
          if (!stopped) timer = setTimeout(run, UNSENT_RECHECK_MS);
        });
    };
    run();
    return () => {
      stopped = true;
      if (timer) clearTimeout(timer);
    };
  }, [lessons, deps]);
  return warn;
}
