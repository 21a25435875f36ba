// The room's one quiz controller: a store per room mount fed with each
// activities read; the room root follows only its summary.

import { useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { activityClock } from '../activities/clock';
import type { StudentRoomActivities } from '../activities/types';
import { mergeQuizRun, type HsQuizScreen } from '../quiz-stars/rules';
import type { QuizRunView, StudentQuizBackend } from '../quiz-stars/types';
import { HsQuizStore } from './store';

export interface HsQuizCtl {
  store: HsQuizStore;
  run: QuizRunView | null;
  screen: HsQuizScreen;
  /** No fine pointer with hover: the formula keypad replaces the device keyboard. */
  touch: boolean;
  /** Touch device answering a short-answer question with the keypad open: the room hides its dock. */
  keypadUp: boolean;
  serverNow: string;
  resumed: { seq: number; k: number } | null;
}

const backendOf = (q: unknown): StudentQuizBackend | null => {
  const b = q as Partial<StudentQuizBackend> | null | undefined;
  return b && typeof b.quizRun === 'function' && typeof b.saveQuizAnswer === 'function' && typeof b.submitQuiz === 'function' ? (b as StudentQuizBackend) : null;
};

const runOf = (v: unknown): QuizRunView | null => {
  const r = v as QuizRunView | null | undefined;
  return r && typeof r.id === 'string' && (r.state === 'RUNNING' || r.state === 'ENDED') ? r : null;
};

const touchDevice = (): boolean => typeof matchMedia === 'function' && !matchMedia('(hover: hover) and (pointer: fine)').matches;

/** What the room root redraws for: never a choice or a keystroke. */
function summaryOf(store: HsQuizStore): string {
  const s = store.getState();
  const run = store.run();
  return JSON.stringify([run?.id, run?.state, run?.mySubmitted, run?.showAgg, s.seen, s.reopened, s.resumed, s.mathOpen, store.openItem()?.kind, store.anyAnswered(), s.reload, store.screen()]);
}

export function useHsQuiz(activities: StudentRoomActivities | null, offline: boolean, onEnded: (submitted: boolean) => void): HsQuizCtl {
  const backend = backendOf(activities?.quiz);
  const refetch = useRef(activities?.refetch);
  refetch.current = activities?.refetch;
  const [store] = useState(() => new HsQuizStore({ backend, clock: activityClock, refetch: () => refetch.current?.() }));
  const ended = useRef(onEnded);
  ended.current = onEnded;
  store.onEnded = (s) => ended.current(s);
  useEffect(() => () => store.dispose(), [store]);

  const data = activities?.data;
  const run = runOf(data?.quizRun);
  const quickCheckOpen = !!data?.quickCheck && !data.quickCheck.ended;
  const serverNow = data?.serverNow ?? '';
  useEffect(() => {
    store.sync({ run, serverNow, offline, quickCheckOpen });
  }, [store, run, serverNow, offline, quickCheckOpen]);

  const summary = useSyncExternalStore(store.subscribe, () => summaryOf(store));
  const [touch] = useState(touchDevice);
  return useMemo<HsQuizCtl>(() => {
    const s = store.getState();
    const screen = store.screen();
    return {
      store,
      // This render's read: the store takes it only in the effect after the render.
      run: mergeQuizRun(run, s.detail),
      screen,
      touch,
      keypadUp: touch && s.mathOpen && screen === 'answering' && store.openItem()?.kind === 'SHORT',
      serverNow,
      resumed: s.resumed,
    };
    // The summary stands for the store's state.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [store, summary, touch, serverNow, run]);
}
