// The application's wiring of board sync: endpoints and headers, the
// flush-only connection, the class boards' sessions, the start-up drain,
// and the board data adapters the kit's boards take.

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
export { boardInitOf, createBoardSync, flushPendingWork, msOf, readBoard, stageInfoOf } from './board';
export { appConnection, collabFetchers, type CollabConnection } from './connection';
export {
  assetUrlResolver,
  backgroundUrlResolver,
  closeWorkViewer,
  markWorkDoneFor,
  mathTemplateBackendFor,
  tabBackgroundUrlFor,
  workViewer,
} from './adapters';
export { imageUploader } from './image-uploader';
export { PRELOAD_MAX, PreloadedImages, stageBackendFor, stageTabOf, type StageBackendDeps } from './stage';
export { isPdfPageUrl, pdfPageNumber } from './pdf-url';
export type * from './types';
export { KEEP_ALL_SESSIONS, keepRuleOf, liveSessionsOf, pruneEndedLessons, UNSENT_RECHECK_MS, UNSENT_WARNING, type DayLesson } from './prune';
