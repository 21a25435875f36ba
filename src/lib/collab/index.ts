// The application's wiring of board sync: endpoints and headers, the
// flush-only connection, the class boards' sessions and the start-up drain.

export { fetchCollabBytes, opsPath, snapshotPath, type CollabHttpDeps } from './http';
export { BOARD_SESSIONS_KEY, boardSessions, rememberBoardSession } from './sessions';
export { boardQueue, collabSocketProtocols, createFlushSync, FLUSH_ONLY_READ } from './flush';
export {
  drainingBoards,
  drainPendingBoards,
  localPendingPages,
  STARTUP_DRAIN_MS,
  stopDraining,
  WORK_DRAIN_MS,
  type DrainDeps,
} from './drain';
export { boardInitOf, createBoardSync, flushPendingWork, readBoard, stageInfoOf } from './board';
export { KEEP_ALL_SESSIONS, keepRuleOf, liveSessionsOf, pruneEndedLessons, UNSENT_RECHECK_MS, UNSENT_WARNING, type DayLesson } from './prune';
