// The staff view's own parts of the review: the summary card (attendance,
// length, stars), the students tab with its filters and search, and the
// teachers tab. All read only; figures come from the server's record.

import { useEffect, useState } from 'react';
import { Button, Icon } from '../../components/index';
import { useReviewT, type Lookup } from '../../i18n/language';
import { initials } from '../../logic/names';
import { clock } from '../../logic/time';
import { ArrivalChips } from '../MySessionCard';
import { barPercent, filterRows, personLabelOf, planMinutes, presenceOf, staffSecondsOf, type ArrivalFilter } from '../logic';
import type { ReviewHeader, ReviewStaff, ReviewStudentRow, ReviewSummary } from '../types';

const at = (iso: string | null | undefined) => {
  const ms = iso ? Date.parse(iso) : NaN;
  return Number.isFinite(ms) ? clock(ms) : '—';
};

/** "41 phút", "1 giờ 5 phút", "dưới 1 phút". */
export function durationText(t: Lookup, seconds: number): string {
  if (seconds < 60) return t('staffUnderMinute');
  const m = Math.floor(seconds / 60);
  return m >= 60 ? t('staffHoursMinutes', { h: Math.floor(m / 60), m: m % 60 }) : t('staffMinutes', { m });
}

const END_KEYS: Record<string, string> = { HOST_LOST: 'endHostLost', TIMEOUT: 'endTimeout', NEXT_SESSION: 'endNextSession' };
const LEGEND: { filter: Exclude<ArrivalFilter, 'all'>; key: string; count: (s: ReviewSummary) => number }[] = [
  { filter: 'on', key: 'legendOn', count: (s) => s.onTime },
  { filter: 'late', key: 'legendLate', count: (s) => s.late },
  { filter: 'leftEarly', key: 'legendLeftEarly', count: (s) => s.leftEarly },
  { filter: 'absent', key: 'legendAbsent', count: (s) => s.absent },
];

export interface StaffSummaryProps {
  summary: ReviewSummary;
  header: ReviewHeader;
  building?: boolean;
  filter: ArrivalFilter;
  /** A legend button: filter the students tab by it (the active one returns to all). */
  onLegend(filter: ArrivalFilter): void;
}

/** Below this window height the card is compact from the start. */
export const COMPACT_BELOW_PX = 900;
/** Scrolled this far past the top of the panel, the card compacts to one row. */
export const COMPACT_AFTER_PX = 24;

/** Compact on a low window, or once the marker at the panel's top has scrolled out. */
function useCompact(markerId: string): boolean {
  const low = typeof window !== 'undefined' && window.innerHeight < COMPACT_BELOW_PX;
  const [scrolled, setScrolled] = useState(false);
  useEffect(() => {
    const mark = document.getElementById(markerId);
    if (!mark || typeof IntersectionObserver === 'undefined') return;
    const io = new IntersectionObserver(([e]) => setScrolled(!!e && !e.isIntersecting), { rootMargin: `${COMPACT_AFTER_PX}px 0px 0px 0px` });
    io.observe(mark);
    return () => io.disconnect();
  }, [markerId]);
  return low || scrolled;
}

