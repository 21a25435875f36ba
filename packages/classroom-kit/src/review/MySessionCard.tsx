// The student's own lesson in one line: arrival, time in class, stars,
// raised hands, board turns and quiz, with the entries and exits in a
// popover. The youngest classes see only arrival, stars and quiz, larger.

import { useId, useState } from 'react';
import { useReviewT, type Lookup } from '../i18n/language';
import { clock } from '../logic/time';
import { barPercent, planMinutes } from './logic';
import type { MySession, ReviewHeader, ReviewInterval, StudentDetail } from './types';

const STAR_KEYS: Record<string, string> = { GOOD_ANSWER: 'starSpoke', GOOD_WORK: 'starWork', HELPFUL: 'starHelp', PROGRESS: 'starProgress', QUIZ_PERFECT: 'starQuiz' };
const PLATFORMS: Record<string, string> = { WEB: 'Web', WINDOWS: 'Windows', MACOS: 'macOS', IPADOS: 'iPad', ANDROID: 'Android' };
const LEFT_KEYS: Record<string, string> = { DROPPED: 'entryLost', LOST: 'entryLost', ENDED: 'entryEnded', SESSION_ENDED: 'entryEnded', LEFT: 'entryLeft', REMOVED: 'entryRemoved', KICKED: 'entryRemoved' };

const at = (iso: string | null | undefined) => {
  const ms = iso ? Date.parse(iso) : NaN;
  return Number.isFinite(ms) ? clock(ms) : '—';
};

export const platformLabel = (p: string | null | undefined): string => (p ? (PLATFORMS[p] ?? p) : '');

/** The entries of the timeline in time order: lobby visits, entries and re-entries with the device, and exits. */
export function timelineOf(d: StudentDetail, r: Lookup): { at: string; text: string }[] {
  const rows: { ms: number; text: string }[] = [];
  for (const v of d.lobbyVisits ?? []) rows.push({ ms: Date.parse(v), text: r('entryLobby') });
  d.intervals.forEach((i: ReviewInterval, n) => {
    const what = r(n === 0 ? 'entryClass' : 'entryRejoin');
    const device = platformLabel(i.devicePlatform);
    rows.push({ ms: Date.parse(i.joinedAt), text: device ? r('entryDevice', { what, device }) : what });
    if (i.leftAt) rows.push({ ms: Date.parse(i.leftAt), text: r(LEFT_KEYS[i.leftReason ?? ''] ?? 'entryLeft') });
  });
  return rows.sort((a, b) => a.ms - b.ms).map((x) => ({ at: Number.isFinite(x.ms) ? clock(x.ms) : '—', text: x.text }));
}

/** The arrival chips: on time, late n, absent (with the short-stay note), and left early beside. */
export type ArrivalOf = Pick<StudentDetail, 'arrival' | 'present' | 'lateMinutes' | 'leftEarlyMinutes'> & { intervals?: readonly unknown[] };

export function ArrivalChips({ d }: { d: ArrivalOf }) {
  const r = useReviewT('records');
  const absent = d.arrival === 'ABSENT' || !d.present;
  return (
    <>
      {absent ? (
        <span className="rv-chip" data-tone="absent">
          {r('absent')}
          {(d.intervals?.length ?? 0) > 0 ? ` · ${r('absentShort')}` : ''}
        </span>
      ) : d.arrival === 'LATE' ? (
        <span className="rv-chip" data-tone="late">
          {r('late', { n: d.lateMinutes })}
        </span>
      ) : (
        <span className="rv-chip" data-tone="on">
          {r('onTime')}
        </span>
      )}
      {!absent && d.leftEarlyMinutes != null ? (
        <span className="rv-chip" data-tone="late">
          {r('leftEarly', { n: d.leftEarlyMinutes })}
        </span>
      ) : null}
    </>
  );
}

export function MySessionCard({ me, header, little }: { me: MySession | null; header: ReviewHeader; little?: boolean }) {
  const r = useReviewT('records');
  const t = useReviewT();
  const [open, setOpen] = useState(false);
  const pop = useId();
  if (!me) return <p className="rv-summary" data-part="review-summary">{r('building')}</p>;
  if (!me.participated || !me.detail) {
    return (
      <p className="rv-summary" data-part="review-summary">
        {r('notPart')}
      </p>
    );
  }
  const d = me.detail;
  const plan = planMinutes(header.scheduledStart, header.scheduledEnd);
  const inClass = d.secondsInClass != null ? Math.floor(d.secondsInClass / 60) : null;
  const stars = me.starsTotal ?? d.stars?.length ?? 0;
  const starTip = (d.stars ?? []).map((s) => (STAR_KEYS[s.reason] ? r(STAR_KEYS[s.reason]!) : s.reason)).join(', ');
  const quiz = me.quizTotal ? r('quiz', { x: me.quizCorrect ?? 0, y: me.quizTotal }) : r('quizNone');
  const items = [
    <span key="arrival" className="rv-sum-item">
      <ArrivalChips d={d} />
      {!little && d.firstArrivalAt ? <span>{r('joinedAt', { time: at(d.firstArrivalAt) })}</span> : null}
      {!little && (d.intervals.length > 0 || (d.lobbyVisits ?? []).length > 0) ? (
        <span className="rv-pop-anchor">
          <button type="button" className="rv-link" aria-expanded={open} aria-controls={pop} onClick={() => setOpen((o) => !o)}>
            {r('entries')}
          </button>
          {open ? (
            <ul id={pop} className="rv-pop" data-part="review-entries" aria-label={t('entriesTitle')}>
              {timelineOf(d, r).map((e, i) => (
                <li key={i}>
                  <time>{e.at}</time> {e.text}
                </li>
              ))}
            </ul>
          ) : null}
        </span>
      ) : null}
    </span>,
    little ? null : (
      <span key="minutes" className="rv-sum-item">
        {inClass == null ? r('minutesNone') : plan ? r('minutesOf', { n: inClass, m: plan }) : r('minutes', { n: inClass })}
        {inClass != null && plan ? (
          <span className="rv-meter" aria-hidden="true">
            <span style={{ width: `${barPercent(inClass, plan)}%` }} />
          </span>
        ) : null}
      </span>
    ),
    <span key="stars" className="rv-sum-item" title={starTip || undefined}>
      {r('stars', { count: stars })}
    </span>,
    little || d.handsRaised == null ? null : (
      <span key="hands" className="rv-sum-item">
        {r('hands', { count: d.handsRaised })}
      </span>
    ),
    little || !d.stageTurns ? null : (
      <span key="turns" className="rv-sum-item">
        {r('boardTurns', { count: d.stageTurns.length })}
      </span>
    ),
    <span key="quiz" className="rv-sum-item">
      {quiz}
    </span>,
  ].filter(Boolean);
  return (
    <div className="rv-summary" data-part="review-summary" data-little={little ? '' : undefined} aria-label={t('summaryLabel')} role="group">
      {items}
    </div>
  );
}
