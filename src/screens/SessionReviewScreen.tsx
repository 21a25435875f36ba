// "Xem lại buổi học" on its route: the lesson (for the language, the title
// and the watermark), the review's data and address state, and the kit's
// screen, its pending frame or its refusal.

import { useApolloClient, useQuery } from '@apollo/client/react';
import { useParams } from '@tanstack/react-router';
import { useCallback, useMemo, useState } from 'react';
import { RoomLanguageProvider } from '@moravine/classroom-kit/i18n/index';
import { ReviewDenied, ReviewPending, ReviewScreen, StaffReview } from '@moravine/classroom-kit/review';
import { tabOrDefault, type ReviewAudience, type ReviewTab } from '@moravine/classroom-kit/review/logic';
import { BOARD_UI_LEVEL, CLASS_SESSION, ME, STUDENT_SESSION_RECORD } from '../api';
import { AppBar } from '../components/AppBar';
import { reviewPageSource } from '../lib/review-pages';
import { useReviewInitial, useReviewUrl } from '../lib/review-nav';
import { useReviewV15 } from '../lib/review-v15';
import { openExternalLink } from '../lib/shell';

const paramsOf = (p: Record<string, string | undefined>) => ({ subjectId: p.subjectId ?? '', sessionId: p.sessionId ?? '' });

export function SessionReviewScreen() {
  const { subjectId, sessionId } = useParams({ strict: false, select: paramsOf });
  const client = useApolloClient();
  const me = useQuery(ME, { fetchPolicy: 'cache-first' }).data?.me ?? null;
  const audience: ReviewAudience = me && me.kind !== 'STUDENT' ? 'staff' : 'student';
  const lesson = useQuery(CLASS_SESSION, { variables: { id: sessionId }, fetchPolicy: 'cache-first' }).data?.classSession ?? null;
  const level = useQuery(BOARD_UI_LEVEL, { variables: { subjectId }, fetchPolicy: 'cache-first', skip: audience !== 'student' }).data?.roomEntry ?? null;
  const language = lesson?.language === 'EN' ? 'EN' : 'VI';
  const watermark = audience === 'staff' ? null : lesson?.watermark?.text?.trim() || me?.fullName || null;

  const initial = useReviewInitial();
  const [tab, setTab] = useState<ReviewTab>(() => tabOrDefault(audience, initial.search.tab));
  const url = useReviewUrl(audience, tab, initial);
  const { state, tabData, controller } = useReviewV15(sessionId, audience === 'staff');
  const pageSource = useMemo(() => (me ? reviewPageSource(client, { id: me.id, isTeacher: audience === 'staff' }) : null), [client, me, audience]);
  const loadDetail = useCallback(
    async (studentId: string) => {
      const r = await client.query({ query: STUDENT_SESSION_RECORD, variables: { sessionId, studentId }, fetchPolicy: 'network-only' });
      const d = r.data?.studentSessionRecord;
      if (!d) throw new Error('student record');
      return d;
    },
    [client, sessionId],
  );
  const onOpenLink = useCallback((href: string) => (openExternalLink ? openExternalLink(href) : void window.open(href, '_blank', 'noopener')), []);

  let body;
  if (state.phase === 'forbidden') {
    body = <ReviewDenied onBack={url.back} />;
  } else if (state.phase !== 'ready' || !state.header) {
    body = <ReviewPending audience={audience} state={state.phase === 'error' ? 'error' : 'loading'} title={lesson?.subjectName} onRetry={controller.retry} onBack={url.back} initialTab={tab} />;
  } else {
    const common = {
      header: state.header,
      building: state.building,
      tabData,
      onNeedTab: controller.needTab,
      onRetryTab: controller.retryTab,
      onBack: url.back,
      onViewItem: controller.viewItemChanged,
      onUrlBroken: controller.urlBroken,
      onOpenLink,
      openState: state.openState,
      onRetryOpen: controller.retryOpen,
      pageSource,
      tab,
      onTab: setTab,
      initialFilter: initial.search.arrival ?? 'all',
      onFilter: url.onFilter,
      initialQuery: initial.search.q ?? '',
      onQuery: url.onQuery,
    } as const;
    const record = state.head?.staff;
    body = record ? (
      <StaffReview {...common} summary={record.summary} students={record.students} staff={record.staff} loadDetail={loadDetail} />
    ) : (
      <ReviewScreen
        audience={audience}
        header={state.header}
        building={state.building}
        me={state.head?.me ?? null}
        tabData={tabData}
        onNeedTab={controller.needTab}
        onRetryTab={controller.retryTab}
        watermark={watermark}
        onBack={url.back}
        onViewItem={controller.viewItemChanged}
        onUrlBroken={controller.urlBroken}
        onOpenLink={onOpenLink}
        openState={state.openState}
        onRetryOpen={controller.retryOpen}
        pageSource={pageSource}
        tab={tab}
        onTab={setTab}
        initialFilter={initial.search.arrival ?? 'all'}
        onFilter={url.onFilter}
        initialQuery={initial.search.q ?? ''}
        onQuery={url.onQuery}
        ageBand={level?.ageBand ?? null}
      />
    );
  }
  return (
    <div className="screen" data-screen="S89">
      <AppBar screen="S89" />
      <RoomLanguageProvider language={language}>{body}</RoomLanguageProvider>
    </div>
  );
}
