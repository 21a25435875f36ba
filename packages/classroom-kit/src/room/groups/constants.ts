// Timing and size constants of the group activity on the student's device.

/** Delay after the 1st, 2nd, 3rd and later failed group joins (s), before jitter. */
export const GROUP_RETRY_S: readonly number[] = [2, 4, 8];
/** Teacher notes to all groups kept at once. */
export const CAST_KEEP = 3;
/** Invitation countdown (s). */
export const GROUP_INVITE_S = 10;
/** Life of the closing sheet (ms). */
export const CLOSING_MS = 5_000;
/** Life of the "task changed" pill (ms). */
export const TASK_CHANGED_MS = 10_000;
/** A teammate missing this long counts as gone (ms). */
export const MATE_AWAY_MS = 15_000;
/** Teammates' volume while a teacher speaks to all groups or a teacher's screen is followed. */
export const GROUP_CAST_GAIN = 0.3;
/** Upper bound of the random delay of a re-read caused by a class-wide group message (ms). */
export const GROUP_SPREAD_MS = 500;
/** While holding for a newer read than the token's, re-read this often (ms)… */
export const HOLD_REREAD_MS = 5_000;
/** …at most this many times before giving up until the next message. */
export const HOLD_REREAD_MAX = 6;
/** Session storage key prefix of the teacher notes (+ session id). */
export const GROUP_CASTS_KEY = 'moravine.groupCasts.';
