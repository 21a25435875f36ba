// The random pick: a name card that shuffles through the class and lands.
// Only a pick that is new after the first read runs, so a reload or a late
// entry never replays the current one.

import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import type { Lookup } from '../../i18n/language';
import type { AgeBand } from '../props';
import { REVEAL_HOLD_MS, REVEAL_HOLD_OTHER_MS, REVEAL_MS, REVEAL_STEPS } from '../activities/constants';
import { pickNames, pickRuns, pickShuffles, pickStepName } from '../activities/pick';
import { useReducedMotion } from '../activities/hooks';
import type { ActPickView, SessionActivitiesView } from '../activities/types';
import { visibleBoardRect } from './placement';

export interface ActPickStageProps {
  data: SessionActivitiesView | undefined;
  viewer: { id: string; fullName: string };
  classmates: readonly { fullName: string }[];
  band?: AgeBand;
  t: Lookup;
  /** Stars of the picked student when stars show to all, else null. */
  starsOf?: (accountId: string) => number | null;
}

interface Run {
  pick: ActPickView;
  names: string[];
  step: number;
  landed: boolean;
}

export function ActPickStage({ data, viewer, classmates, band, t, starsOf }: ActPickStageProps) {
  const first = useRef<string | null | undefined>(undefined);
  const last = useRef<string | null>(null);
  const [run, setRun] = useState<Run | null>(null);
  const reduced = useReducedMotion();
  const pick = data?.pick ?? null;

  useEffect(() => {
    if (!data) return;
    const id = pick?.id ?? null;
    if (first.current === undefined) {
      first.current = id;
      last.current = id;
      return;
    }
    if (!pickRuns(first.current, last.current, id) || !pick) return;
    last.current = id;
    const names = pickNames(viewer.fullName, classmates.map((c) => c.fullName));
    const shuffle = pickShuffles(names, reduced);
    setRun({ pick, names, step: shuffle ? 0 : REVEAL_STEPS, landed: !shuffle });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [data, pick?.id]);

  useEffect(() => {
    if (!run) return;
    if (!run.landed) {
      const id = setTimeout(() => setRun((r) => r && { ...r, step: r.step + 1, landed: r.step + 1 >= REVEAL_STEPS }), REVEAL_MS);
      return () => clearTimeout(id);
    }
    const mine = run.pick.accountId === viewer.id;
    const id = setTimeout(() => setRun(null), mine ? REVEAL_HOLD_MS : REVEAL_HOLD_OTHER_MS);
    return () => clearTimeout(id);
  }, [run, viewer.id]);

  const card = useRef<HTMLDivElement>(null);
  const [at, setAt] = useState<{ left: number; top: number } | null>(null);
  useLayoutEffect(() => {
    const el = card.current;
    if (!el) return;
    const doc = document.querySelector('[data-doc-window]');
    const r = doc?.getBoundingClientRect();
    const box = r && r.width > 0 ? { left: r.left, top: r.top, width: r.width, height: r.height } : visibleBoardRect();
    setAt({ left: box.left + (box.width - el.offsetWidth) / 2, top: box.top + (box.height - el.offsetHeight) / 2 });
  }, [run?.pick.id, run?.landed]);

  if (!run) return null;
  const little = band === 'LITTLE';
  const mine = run.pick.accountId === viewer.id;
  const stars = run.landed ? (starsOf?.(run.pick.accountId) ?? null) : null;
  return (
    <div
      ref={card}
      className="act-pick-card"
      data-part="pick-card"
      data-landed={run.landed ? '' : undefined}
      data-mine={mine ? '' : undefined}
      role="status"
      aria-live="polite"
      style={{ position: 'fixed', left: at?.left ?? 0, top: at?.top ?? 0, visibility: at ? 'visible' : 'hidden' }}
    >
      {!run.landed ? (
        <>
          <p className="act-pick-head">{t('actKidPicking')}</p>
          <p className="act-pick-name" data-part="pick-name">
            {pickStepName(run.names, run.step, run.pick.displayName)}
          </p>
        </>
      ) : mine ? (
        <>
          <p className="act-pick-name" data-part="pick-name">
            {t(little ? 'actKidCalledLittle' : 'actKidCalled')}
          </p>
          <p className="act-pick-sub">{t(little ? 'actKidCalledSubLittle' : 'actKidCalledSub')}</p>
        </>
      ) : (
        <>
          <p className="act-pick-head">{t('actKidPickedHead')}</p>
          <p className="act-pick-name" data-part="pick-name">
            {run.pick.displayName}
          </p>
        </>
      )}
      {stars !== null && stars > 0 ? (
        <p className="act-pick-stars" data-part="pick-stars">
          ★ {stars}
        </p>
      ) : null}
    </div>
  );
}

/** The top bar's pill while a standing pick names the student. */
export function ActCalledPill({ data, viewer, band, t }: { data: SessionActivitiesView | undefined; viewer: { id: string }; band?: AgeBand; t: Lookup }) {
  const pick = data?.pick;
  if (!pick || pick.dismissed || pick.accountId !== viewer.id) return null;
  const little = band === 'LITTLE';
  return (
    <span className="act-called-pill" data-part="called-pill" title={t(little ? 'actKidCalledSubLittle' : 'actKidCalledSub')}>
      {t(little ? 'actKidCalledLittle' : 'actKidCalled')}
    </span>
  );
}
