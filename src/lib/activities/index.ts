export { useStudentActivities, applyQuickCheckRt, type StudentActivities } from './use-student-activities';
export { quickCheckRtAction, type QuickCheckRtAction } from './rt-action';
export { ActivitiesReader, type ReaderState } from './reader';
export { activitiesRetryMs } from './retry';
export { activitiesViewOf } from './view';
export { starEventOf } from './star-event';
