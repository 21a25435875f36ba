// "Lớp của tôi": today's lessons in order, each with its entry button,
// with the one-time banner and the unsent-strokes warning.

import { useEffect, useMemo, useRef, useState } from 'react';
import { useQuery } from '@apollo/client/react';
import { useNavigate } from '@tanstack/react-router';
import { ME, type LessonFieldsFragment } from '../api';
import { useCardSession } from '../app/card-session';
import { AppBar } from '../components/AppBar';
import { Alert } from '../components/alert';
import { Button } from '../components/button';
import { ClassCard, SkeletonCard, StarsBadge } from '../components/ClassCard';
import { Pattern } from '../components/pattern';
import { useT } from '../i18n';
import { boardSessions } from '../lib/collab/sessions';
import { enterKey, entryButton, leadCard, lessonLive } from '../lib/entry';
import { failureOf } from '../lib/errors';
import { useMyDayQuery } from '../lib/my-day-poll';
import { givenName } from '../lib/names';
import { clipPerson } from '@moravine/classroom-kit/logic/clip-text';
import { pruneMirror } from '../lib/op-mirror';
import { nextText, orderLessons, schoolToday, todayWords } from '../lib/schedule';
import type { UnsentDeps } from '../lib/unsent';
import { useMinuteClock, useOneTimeBanner, useUnsentWarning } from './my-day-hooks';

// The board queue (and the protobuf code it decodes with) is fetched only
// for this check, after the day has arrived, so the entry does not carry it.
const realUnsent: UnsentDeps = {
  boardSessions: () => boardSessions(),
  pruneQueued: (k) => import('@moravine/classroom-kit/board/queue/idb').then((q) => q.pruneQueued(k)),
  pruneMirror: (k) => pruneMirror(k),
};

export interface MyDayScreenProps {
  /** The clock of the cards (tests set the school's day). */
  now?: () => number;
  unsent?: UnsentDeps;
}

export function MyDayScreen({ now = Date.now, unsent = realUnsent }: MyDayScreenProps) {
  const t = useT();
  const navigate = useNavigate();
  const me = useQuery(ME, { fetchPolicy: 'cache-first' }).data?.me ?? null;
  const q = useMyDayQuery();
  const day = q.day;
  const at = useMinuteClock(now);
  const firstLoad = !day && !q.error;
  const flash = useOneTimeBanner(!firstLoad);
  const lessons = day?.lessons ?? null;
  const warn = useUnsentWarning(lessons, unsent);
  const [entering, setEntering] = useState<string | null>(null);
  const pick = useCardSession((s) => s.pick);

  const heading = useRef<HTMLHeadingElement>(null);
  useEffect(() => heading.current?.focus(), []);

  const ordered = useMemo(() => (lessons ? orderLessons(lessons, at) : []), [lessons, at]);
  const words = todayWords(day?.date ?? schoolToday(at));
  const today = t('s18.today', { weekday: words.weekday, date: words.date });
  const sentence = firstLoad
    ? t('s18.loadingDay', { today })
    : ordered.length > 0
      ? t('s18.lessons', { today, count: ordered.length })
      : `${today}.`;

  const enter = (l: LessonFieldsFragment) => {
    setEntering(enterKey(l));
    pick(l);
    void navigate({ to: '/lop/$subjectId/kiem-tra', params: { subjectId: l.subjectId } });
  };
  const review = (subjectId: string, sessionId: string) =>
    void navigate({
      to: '/class/$subjectId/session/$sessionId/review',
      params: { subjectId, sessionId },
      state: (s) => ({ ...s, fromMyDay: true }) as never,
    });

  let body;
  if (firstLoad) {
    body = [0, 1, 2].map((i) => <SkeletonCard key={i} />);
  } else if (!day) {
    body = (
      <Pattern
        kind="error"
        title={t('s18.loadFail')}
        text={t(failureOf(q.error) === 'network' ? 's18.loadFailText' : 's18.server')}
        actions={
          <Button variant="primary" onClick={() => void q.refetch().catch(() => undefined)}>
            {t('retry')}
          </Button>
        }
      />
    );
  } else if (me?.kind === 'PARENT') {
    body = <Pattern kind="empty" title={t('s18.parent')} text={t('s18.parentText')} />;
  } else if (!day.enrolled) {
    body = <Pattern kind="empty" title={t('s18.notEnrolled')} text={t('s18.notEnrolledText')} />;
  } else if (ordered.length === 0) {
    body = (
      <Pattern
        kind="empty"
        title={t('s18.noLessons')}
        text={day.next ? t('s18.next', { when: nextText(day.next, day.date) }) : t('s18.nothingNext')}
      />
    );
  } else {
    const cards = ordered.map((l) => ({ shown: lessonLive(l, at), button: entryButton(l.entry, l.startsAt, at) }));
    const lead = leadCard(cards);
    body = ordered.map((l, i) => {
      const { shown, button } = cards[i]!;
      const sessionId = l.entry.sessionId;
      const ended = shown === 'DONE' && !!sessionId;
      return (
        <ClassCard
          key={`${l.subjectId}:${l.channelSessionId ?? ''}:${l.startsAt}`}
          lesson={l}
          shown={shown}
          button={button}
          lead={i === lead}
          entering={entering === enterKey(l)}
          onEnter={() => enter(l)}
          badge={ended ? <StarsBadge sessionId={sessionId} /> : undefined}
          extra={
            ended ? (
              <Button variant="secondary" onClick={() => review(l.subjectId, sessionId)}>
                {t('s18.review')}
              </Button>
            ) : undefined
          }
        />
      );
    });
  }

  return (
    <div className="screen" data-screen="S18">
      <AppBar screen="S18" />
      <main className="app-home">
        <h1 ref={heading} tabIndex={-1}>
          {t('s18.hello', { name: me ? clipPerson(givenName(me.fullName, 'STUDENT')) : '' })}
        </h1>
        <p>{sentence}</p>
        {flash && !firstLoad ? <Alert kind={flash.kind} title={flash.title} text={flash.text} /> : null}
        {warn ? <Alert kind="warning" title={t('s18.unsent')} /> : null}
        <section className="app-day" aria-label={t('s18.schedule')} aria-busy={firstLoad || undefined}>
          {firstLoad ? <span className="sr-only" role="status">{t('s18.scheduleLoading')}</span> : null}
          {body}
        </section>
      </main>
    </div>
  );
}
