// One student's lesson for staff, opened from the students table: arrival
// and time in class, the entries, stars, quizzes, groups, board turns and
// hands, with the previous and next student of the filtered list.

import { useEffect, useRef, type KeyboardEvent } from 'react';
import { Button, Icon, Spinner } from '../../components/index';
import { focusables, typingIn } from '../../components/focus';
import { useReviewT } from '../../i18n/language';
import { givenName } from '../../logic/names';
import { clock } from '../../logic/time';
import { ArrivalChips, timelineOf } from '../MySessionCard';
import { personLabelOf } from '../logic';
import type { Loadable, ReviewStudentRow, StudentDetail } from '../types';
import { durationText } from './StaffViews';

const at = (iso: string | null | undefined) => {
  const ms = iso ? Date.parse(iso) : NaN;
  return Number.isFinite(ms) ? clock(ms) : '—';
};

export interface StudentDrawerProps {
  rows: readonly ReviewStudentRow[];
  studentId: string;
  detail: Loadable<StudentDetail>;
  onSelect(studentId: string): void;
  onClose(): void;
  onRetry(): void;
  /** Closes the drawer and opens the student's work in the works tab. */
  onOpenWork?(studentId: string): void;
}

function Body({ d, row }: { d: StudentDetail; row: ReviewStudentRow }) {
  const t = useReviewT();
  const r = useReviewT('records');
  if (personLabelOf(row) === 'absent' || personLabelOf(d) === 'absent') {
    return (
      <div className="rv-drawer-body">
        <p>{t('absentDetail')}</p>
        {row.firstLobbyAt ? <p>{t('waitedLobby', { time: at(row.firstLobbyAt) })}</p> : null}
      </div>
    );
  }
  const turns = d.stageTurns ?? [];
  return (
    <div className="rv-drawer-body">
      <section>
        <h3>{t('entriesTitle')}</h3>
        <ul className="rv-plain">
          {timelineOf(d, r).map((e, i) => (
            <li key={i}>
              <time>{e.at}</time> {e.text}
            </li>
          ))}
        </ul>
      </section>
      <section>
        <h3>{t('starsSection')}</h3>
        {d.stars && d.stars.length > 0 ? (
          <ul className="rv-plain">
            {d.stars.map((s, i) => (
              <li key={i}>
                <time>{at(s.givenAt)}</time> {s.reason}
              </li>
            ))}
          </ul>
        ) : (
          <p>{t('noStars')}</p>
        )}
      </section>
      {(d.quizzes ?? []).map((q) => (
        <section key={q.quizRunId} data-part="review-drawer-quiz">
          <h3>{t('quizSection', { title: q.quizTitle })}</h3>
          <p>{t('quizRight', { c: q.correctCount, t: q.itemCount })}</p>
          <ol className="rv-marks">
            {Array.from({ length: q.itemCount }, (_, i) => {
              const a = q.answers.find((x) => x.itemNo === i + 1);
              const mark = !a || !a.answered ? 'none' : a.correct ? 'right' : 'wrong';
              return (
                <li key={i} data-mark={mark} title={mark === 'none' ? t('notDone') : t(mark)}>
                  {mark === 'right' ? '✓' : mark === 'wrong' ? '✗' : '–'}
                </li>
              );
            })}
          </ol>
        </section>
      ))}
      {d.groups && d.groups.length > 0 ? (
        <section>
          <h3>{t('groupsSection')}</h3>
          <ul className="rv-plain">
            {d.groups.map((g) => (
              <li key={`${g.roundNo}-${g.groupId}`}>{t('groupLine', { n: g.roundNo, label: g.groupLabel, members: g.memberNames.map((n) => givenName(n, true)).join(', ') })}</li>
            ))}
          </ul>
        </section>
      ) : null}
      <section>
        <h3>{t('turnsSection')}</h3>
        <p>{turns.length > 0 ? `${t('turns', { n: turns.length })} (${turns.map(at).join(', ')})` : '—'}</p>
        <p>{d.handsRaised != null ? t('hands', { n: d.handsRaised }) : t('handsNone')}</p>
      </section>
    </div>
  );
}

export function StudentDrawer(p: StudentDrawerProps) {
  const t = useReviewT();
  const box = useRef<HTMLElement>(null);
  const i = p.rows.findIndex((r) => r.studentId === p.studentId);
  const row = p.rows[i];
  useEffect(() => {
    const el = box.current;
    if (el && !el.contains(document.activeElement)) (focusables(el)[0] ?? el).focus({ preventScroll: true });
  }, []);
  if (!row) return null;
  const prev = p.rows[i - 1];
  const next = p.rows[i + 1];
  const onKey = (e: KeyboardEvent) => {
    if (e.key === 'Escape') return p.onClose();
    if (typingIn(e.target as Element)) return;
    if (e.key === 'ArrowLeft' && prev) p.onSelect(prev.studentId);
    if (e.key === 'ArrowRight' && next) p.onSelect(next.studentId);
  };
  const d = p.detail.state === 'ready' ? p.detail.data : null;
  const absent = personLabelOf(row) === 'absent';
  return (
    <aside ref={box} className="rv-drawer" role="dialog" aria-modal="false" aria-label={row.displayName} data-part="review-drawer" tabIndex={-1} onKeyDown={onKey}>
      <header className="rv-drawer-head">
        <h2>{row.displayName}</h2>
        <span className="rv-pos">{t('drawerPos', { i: i + 1, n: p.rows.length })}</span>
        <Button variant="ghost" icon="ph-caret-left" aria-label={t('prevStudent')} disabled={!prev} onClick={() => prev && p.onSelect(prev.studentId)} />
        <Button variant="ghost" icon="ph-caret-right" aria-label={t('nextStudent')} disabled={!next} onClick={() => next && p.onSelect(next.studentId)} />
        <Button variant="ghost" icon="ph-x" aria-label={t('close')} onClick={p.onClose} />
      </header>
      <p className="rv-drawer-line">
        <ArrivalChips d={row} />
        {absent ? null : (
          <span>
            {' '}
            {t('arrivedAt', { time: at(row.firstArrivalAt) })}
            {row.secondsInClass != null ? t('inClassFor', { dur: durationText(t, row.secondsInClass) }) : ''}
          </span>
        )}
      </p>
      {p.detail.state === 'ready' && d ? (
        <Body d={d} row={row} />
      ) : p.detail.state === 'error' ? (
        <div className="rv-frame-note">
          <p>{t('loadFail')}</p>
          <Button variant="primary" onClick={p.onRetry}>
            {t('retry')}
          </Button>
        </div>
      ) : p.detail.state === 'forbidden' ? (
        <div className="rv-frame-note">
          <Icon name="ph-lock" />
          <p>{t('forbidden')}</p>
        </div>
      ) : (
        <p className="rv-frame-note" role="status">
          <Spinner /> {t('loading')}
        </p>
      )}
      {d && !absent && p.onOpenWork ? (
        <footer className="rv-drawer-foot">
          <Button variant="primary" onClick={() => p.onOpenWork?.(row.studentId)}>
            {t('openWork')}
          </Button>
        </footer>
      ) : null}
    </aside>
  );
}
