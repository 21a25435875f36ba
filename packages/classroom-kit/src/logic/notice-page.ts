// The pure rules of the blocked screens and the pages after a class: which
// wording level, which greeting, when the next lesson is, the stars and the
// quiz line of the ended page.

import { clock } from './time';

export type CopyLevel = 'G1_2' | 'G3_5' | 'G6_12';

/** The board level as wording level; a `G1_2` board in a known grade of 3 or more reads as `G3_5`. */
export function copyLevelOf(level: string | null | undefined, grade: number | null | undefined, gradeHint: number | null | undefined): CopyLevel {
  const lv: CopyLevel = level === 'G1_2' || level === 'G6_12' ? level : 'G3_5';
  const known = grade ?? gradeHint;
  if (lv === 'G1_2' && typeof known === 'number' && known >= 3) return 'G3_5';
  return lv;
}

// Keys of the room table that have a wording for grades 1 to 2.
const G12_KEYS = new Set([
  'lockedRoomText',
  'lockedRoomOpenT',
  'lockedRoomStill',
  'removedTitle',
  'removedText',
  'removedAllowed',
  'removedExpired',
  'removedOffline',
  'lostT',
  'lostBoardText',
  'lostBackT',
  'lostBackText',
]);

/** The key to look up at this level. */
export function levelKey(key: string, level: CopyLevel | null | undefined): string {
  return level === 'G1_2' && G12_KEYS.has(key) ? `${key}_g12` : key;
}

export type AgeBandLike = 'LITTLE' | 'KID' | 'TEEN' | 'SENIOR' | string | null | undefined;

export function endedTitleKey(band: AgeBandLike): 'endedTHs' | 'endedTHsLittle' | 'endedTHsTeen' {
  if (band === null || band === undefined || band === '') return 'endedTHs';
  return band === 'LITTLE' ? 'endedTHsLittle' : 'endedTHsTeen';
}

export interface NextLesson {
  /** The school day, year-month-day. */
  date: string;
  startsAt: string;
}

/** "thứ Hai 3/11 · 14:00": weekday in the room language, day/month, school clock time. */
export function nextWhen(next: NextLesson, weekday: (dow: number) => string): string | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(next.date);
  const at = Date.parse(next.startsAt);
  if (!m || !Number.isFinite(at)) return null;
  const dow = new Date(Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3]))).getUTCDay();
  return `${weekday(dow)} ${Number(m[3])}/${Number(m[2])} · ${clock(at)}`;
}

/** Which line follows the greeting: the next lesson, nothing, or the end-time line. */
export function endedLine(band: AgeBandLike, next: string | null): 'next' | 'none' | 'endedAt' {
  if (next) return 'next';
  return band ? 'none' : 'endedAt';
}

export interface StarLike {
  id: string;
  reason: string;
}

export interface StarsLike {
  visibility: string;
  myCount: number;
  mine: readonly StarLike[];
}

/** The stars the ended page shows, or none. */
export function shownStars(s: StarsLike | null | undefined): StarsLike | null {
  if (!s || s.visibility === 'OFF' || s.myCount <= 0) return null;
  return s;
}

export const STAR_REASON_KEYS: Readonly<Record<string, string>> = {
  SPOKE_WELL: 'starReasonSpokeWell',
  DID_WELL: 'starReasonDidWell',
  HELPED_PEER: 'starReasonHelpedPeer',
  IMPROVED: 'starReasonImproved',
  QUIZ_FULL: 'starReasonQuizFull',
};

export interface QuizDetailLike {
  run: { quizTitle: string; state: string; mySubmitted: boolean };
  items: readonly unknown[];
  mine: readonly { correct: boolean | null }[];
  myCorrect: number | null;
}

export interface QuizLine {
  title: string;
  correct: number;
  n: number;
}

export const QUIZ_REREADS = 3;
export const QUIZ_REREAD_MS = 2_500;

/** Whether a quiz still running at the end is worth reading again. */
export function quizWorthRereading(q: QuizDetailLike | null): boolean {
  return !!q && !q.run.mySubmitted && q.run.state === 'RUNNING';
}

export function quizLineOf(q: QuizDetailLike | null): QuizLine | null {
  if (!q || !q.run.mySubmitted || q.items.length === 0) return null;
  const correct = q.myCorrect ?? q.mine.filter((m) => m.correct === true).length;
  return { title: q.run.quizTitle, correct, n: q.items.length };
}

/** One look at the read quiz: read it again, its line, or nothing. */
export type QuizStep<D> = (detail: D, readsLeft: number) => 'retry' | QuizLine | null;

/** The quiz of the ended page: read, then read again while the step asks, at most three times more. */
export async function readEndQuizLine<D>(read: () => Promise<D | null>, wait: (ms: number) => Promise<void>, step: QuizStep<D>): Promise<QuizLine | null> {
  for (let left = QUIZ_REREADS; ; left--) {
    const d = await read();
    if (!d) return null;
    const s = step(d, left);
    if (s !== 'retry') return s;
    await wait(QUIZ_REREAD_MS);
  }
}

export type RemovedState = 'waiting' | 'readmitted' | 'expired';

/** The removed screen's card: an expired pass wins over a readmission (the rejoin was already refused). */
export function removedStateOf(s: { readmitted: boolean; expired: boolean }): RemovedState {
  if (s.expired) return 'expired';
  return s.readmitted ? 'readmitted' : 'waiting';
}

export type LockState = 'locked' | 'unlocked' | 'unknown';

/** The ask button of the locked form: primary once unlocked, secondary while unknown, none while locked. */
export function lockedAskButton(lock: LockState): 'primary' | 'secondary' | null {
  if (lock === 'unlocked') return 'primary';
  return lock === 'unknown' ? 'secondary' : null;
}