export function StaffSummary({ summary: s, header: h, building, filter, onLegend }: StaffSummaryProps) {
  const t = useReviewT();
  const r = useReviewT('records');
  const compact = useCompact('rv-panel-mark');
  if (building) return <p className="rv-summary">{r('building')}</p>;
  const { den, percent } = presenceOf(s);
  const segments = [
    { tone: 'on', n: s.onTime, label: t('legendOn') },
    { tone: 'late', n: s.late, label: t('legendLate') },
    { tone: 'absent', n: s.absent, label: t('legendAbsent') },
  ].filter((x) => x.n > 0);
  const whole = segments.reduce((n, x) => n + x.n, 0);
  const plan = planMinutes(h.scheduledStart, h.scheduledEnd);
  const minutes = Math.floor(h.durationSeconds / 60);
  return (
    <section className="rv-staff-card" data-part="review-staff-summary" data-compact={compact ? '' : undefined}>
      {h.legacyMissingData ? <p className="rv-note">{t('staffMissing')}</p> : null}
      <div className="rv-staff-block" data-part="review-presence">
        <h2>{t('staffAttendance')}</h2>
        <p>
          <strong data-part="review-present">
            {s.present}/{den}
          </strong>{' '}
          {t('staffPresent', { n: percent })}
        </p>
        <div className="rv-segments" aria-hidden="true">
          {segments.map((x) => (
            <span key={x.tone} data-tone={x.tone} style={{ flexGrow: x.n }} title={`${x.label}: ${x.n} (${barPercent(x.n, whole)} %)`} />
          ))}
        </div>
        <div className="rv-legend" role="group">
          {LEGEND.filter((l) => l.filter !== 'leftEarly' || s.leftEarly > 0).map((l) => (
            <button key={l.filter} type="button" className="rv-legend-item" data-tone={l.filter} aria-pressed={filter === l.filter} onClick={() => onLegend(filter === l.filter ? 'all' : l.filter)}>
              {t(l.key)} {l.count(s)}
            </button>
          ))}
        </div>
      </div>
      <div className="rv-staff-block">
        <h2>{t('staffDuration')}</h2>
        <p>
          <strong>{durationText(t, h.durationSeconds)}</strong> {plan ? t('staffPlanned', { m: plan }) : null}
        </p>
        {plan ? (
          <span className="rv-meter" aria-hidden="true">
            <span style={{ width: `${barPercent(minutes, plan)}%` }} />
          </span>
        ) : null}
        <p className="rv-note">
          {at(h.startedAt)} → {at(h.endedAt)}
        </p>
        {h.status === 'ABNORMAL' ? <p className="rv-note">{t(END_KEYS[h.abnormalReason ?? ''] ?? 'endSystem')}</p> : null}
      </div>
      {s.starsTotal != null ? (
        <div className="rv-staff-block">
          <h2>{t('staffStars')}</h2>
          <p>
            <strong>{s.starsTotal}</strong> {t('staffStarsGiven')}
          </p>
        </div>
      ) : null}
    </section>
  );
}

export interface StudentsTabProps {
  rows: readonly ReviewStudentRow[];
  summary: ReviewSummary;
  building?: boolean;
  filter: ArrivalFilter;
  onFilter(f: ArrivalFilter): void;
  query: string;
  onQuery(q: string): void;
  onOpenStudent?(studentId: string): void;
}

const FILTERS: { filter: ArrivalFilter; key: string; count: (s: ReviewSummary) => number }[] = [
  { filter: 'all', key: 'filterAll', count: (s) => s.totalStudents },
  { filter: 'on', key: 'filterOn', count: (s) => s.onTime },
  { filter: 'late', key: 'filterLate', count: (s) => s.late },
  { filter: 'leftEarly', key: 'filterLeftEarly', count: (s) => s.leftEarly },
  { filter: 'absent', key: 'filterAbsent', count: (s) => s.absent },
];

