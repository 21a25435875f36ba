// `useReviewV15`: the review controller over the GraphQL client, for one
// lesson and one audience, with the screen's props built from its state.

import { useApolloClient } from '@apollo/client/react';
import type { ApolloClient } from '@apollo/client';
import { CombinedGraphQLErrors } from '@apollo/client/errors';
import { useEffect, useMemo, useSyncExternalStore } from 'react';
import type { ReviewTab } from '@moravine/classroom-kit/review/logic';
import type { MySession, ReviewHeader, ReviewStaff, ReviewStudentRow, ReviewSummary, TabData, TabStates } from '@moravine/classroom-kit/review/types';
import { CLASS_SESSION, MY_SESSION_RECORD, SESSION_RECORD, SESSION_REVIEW_ITEMS, SESSION_REVIEW_URL } from '../../api';
import { ReviewController, type ReviewBackend, type ReviewFailure, type ReviewState } from './controller';

export { ReviewController, RECORD_NOT_READY, type ReviewBackend } from './controller';

export interface ReviewHead {
  header: ReviewHeader;
  me: MySession | null;
  /** Staff only: the record's figures, the staff and the students. */
  staff?: { summary: ReviewSummary; staff: readonly ReviewStaff[]; students: readonly ReviewStudentRow[] };
}

export function failureOfError(e: unknown): ReviewFailure {
  if (!CombinedGraphQLErrors.is(e)) return { reason: null, code: null };
  const ext = e.errors[0]?.extensions ?? {};
  return { reason: typeof ext.reason === 'string' ? ext.reason : null, code: typeof ext.code === 'string' ? ext.code : null };
}

/** The review's reads over GraphQL, every one from the network. */
export function reviewBackend(client: ApolloClient, sessionId: string, teacher: boolean): ReviewBackend<ReviewHead> {
  return {
    async head() {
      if (teacher) {
        const r = await client.query({ query: SESSION_RECORD, variables: { sessionId }, fetchPolicy: 'network-only' });
        const rec = r.data?.sessionRecord;
        if (!rec) throw new Error('record');
        return { header: rec.header, me: null, staff: { summary: rec.summary, staff: rec.staff, students: rec.attendance } };
      }
      const r = await client.query({ query: MY_SESSION_RECORD, variables: { sessionId }, fetchPolicy: 'network-only' });
      const rec = r.data?.mySessionRecord;
      if (!rec) throw new Error('record');
      return {
        header: rec.header,
        me: { starsTotal: rec.starsTotal, quizCorrect: rec.quizCorrect, quizTotal: rec.quizTotal, participated: rec.participated, detail: rec.record },
      };
    },
    async provisional() {
      const r = await client.query({ query: CLASS_SESSION, variables: { id: sessionId }, fetchPolicy: 'cache-first' });
      const s = r.data?.classSession;
      if (!s) return null;
      return {
        subjectName: s.subjectName,
        className: s.className,
        scheduledStart: s.startsAt,
        scheduledEnd: s.endsAt,
        startedAt: s.startsAt,
        endedAt: null,
        durationSeconds: 0,
        status: 'BUILDING',
        teacherName: s.teacher?.fullName ?? null,
        teacherGender: s.teacher?.gender ?? null,
      };
    },
    async items(kind) {
      const r = await client.query({ query: SESSION_REVIEW_ITEMS, variables: { sessionId, kind }, fetchPolicy: 'network-only' });
      const d = r.data?.sessionReviewItems;
      if (!d) throw new Error('items');
      return d as unknown as TabData;
    },
    async url(itemId) {
      const r = await client.query({ query: SESSION_REVIEW_URL, variables: { sessionId, itemId }, fetchPolicy: 'network-only' });
      return r.data?.sessionReviewUrl ?? null;
    },
    failureOf: failureOfError,
  };
}

/** Items of the open tabs with the on-view item's signed address filled in. */
export function withUrls(tabs: TabStates, urls: Readonly<Record<string, string>>): TabStates {
  const out: TabStates = {};
  for (const [k, v] of Object.entries(tabs) as [ReviewTab, TabStates[ReviewTab]][]) {
    if (v?.state !== 'ready') {
      out[k] = v;
      continue;
    }
    out[k] = { state: 'ready', data: { ...v.data, items: v.data.items.map((i) => ({ ...i, reviewUrl: urls[i.id] ?? null })) } };
  }
  return out;
}

export function useReviewV15(sessionId: string, teacher: boolean, backend?: ReviewBackend<ReviewHead>) {
  const client = useApolloClient();
  const controller = useMemo(() => new ReviewController(backend ?? reviewBackend(client, sessionId, teacher)), [client, sessionId, teacher, backend]);
  useEffect(() => {
    controller.start();
    return () => controller.stop();
  }, [controller]);
  const state: ReviewState<ReviewHead> = useSyncExternalStore(controller.subscribe, controller.getState);
  const tabData = useMemo(() => withUrls(state.tabs, state.urls), [state.tabs, state.urls]);
  return { state, tabData, controller };
}
