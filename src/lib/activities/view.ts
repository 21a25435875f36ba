// The session's activities as the room gets them: the read as it came, with
// the class's quick check counts left out until the student has answered or
// the check has ended.

import type { SessionActivitiesView, StarReason, StarsView, TimerState } from '@moravine/classroom-kit/room/activities/index';
import { visibleCounts } from '@moravine/classroom-kit/room/activities/index';
import type { ClassroomSessionActivitiesQuery } from '../../api';
import { quizRunOf } from '../quiz';

type Read = NonNullable<ClassroomSessionActivitiesQuery['classSession']>['activities'];

export function activitiesViewOf(a: Read): SessionActivitiesView {
  const qc = a.quickCheck;
  const stars: StarsView | null = a.stars
    ? {
        visibility: a.stars.visibility,
        myCount: a.stars.myCount,
        counts: a.stars.counts,
        total: a.stars.total,
        recent: a.stars.recent.map((s) => ({ ...s, reason: s.reason as StarReason })),
        mine: a.stars.mine.map((s) => ({ ...s, reason: s.reason as StarReason })),
      }
    : null;
  return {
    serverNow: a.serverNow,
    timer: a.timer ? { ...a.timer, state: a.timer.state as TimerState, pos: a.timer.pos ? { x: a.timer.pos.x, y: a.timer.pos.y } : null } : null,
    pick: a.pick ? { ...a.pick } : null,
    quickCheck: qc ? { ...qc, kind: String(qc.kind), counts: visibleCounts(qc) } : null,
    plan: null,
    quizRun: a.quizRun ? quizRunOf(a.quizRun) : null,
    stars,
    studentPlan: a.studentPlan,
  };
}