export function StudentsTab(p: StudentsTabProps) {
  const t = useReviewT();
  const r = useReviewT('records');
  if (p.building) return <p className="rv-empty">{r('building')}</p>;
  const shown = filterRows(p.rows, p.filter, p.query);
  return (
    <div className="rv-students" data-part="review-students">
      <div className="rv-filters">
        <div role="group" className="rv-rounds">
          {FILTERS.filter((f) => f.filter !== 'leftEarly' || f.count(p.summary) > 0 || p.filter === 'leftEarly').map((f) => (
            <Button key={f.filter} variant={p.filter === f.filter ? 'primary' : 'secondary'} aria-pressed={p.filter === f.filter} onClick={() => p.onFilter(f.filter)}>
              {t(f.key, { n: f.count(p.summary) })}
            </Button>
          ))}
        </div>
        <label className="rv-search">
          <Icon name="ph-magnifying-glass" small />
          <input type="search" aria-label={t('searchStudents')} placeholder={t('searchStudents')} value={p.query} onChange={(e) => p.onQuery(e.target.value)} />
        </label>
      </div>
      {shown.length === 0 ? (
        p.rows.length > 0 ? (
          <div className="rv-empty">
            <p>{t('noMatch')}</p>
            <Button
              variant="secondary"
              onClick={() => {
                p.onFilter('all');
                p.onQuery('');
              }}
            >
              {t('clearFilter')}
            </Button>
          </div>
        ) : (
          <p className="rv-empty">{t('noStudents')}</p>
        )
      ) : (
        <table className="rv-table">
          <caption>{t('studentsCaption')}</caption>
          <thead>
            <tr>
              <th scope="col">{t('colStudent')}</th>
              <th scope="col">{t('colArrival')}</th>
              <th scope="col">{t('colInClass')}</th>
              <th scope="col">{t('colGroups')}</th>
              <th scope="col">{t('colStars')}</th>
            </tr>
          </thead>
          <tbody>
            {shown.map((row) => {
              const absent = personLabelOf(row) === 'absent';
              return (
                <tr key={row.studentId} data-student={row.studentId}>
                  <th scope="row">
                    <button type="button" className="rv-person" onClick={() => p.onOpenStudent?.(row.studentId)}>
                      <span className="rv-initials" aria-hidden="true">
                        {initials(row.displayName)}
                      </span>
                      {row.displayName}
                    </button>
                  </th>
                  <td>
                    <ArrivalChips d={row} />{' '}
                    {absent ? (row.firstLobbyAt ? t('waitedAt', { time: at(row.firstLobbyAt) }) : null) : at(row.firstArrivalAt)}
                  </td>
                  <td>{absent || row.secondsInClass == null ? '—' : durationText(t, row.secondsInClass)}</td>
                  <td>{row.groupLabels && row.groupLabels.length > 0 ? row.groupLabels.join(', ') : '—'}</td>
                  <td>{row.stars != null && row.stars > 0 ? row.stars : '—'}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
    </div>
  );
}

export function TeachersTab({ staff, header }: { staff: readonly ReviewStaff[]; header: ReviewHeader }) {
  const t = useReviewT();
  const members = staff.filter((s) => s.role === 'TEACHER' || s.role === 'ASSISTANT');
  if (members.length === 0) return <p className="rv-empty">{t('noTeachers')}</p>;
  const end = header.endedAt ?? header.scheduledEnd;
  return (
    <table className="rv-table" data-part="review-teachers">
      <thead>
        <tr>
          {['colRole', 'colName', 'colArrival', 'colIn', 'colOut', 'colInClass', 'colEntries'].map((k) => (
            <th key={k} scope="col">
              {t(k)}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {members.map((m) => {
          const absent = personLabelOf(m) === 'absent';
          const seconds = staffSecondsOf(m.intervals, m.lastLeftAt, end);
          return (
            <tr key={m.accountId} data-staff={m.accountId}>
              <td>{t(m.role === 'TEACHER' ? 'roleTeacher' : 'roleAssistant')}</td>
              <th scope="row">{m.displayName}</th>
              <td>{absent ? t('notInClass') : <ArrivalChips d={m} />}</td>
              <td>{absent ? '—' : at(m.firstArrivalAt)}</td>
              <td>{absent ? '—' : at(m.lastLeftAt)}</td>
              <td data-part="review-staff-time">{absent || seconds == null ? '—' : durationText(t, seconds)}</td>
              <td>{absent ? '—' : m.intervals.map((i) => `${at(i.joinedAt)} → ${at(i.leftAt)}`).join(', ')}</td>
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}
