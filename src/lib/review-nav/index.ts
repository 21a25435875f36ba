// The review route's address as the screen reads and writes it: the values
// read once on arrival, and writers that replace the history entry without
// moving the scroll. Back writes a pending search first, then returns to the
// home screen's entry when the review was opened from its card.

import { useNavigate, useRouter } from '@tanstack/react-router';
import { useCallback, useEffect, useMemo, useState } from 'react';
import { parseReviewSearch, tabOrDefault, type ArrivalFilter, type ReviewAudience, type ReviewSearch, type ReviewTab } from '@moravine/classroom-kit/review/logic';
import { ReviewUrlWriter } from './writer';

export { ReviewUrlWriter } from './writer';

export const REVIEW_ROUTE = '/class/$subjectId/session/$sessionId/review';

export interface ReviewInitial {
  search: ReviewSearch;
  fromMyDay: boolean;
}

/** The address's values when the screen opened (later writes do not feed back). */
export function useReviewInitial(): ReviewInitial {
  const router = useRouter();
  const [initial] = useState<ReviewInitial>(() => {
    const loc = router.state.location;
    const state = (loc.state ?? {}) as { fromMyDay?: unknown };
    return { search: parseReviewSearch((loc.search ?? {}) as Record<string, unknown>), fromMyDay: state.fromMyDay === true };
  });
  return initial;
}

export function useReviewUrl(audience: ReviewAudience, tab: ReviewTab, initial: ReviewInitial) {
  const navigate = useNavigate();
  const router = useRouter();
  const writer = useMemo(
    () =>
      new ReviewUrlWriter(
        audience,
        { tab: tabOrDefault(audience, initial.search.tab), arrival: initial.search.arrival ?? 'all', query: initial.search.q ?? '', url: initial.search },
        (search) => void navigate({ to: '.', search: search as never, replace: true, resetScroll: false, state: (s) => s as never }),
      ),
    // One writer for the screen's life.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );
  useEffect(() => () => writer.dispose(), [writer]);
  useEffect(() => writer.setTab(tab), [writer, tab]);
  const onFilter = useCallback((f: ArrivalFilter) => writer.setFilter(f), [writer]);
  const onQuery = useCallback((q: string) => writer.setQuery(q), [writer]);
  const back = useCallback(() => {
    writer.flush();
    if (initial.fromMyDay && window.history.length > 1) router.history.back();
    else void navigate({ to: '/' });
  }, [writer, initial.fromMyDay, router, navigate]);
  return { onFilter, onQuery, back };
}
