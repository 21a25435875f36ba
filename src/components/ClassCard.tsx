// One lesson of the day: times, name, source, teacher, state and the
// entry button; ended lessons with a session add the review button and
// the star badge.

import type { ReactNode } from 'react';
import { useQuery, useApolloClient } from '@apollo/client/react';
import { StatusPill, Icon, type PillTone } from '@moravine/classroom-kit/components/index';
import { MY_CARD_SUMMARY, type LessonFieldsFragment } from '../api';
import { useT } from '../i18n';
import { entryLabel, pillOf, type EntryButton, type Pill, type ShownState } from '../lib/entry';
import { clock, lessonName } from '../lib/schedule';
import { clipPerson, clipTitle } from '@moravine/classroom-kit/logic/clip-text';
import { Button } from './button';
import './home.css';

const PILL: Record<Pill, { key: string; tone: PillTone }> = {
  live: { key: 's18.live', tone: 'success' },
  soon: { key: 's18.soon', tone: 'primary' },
  done: { key: 's18.done', tone: 'neutral' },
  cancelled: { key: 's18.cancelled', tone: 'warning' },
};

export function StatusPillOf({ pill }: { pill: Pill }) {
  const t = useT();
  return <StatusPill tone={PILL[pill].tone}>{t(PILL[pill].key)}</StatusPill>;
}

export function ChannelSessionTag({ channel }: { channel: string | null }) {
  const t = useT();
  const name = clipTitle(channel);
  return <span className="card-source">{name ? t('s18.byChannel', { channel: name }) : t('s18.byPartner')}</span>;
}

export function teacherKey(gender: string | null | undefined): 's18.teacherM' | 's18.teacherF' | 's18.teacher' {
  return gender === 'MALE' ? 's18.teacherM' : gender === 'FEMALE' ? 's18.teacherF' : 's18.teacher';
}

export function SkeletonCard() {
  return <div className="card card-skeleton" aria-hidden="true" data-component="SkeletonCard" />;
}

/** Stars of the student's finished record; nothing until there is at least one. */
export function StarsBadge({ sessionId }: { sessionId: string }) {
  const t = useT();
  const client = useApolloClient();
  let finished = false;
  try {
    const cached = client.cache.readQuery({ query: MY_CARD_SUMMARY, variables: { sessionId } });
    finished = !!cached?.mySessionRecord && cached.mySessionRecord.header.status !== 'BUILDING';
  } catch {
    finished = false;
  }
  const { data } = useQuery(MY_CARD_SUMMARY, {
    variables: { sessionId },
    fetchPolicy: finished ? 'cache-first' : 'cache-and-network',
  });
  const r = data?.mySessionRecord;
  if (!r || r.header.status === 'BUILDING' || !r.participated || (r.starsTotal ?? 0) < 1) return null;
  const label = t('s18.stars', { n: r.starsTotal });
  return (
    <span className="card-stars" role="img" aria-label={label} title={label} data-component="StarsBadge">
      <Icon name="ph-star" small />
      <span aria-hidden="true">{r.starsTotal}</span>
    </span>
  );
}

export interface ClassCardProps {
  lesson: LessonFieldsFragment;
  shown: ShownState;
  button: EntryButton;
  entering: boolean;
  onEnter(): void;
  extra?: ReactNode;
  badge?: ReactNode;
  /** The day's one primary button is on this card; the others are secondary. */
  lead?: boolean;
}

export function ClassCard({ lesson, shown, button, entering, onEnter, extra, badge, lead = false }: ClassCardProps) {
  const t = useT();
  const label = entryLabel(button, entering);
  const start = Date.parse(lesson.startsAt);
  const end = Date.parse(lesson.endsAt);
  const name = `${clipTitle(lessonName(lesson))} · ${clipTitle(lesson.className)}`;
  return (
    <article className="card class-card" data-component="ClassCard" data-state={shown}>
      <div className="card-time">
        <span>{Number.isFinite(start) ? clock(start) : lesson.startTime}</span>{' '}
        <span>{t('s18.until', { time: Number.isFinite(end) ? clock(end) : lesson.endTime })}</span>
      </div>
      <h3 className="card-name" title={name}>
        {name}
      </h3>
      {lesson.source === 'CHANNEL' ? <ChannelSessionTag channel={lesson.channelName} /> : null}
      {lesson.teacher ? (
        <p className="card-teacher">{t(teacherKey(lesson.teacher.gender), { name: clipPerson(lesson.teacher.fullName) })}</p>
      ) : null}
      <div className="card-foot">
        <StatusPillOf pill={pillOf(lesson, shown)} />
        {badge}
        {label ? (
          <Button variant={lead ? 'primary' : 'secondary'} disabled={label.disabled} busy={entering} busyLabel={t('s18.entering')} onClick={onEnter}>
            {t(label.key, label.values)}
          </Button>
        ) : null}
        {extra}
      </div>
    </article>
  );
}
