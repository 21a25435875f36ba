// The quiz overlay over the room: the screen of the run, or the correction
// deck while the teacher shows it; the reconnect veil lies over it.

import { InBandPlace } from '../../screens/student-room/bands/room-bands';
import type { AgeBand } from '../props';
import { HsQuizDeck } from './HsQuizDeck';
import { QuizAnswering } from './QuizAnswering';
import { QuizMissed, QuizResult, QuizWait } from './QuizRest';
import type { HsQuizCtl } from './use-hs-quiz';
import { useSyncExternalStore } from 'react';

type T = (k: string, o?: Record<string, unknown>) => string;

export interface HsQuizLayerProps {
  ctl: HsQuizCtl;
  band?: AgeBand;
  offline: boolean;
  /** A resting screen steps aside for what the teacher put on the stage. */
  yieldResult: boolean;
  groupPresenting: boolean;
  t: T;
  /** The reconnect veil's text while it covers the room. */
  veilText?: string | null;
}

export function HsQuizLayer({ ctl, band, offline, yieldResult, groupPresenting, t, veilText }: HsQuizLayerProps) {
  const s = useSyncExternalStore(ctl.store.subscribe, ctl.store.getState);
  const little = band === 'LITTLE';
  const run = ctl.run;
  if (!run || !ctl.store.hasBackend) return null;
  if (run.showAgg) return groupPresenting ? null : <HsQuizDeck run={run} detail={s.detail} t={t} />;
  if (ctl.screen === 'none' || (yieldResult && ctl.screen !== 'answering')) return null;
  return (
    <div className="qz-layer" data-part="quiz-layer" data-keypad={ctl.keypadUp ? '' : undefined} role="dialog" aria-modal="false" aria-label={run.quizTitle}>
      {/* Under the veil the screen is out of reach: no press, focus or announcement gets behind the cover. */}
      <div className="qz-under" inert={veilText ? true : undefined}>
        {ctl.screen === 'answering' ? <QuizAnswering ctl={ctl} little={little} offline={offline} t={t} /> : null}
        {ctl.screen === 'sent' ? <QuizWait ctl={ctl} little={little} t={t} /> : null}
        {ctl.screen === 'missed' ? <QuizMissed ctl={ctl} little={little} t={t} /> : null}
        {ctl.screen === 'result' ? <QuizResult ctl={ctl} little={little} t={t} /> : null}
      </div>
      {veilText ? (
        <div className="room-veil qz-veil" role="status">
          <p className="room-veil-text">{veilText}</p>
        </div>
      ) : null}
    </div>
  );
}

/** The reconnection band, placed by the room among the activity bands. */
export function quizResumedBand(t: T, ctl: HsQuizCtl) {
  if (!ctl.resumed || ctl.screen !== 'answering') return null;
  return (
    <InBandPlace place="quiz">
      <div className="qz-resumed" role="status" data-part="quiz-resumed" key={ctl.resumed.seq}>
        {t('qzHsResumed', { k: ctl.resumed.k })}
      </div>
    </InBandPlace>
  );
}
