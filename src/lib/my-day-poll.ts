// How often the day's schedule is read: fast while a room is open, so a
// lesson the teacher just ended turns done within seconds; never while the
// window is hidden; at once when it shows again.

import { useEffect, useRef, useState } from 'react';
import { useQuery } from '@apollo/client/react';
import { MY_DAY, type ClassroomMyDayQuery, type EntryState } from '../api';

export const MY_DAY_POLL_MS = 60_000;
export const MY_DAY_LIVE_POLL_MS = 10_000;

const LIVE: ReadonlySet<EntryState> = new Set<EntryState>(['OPEN', 'ROOM_LOCKED', 'REMOVED']);

type Day = ClassroomMyDayQuery['myDay'];
type Entry = { entry: { state: EntryState } };

export function myDayPollMs(day: { lessons: readonly Entry[]; next: Entry | null } | null | undefined): number {
  if (!day) return MY_DAY_POLL_MS;
  const any = day.lessons.some((l) => LIVE.has(l.entry.state)) || (day.next ? LIVE.has(day.next.entry.state) : false);
  return any ? MY_DAY_LIVE_POLL_MS : MY_DAY_POLL_MS;
}

/** The poll interval to use; 0 stops polling. */
export function pollInterval(day: Day | null | undefined, visible: boolean): number {
  return visible ? myDayPollMs(day) : 0;
}

export function usePageVisible(doc: Document = document): boolean {
  const [visible, setVisible] = useState(() => doc.visibilityState !== 'hidden');
  useEffect(() => {
    const on = () => setVisible(doc.visibilityState !== 'hidden');
    doc.addEventListener('visibilitychange', on);
    return () => doc.removeEventListener('visibilitychange', on);
  }, [doc]);
  return visible;
}

export function useMyDayQuery() {
  const visible = usePageVisible();
  // The cadence follows the last schedule read.
  const [lastDay, setLastDay] = useState<Day | null>(null);
  const q = useQuery(MY_DAY, { fetchPolicy: 'cache-and-network', pollInterval: pollInterval(lastDay, visible) });
  const read = q.data?.myDay ?? null;
  useEffect(() => {
    if (read) setLastDay(read);
  }, [read]);
  // Coming back from hidden reads at once rather than at the next poll.
  const wasHidden = useRef(false);
  const { refetch } = q;
  useEffect(() => {
    if (!visible) {
      wasHidden.current = true;
      return;
    }
    if (wasHidden.current) {
      wasHidden.current = false;
      void refetch().catch(() => undefined);
    }
  }, [visible, refetch]);
  // A failed read keeps the last schedule on screen; polling goes on.
  return { day: read ?? lastDay, error: q.error, refetch };
}
