// The timer stage: the face while time runs, "time's up" for a timer this
// device saw running, the last seconds' ticks and the screen reader's
// sentences.

import { useEffect, useRef } from 'react';
import type { Lookup } from '../../i18n/language';
import type { AgeBand } from '../props';
import { activityClock, mss, type ActivityClock } from '../activities/clock';
import { TICK_FROM_S } from '../activities/constants';
import { NO_TIMER, trackTimer, type TimerAnn, type TimerTrack } from '../activities/timer';
import type { SessionActivitiesView } from '../activities/types';
import { pageVisible, useReducedMotion, useSecondTick } from '../activities/hooks';
import { TimerFace } from './TimerFace';
import { playTick, tickContext } from './tick-sound';

export interface ActTimerStageProps {
  data: SessionActivitiesView | undefined;
  band?: AgeBand;
  t: Lookup;
  clock?: ActivityClock;
  tick?: (second: number) => void;
}

const defaultTick = (s: number) => {
  const ctx = tickContext();
  if (ctx) playTick(ctx, s);
};

export function annText(a: TimerAnn | null, t: Lookup, up: string): string {
  if (!a) return '';
  if (a.key === 'up') return up;
  if (a.key === 'actTimerAnnStart' || a.key === 'actTimerAnnAdded') return t(a.key, { t: mss(a.t) });
  return t(a.key);
}

/** The little ones read whole minutes, rounded up: "Còn 1 phút" through the last minute. */
export function littleMinutesLeft(remainingS: number): number {
  return Math.max(1, Math.ceil(remainingS / 60));
}

export function ActTimerStage({ data, band, t, clock = activityClock, tick = defaultTick }: ActTimerStageProps) {
  const timer = data?.timer ?? null;
  const remaining = timer && data ? clock.remainingS(timer.endsAt, data.serverNow) : 0;
  const track = useRef<TimerTrack>(NO_TIMER);
  const step = trackTimer(track.current, timer, remaining, clock.now());
  track.current = step.track;
  const holding = step.show.kind !== 'none' || step.track.stoppedUntil !== null;
  useSecondTick(holding);
  const reduced = useReducedMotion();

  const ticked = useRef<number | null>(null);
  const faceLeft = step.show.kind === 'face' ? step.show.remaining : null;
  useEffect(() => {
    if (faceLeft === null || faceLeft > TICK_FROM_S || faceLeft < 1 || ticked.current === faceLeft) return;
    ticked.current = faceLeft;
    if (pageVisible()) tick(faceLeft);
  }, [faceLeft, tick]);

  const up = t(band === 'LITTLE' ? 'actTimerUp' : 'actTimerUpQuiet');
  const name = timer?.label ? `${t('actTimer')} — ${timer.label}` : t('actTimer');
  return (
    <>
      {step.show.kind !== 'none' && timer ? (
        <TimerFace
          remaining={step.show.kind === 'face' ? step.show.remaining : 0}
          totalS={timer.durationS + timer.extraS}
          upText={step.show.kind === 'up' ? up : null}
          leftText={band === 'LITTLE' && step.show.kind === 'face' ? t('actTimerLeftLittle', { count: littleMinutesLeft(step.show.remaining) }) : null}
          warn={step.show.kind === 'face' && step.show.warn}
          name={name}
          label={timer.label}
          pos={timer.pos}
          reducedMotion={reduced}
        />
      ) : null}
      <div className="sr-only" role="status" aria-live="polite" data-part="timer-ann">
        {annText(step.track.ann, t, up)}
      </div>
    </>
  );
}
