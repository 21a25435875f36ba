// The review screen for the subject's staff: the same screen with the
// summary card above the tabs and the students and teachers tabs. The
// legend of the card filters the students tab and opens it.

import { useCallback, useState } from 'react';
import type { ArrivalFilter, ReviewTab } from '../logic';
import { ReviewScreen, type ReviewScreenProps } from '../ReviewScreen';
import type { ReviewStaff, ReviewStudentRow, ReviewSummary } from '../types';
import { StaffSummary, StudentsTab, TeachersTab } from './StaffViews';

export interface StaffReviewProps extends Omit<ReviewScreenProps, 'audience' | 'staffPanel' | 'staffSummary' | 'me'> {
  summary: ReviewSummary;
  students: readonly ReviewStudentRow[];
  staff: readonly ReviewStaff[];
  onOpenStudent?(studentId: string): void;
}

export function StaffReview(p: StaffReviewProps) {
  const [filter, setFilter] = useState<ArrivalFilter>(p.initialFilter ?? 'all');
  const [query, setQuery] = useState(p.initialQuery ?? '');
  const { onFilter, onQuery, onTab } = p;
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
      <StudentsTab rows={p.students} summary={p.summary} building={p.building} filter={filter} onFilter={changeFilter} query={query} onQuery={changeQuery} onOpenStudent={p.onOpenStudent} />
    );
  return (
    <ReviewScreen
      {...p}
      audience="staff"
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
