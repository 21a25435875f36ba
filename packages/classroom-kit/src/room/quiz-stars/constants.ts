// Times and sizes of the in-class quiz on the student's device.

/** A short answer is saved this long after the last keystroke. */
export const QUIZ_DRAFT_SAVE_MS = 500;
/** Longest short answer; the server refuses longer. */
export const QUIZ_SHORT_MAX = 200;
/** Life of the reconnection band. */
export const QUIZ_RESUMED_MS = 4_000;
/** The server's grace after `endsAt`. */
export const QUIZ_GRACE_MS = 5_000;
/** Re-read pace after the grace when nothing was answered. */
export const QUIZ_EXPIRED_POLL_MS = 3_000;
/** Cap of the retry delay of a failed run read. */
export const QUIZ_LOAD_RETRY_CAP_MS = 8_000;
/** Activities re-read on the waiting screen. */
export const QUIZ_WAIT_POLL_MS = 10_000;
/** The right-hand foot button ignores presses this soon after a move made from it. */
export const QUIZ_NAV_GUARD_MS = 400;
/** A save that failed while online is flushed again about this long after (jittered). */
export const QUIZ_SAVE_RETRY_MS = 3_000;
/** A choice longer than this puts all choices in one column. */
export const LONG_CHOICE_CHARS = 40;
/** Session storage: {run id: open question index} of the latest run. */
export const QUIZ_POS_KEY = 'moravine.quizPos';
/** Refusals after which sending a save again is useless. */
export const QUIZ_DROP_REASONS: readonly string[] = ['QUIZ_NOT_RUNNING', 'QUIZ_SUBMITTED', 'QUIZ_GONE'];
