// The screen reader's announcement of stars given to the student: gifts
// within 5 s are one sentence. It speaks even when stars are hidden.

import { useEffect, useRef, useState } from 'react';
import type { Lookup } from '../../i18n/language';
import type { AgeBand } from '../props';
import { useRenderAfter } from '../activities/hooks';
import { STAR_REASON_KEY, starGiverWho, starToastStep, type StaffCall, type StarToast as Batch } from '../activities/stars';
import type { StarEvent, StarsView } from '../activities/types';

export function useStarToast(event: StarEvent | null, now: () => number = () => performance.now()): Batch | null {
  const [batch, setBatch] = useState<Batch | null>(null);
  const seen = useRef(0);
  useEffect(() => {
    if (!event || event.seq === seen.current) return;
    seen.current = event.seq;
    setBatch((b) => starToastStep(b, event, now()));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [event]);
  const left = batch ? batch.untilMs - now() : null;
  useRenderAfter(left !== null && left > 0 ? left : null);
  return batch && batch.untilMs > now() ? batch : null;
}

export function starToastText(b: Batch, stars: StarsView | null, staff: readonly StaffCall[], band: AgeBand | undefined, t: Lookup): string {
  const who = starGiverWho(b.ids, stars?.recent ?? [], staff);
  const reasons = b.reasons.map((r) => t(STAR_REASON_KEY[r])).join(', ');
  if (who === null) return t('starToastHsAnon', { count: b.n, reasons });
  return t(band === 'LITTLE' ? 'starToastHsWhoLittle' : 'starToastHsWho', { who, count: b.n, reasons });
}

export function StarToast({ event, stars, staff, band, t }: { event: StarEvent | null; stars: StarsView | null; staff: readonly StaffCall[]; band?: AgeBand; t: Lookup }) {
  const batch = useStarToast(event);
  return (
    <div className="sr-only" role="status" aria-live="polite" data-part="star-ann">
      {batch ? starToastText(batch, stars, staff, band, t) : ''}
    </div>
  );
}
