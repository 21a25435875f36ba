// The review screen for the subject's staff: the same screen with the
// summary card above the tabs and the students and teachers tabs. The
// legend of the card filters the students tab and opens it.

import { useCallback, useEffect, useRef, useState } from 'react';
import { filterRows, type ArrivalFilter, type ReviewTab } from '../logic';
import { ReviewScreen, type ReviewScreenProps } from '../ReviewScreen';
import { useReviewT } from '../../i18n/language';
import type { Loadable, ReviewStaff, ReviewStudentRow, ReviewSummary, StudentDetail } from '../types';
import { StudentDrawer } from './StudentDrawer';
import { StaffSummary, StudentsTab, TeachersTab } from './StaffViews';

export interface StaffReviewProps extends Omit<ReviewScreenProps, 'audience' | 'staffPanel' | 'staffSummary' | 'me'> {
  summary: ReviewSummary;
  students: readonly ReviewStudentRow[];
  staff: readonly ReviewStaff[];
  onOpenStudent?(studentId: string): void;
  /** The drawer's read of one student's record. */
  loadDetail?(studentId: string): Promise<StudentDetail>;
}

export function StaffReview(p: StaffReviewProps) {
  const t = useReviewT();
  const staffCount = p.staff.filter((s) => s.role === 'TEACHER' || s.role === 'ASSISTANT').length;
  const [filter, setFilter] = useState<ArrivalFilter>(p.initialFilter ?? 'all');
  const [query, setQuery] = useState(p.initialQuery ?? '');
  const { onFilter, onQuery, onTab, loadDetail } = p;
  const [drawer, setDrawer] = useState<string | null>(null);
  // The work opened in the works tab (by its owner's name), also from the drawer.
  const [ownWork, setOwnWork] = useState<string | null>(null);
  const openWorkId = p.onOpenWork ? (p.openWorkId ?? null) : ownWork;
  const openWork = p.onOpenWork ?? setOwnWork;
  const closeWork = p.onCloseWork ?? (() => setOwnWork(null));
  const [detail, setDetail] = useState<Loadable<StudentDetail>>({ state: 'idle' });
  const [attempt, setAttempt] = useState(0);
  const lastRow = useRef<string | null>(null);
  useEffect(() => {
    if (!drawer || !loadDetail) return;
    let live = true;
    setDetail({ state: 'loading' });
    loadDetail(drawer).then(
      (data) => live && setDetail({ state: 'ready', data }),
      () => live && setDetail({ state: 'error' }),
    );
    return () => {
      live = false;
    };
  }, [drawer, loadDetail, attempt]);
  const closeDrawer = useCallback(() => {
    setDrawer(null);
    // Focus goes back to the student's row.
    const id = lastRow.current;
    requestAnimationFrame(() => document.querySelector<HTMLElement>(`tr[data-student="${id}"] button`)?.focus());
  }, []);
  // Another tab closes the drawer.
  useEffect(() => setDrawer(null), [p.tab]);
  const changeFilter = useCallback(
    (f: ArrivalFilter) => {
      setFilter(f);
      onFilter?.(f);
    },
    [onFilter],
  );
  const changeQuery = useCallback(
    (q: string) => {
      // The list filters on every key; the address is written after a pause.
      setQuery(q);
      onQuery?.(q);
    },
    [onQuery],
  );
  const panel = (tab: ReviewTab) =>
    tab === 'teachers' ? (
      <TeachersTab staff={p.staff} header={p.header} />
    ) : (
      <>
        <StudentsTab
          rows={p.students}
          summary={p.summary}
          building={p.building}
          filter={filter}
          onFilter={changeFilter}
          query={query}
          onQuery={changeQuery}
          onOpenStudent={(id) => {
            lastRow.current = id;
            setDrawer(id);
            p.onOpenStudent?.(id);
          }}
        />
        {drawer ? (
          <StudentDrawer
            rows={filterRows(p.students, filter, query)}
            studentId={drawer}
            detail={detail}
            onSelect={(id) => {
              lastRow.current = id;
              setDrawer(id);
            }}
            onClose={closeDrawer}
            onRetry={() => setAttempt((n) => n + 1)}
            onOpenWork={(id) => {
              setDrawer(null);
              onTab('works');
              openWork(p.students.find((s) => s.studentId === id)?.displayName ?? id);
            }}
          />
        ) : null}
      </>
    );
  return (
    <ReviewScreen
      {...p}
      audience="staff"
      roster={p.students}
      openWorkId={openWorkId}
      onOpenWork={openWork}
      onCloseWork={closeWork}
      tabLabel={(tab) => (tab === 'teachers' ? t('teachersCount', { n: staffCount }) : null)}
      staffPanel={panel}
      staffSummary={
        <StaffSummary
          summary={p.summary}
          header={p.header}
          building={p.building}
          filter={filter}
          onLegend={(f) => {
            changeFilter(f);
            onTab('students');
          }}
        />
      }
    />
  );
}
