// Timings of the quick activities as the student's device shows them.

/** Warning look at this many seconds left or fewer. */
export const TIMER_WARN_S = 10;
/** "Time's up" shows this long. */
export const TIMER_DONE_HOLD_S = 5;
/** Ticking in the last seconds. */
export const TICK_FROM_S = 5;
export const JOIN_CUE_MS = 4_000;
/** Waiting for the stage's media position, asked every poll. */
export const JOIN_CUE_SETTLE_MS = 1_500;
export const JOIN_CUE_POLL_MS = 250;
/** One "reconnected" band per this long. */
export const CUE_DEDUPE_MS = 5_000;
export const REVEAL_STEPS = 12;
export const REVEAL_MS = 115;
/** The pick card after landing: for the picked student, for the others. */
export const REVEAL_HOLD_MS = 4_000;
export const REVEAL_HOLD_OTHER_MS = 2_000;
/** "The check has ended" after a choice that came too late. */
export const QC_LATE_ENDED_MS = 4_000;
/** Thank-you card without, with the class chart. */
export const QC_THANKS_MS = 5_000;
export const QC_SHARED_MS = 15_000;
/** Star gifts merged into one announcement. */
export const STAR_HS_BATCH_MS = 5_000;
/** Flights per student per read, at most. */
export const STAR_FLIGHTS_MAX = 2;
export const ACTIVITIES_RETRY_CAP_MS = 8_000;
/** Remembered first sights of server times. */
export const CLOCK_ANCHORS = 64;
/** Margin of the timer face inside the board. */
export const FACE_MARGIN_PX = 8;
