// The room's quick activities and stars from GraphQL: the session's
// activities read, the student's quick check answer, live counts from the
// channel, own star events and the join cue.

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { ApolloClient } from '@apollo/client';
import { useQuery } from '@apollo/client/react';
import type { JoinCue, StarEvent, StudentRoomActivities } from '@moravine/classroom-kit/room/activities/index';
import type { Pacer } from '@moravine/classroom-kit/logic/rt-pacing';
import { ANSWER_QUICK_CHECK, SESSION_ACTIVITIES } from '../../api';
import type { RtMessage } from '../rt';
import { ActivitiesReader } from './reader';
import { quickCheckRtAction } from './rt-action';
import { starEventOf } from './star-event';
import { activitiesViewOf } from './view';
import { quizBackendFor } from '../quiz';

export interface StudentActivities {
  activities: StudentRoomActivities;
  refetch: Pacer;
  /** A read now, for the controller's paced re-reader. */
  read(): Promise<unknown>;
  pushStar(e: { starId: string | null; reason: string; delta: number }): void;
  onQuickCheckRt(m: RtMessage): void;
}

/** A pushed count update for a check this student answered: into the cache, no read. */
export function applyQuickCheckRt(client: ApolloClient, sessionId: string, m: RtMessage, refetch: () => void): void {
  const cached = client.cache.readQuery({ query: SESSION_ACTIVITIES, variables: { id: sessionId } })?.classSession?.activities?.quickCheck;
  const action = quickCheckRtAction(cached, m as unknown as Record<string, unknown>);
  if (action.kind === 'refetch') return refetch();
  if (action.kind === 'ignore' || !cached) return;
  client.cache.modify({
    id: client.cache.identify({ __typename: 'QuickCheck', id: cached.id }),
    fields: { counts: () => action.counts, shared: () => action.shared },
  });
}

export function useStudentActivities(client: ApolloClient, sessionId: string, inRoom: boolean, lost: boolean, paused: boolean): StudentActivities {
  const read = useQuery(SESSION_ACTIVITIES, { variables: { id: sessionId }, fetchPolicy: 'cache-only' }).data?.classSession ?? null;
  const [reader] = useState(() => new ActivitiesReader({ query: () => client.query({ query: SESSION_ACTIVITIES, variables: { id: sessionId }, fetchPolicy: 'network-only' }) }));
  useEffect(() => () => reader.dispose(), [reader]);
  useEffect(() => reader.setState({ inRoom, lost, paused }), [reader, inRoom, lost, paused]);

  // The join cue: once data is here after entering; again when a loss ends.
  const [joinCue, setJoinCue] = useState<JoinCue | null>(null);
  const cueSeq = useRef(0);
  const joined = useRef(false);
  const wasLost = useRef(lost);
  const hasData = !!read?.activities;
  useEffect(() => {
    if (!inRoom) {
      joined.current = false;
      return;
    }
    if (hasData && !joined.current) {
      joined.current = true;
      setJoinCue({ kind: 'joined', seq: ++cueSeq.current });
    }
  }, [inRoom, hasData]);
  useEffect(() => {
    const back = wasLost.current && !lost;
    wasLost.current = lost;
    if (back && inRoom && joined.current) {
      void reader.read();
      setJoinCue({ kind: 'reconnected', seq: ++cueSeq.current });
    }
  }, [lost, inRoom, reader]);

  const [starEvent, setStarEvent] = useState<StarEvent | null>(null);
  const starSeq = useRef(0);
  const pushStar = useCallback((e: { starId: string | null; reason: string; delta: number }) => {
    const ev = starEventOf(e, starSeq.current + 1);
    if (!ev) return;
    starSeq.current = ev.seq;
    setStarEvent(ev);
  }, []);

  const onQuickCheckRt = useCallback((m: RtMessage) => applyQuickCheckRt(client, sessionId, m, () => reader.refetch.soon()), [client, sessionId, reader]);
  const answer = useCallback(
    (quickCheckId: string, value: number) => client.mutate({ mutation: ANSWER_QUICK_CHECK, variables: { quickCheckId, value } }),
    [client],
  );
  const refetch = useCallback(() => reader.refetch.soon(), [reader]);
  const quiz = useMemo(() => quizBackendFor(client), [client]);

  const data = useMemo(() => (read?.activities ? activitiesViewOf(read.activities) : undefined), [read?.activities]);
  const activities = useMemo<StudentRoomActivities>(
    () => ({ data, reactionsOff: read?.reactionsOff ?? false, answer, joinCue, starEvent, refetch, quiz }),
    [data, read?.reactionsOff, answer, joinCue, starEvent, refetch, quiz],
  );
  return { activities, refetch: reader.refetch, read: () => reader.read(), pushStar, onQuickCheckRt };
}
