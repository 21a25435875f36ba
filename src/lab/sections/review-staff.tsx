// The review's staff view from its fixtures: sign-in admits students only,
// so this page and the view's tests are the only ways to it.
import { useState } from 'react';
import { StaffReview } from '@moravine/classroom-kit/review';
import type { ReviewTab } from '@moravine/classroom-kit/review/logic';
import { fixtureStaff, fixtureStudents, staffHeader, summaryOf } from '@moravine/classroom-kit/review/staff/staff-fixture';

const none = () => undefined;

export function ReviewStaffSection() {
  const [tab, setTab] = useState<ReviewTab>('students');
  return (
    <StaffReview
      header={staffHeader}
      summary={summaryOf()}
      students={fixtureStudents}
      staff={fixtureStaff}
      tabData={{ board: { state: 'ready', data: { items: [], quizRuns: [], groupRounds: [] } } }}
      onNeedTab={none}
      onRetryTab={none}
      onBack={none}
      onViewItem={none}
      tab={tab}
      onTab={setTab}
    />
  );
}
