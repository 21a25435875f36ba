// The room's quiz: one controller at the room root (so a half-answered quiz
// survives every view change), the end toast, and the overlay element.

import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { activitiesOf } from '../../room/activities/room-of';
import { HsQuizLayer, quizResumedBand } from '../../room/act-student-quiz/HsQuizLayer';
import { useHsQuiz, type HsQuizCtl } from '../../room/act-student-quiz/use-hs-quiz';
import type { StudentRoomProps } from '../../room/props';
import { QUIZ_ENDED_TOAST_MS, type Shown, type ToastSpec } from './toast-slot';
import { nextQuizYieldMark, NO_YIELD_MARK, quizYields, type QuizYieldMark } from '../../room/quiz-stage-yield/yield';

type T = (k: string, o?: Record<string, unknown>) => string;

export { RoomQuizUpContext } from '../../room/act-student-quiz/quiz-up';

/** The browser says it is offline (seconds before the media layer notices). */
function useBrowserOffline(): boolean {
  const [off, setOff] = useState(() => typeof navigator !== 'undefined' && navigator.onLine === false);
  useEffect(() => {
    const on = () => setOff(false);
    const off_ = () => setOff(true);
    window.addEventListener('online', on);
    window.addEventListener('offline', off_);
    return () => {
      window.removeEventListener('online', on);
      window.removeEventListener('offline', off_);
    };
  }, []);
  return off;
}

export interface RoomQuiz {
  ctl: HsQuizCtl;
  up: boolean;
  layer: ReactNode;
}

export function useRoomQuiz(
  p: StudentRoomProps,
  o: { flaky: boolean; t: T; push(s: ToastSpec): void; shown: Shown | null; expire(id: number): void; veilText: string | null; groupPresenting: boolean;
    /** The class board's stage sequence (null until known, 0 without a board) and the board the stage scope follows. */
    stageSeq: number | null; scopeBoard: unknown; covered: boolean },
): RoomQuiz {
  const activities = activitiesOf(p.activities);
  const offline = useBrowserOffline() || o.flaky || p.reconnecting;
  const shown = useRef(o.shown);
  shown.current = o.shown;
  const ctlRef = useRef<HsQuizCtl | null>(null);
  const { push, t, expire } = o;
  const little = p.ageBand === 'LITTLE';
  const onEnded = useCallback(
    (submitted: boolean) => {
      const runId = ctlRef.current?.run?.id;
      const spec: ToastSpec = {
        text: t(submitted ? (little ? 'qzHsEndedSentLittle' : 'qzHsEndedSent') : 'qzHsEnded'),
        icon: 'ph-info',
        kind: 'info',
        ms: QUIZ_ENDED_TOAST_MS,
        ...(submitted
          ? {
              action: {
                label: t('qzHsSeeResult'),
                onClick: () => {
                  ctlRef.current?.store.reopen(runId);
                  if (shown.current) expire(shown.current.id);
                },
              },
            }
          : {}),
      };
      push(spec);
    },
    [push, t, little, expire],
  );
  const ctl = useHsQuiz(activities, offline, onEnded);
  ctlRef.current = ctl;
  // A resting screen steps aside once the teacher changes the stage after it came to rest.
  const resting = ctl.screen === 'sent' || ctl.screen === 'result' || ctl.screen === 'missed';
  const mark = useRef<QuizYieldMark>(NO_YIELD_MARK);
  mark.current = nextQuizYieldMark(mark.current, resting, [o.scopeBoard, ctl.run?.id ?? null], o.stageSeq);
  const yieldResult = quizYields({ mark: mark.current, seq: o.stageSeq, covered: o.covered });
  const up = ctl.run?.showAgg || (yieldResult && resting) ? false : ctl.screen !== 'none';
  const layer = activities ? (
    <>
      {quizResumedBand(t, ctl)}
      <HsQuizLayer ctl={ctl} band={p.ageBand} offline={offline} yieldResult={yieldResult} groupPresenting={o.groupPresenting} t={t} veilText={o.veilText} />
    </>
  ) : null;
  return { ctl, up, layer };
}
