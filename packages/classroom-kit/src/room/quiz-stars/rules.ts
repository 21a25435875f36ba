// Pure rules of the in-class quiz: what counts as answered, which screen is up,
// where a resumed run opens, the result's tone and the keypad.

import type { QuizAnswerView, QuizItemKind, QuizRunDetailView, QuizRunItemView, QuizRunView } from './types';
import { QUIZ_LOAD_RETRY_CAP_MS, QUIZ_SHORT_MAX } from './constants';

export type HsQuizScreen = 'none' | 'answering' | 'sent' | 'result' | 'missed';

export function quizAnswered(kind: QuizItemKind, a: QuizAnswerView | undefined | null): boolean {
  if (!a) return false;
  switch (kind) {
    case 'SINGLE':
    case 'MULTI':
      return a.choiceIds.length > 0;
    case 'TRUE_FALSE':
      return a.tf === true || a.tf === false;
    case 'SHORT':
      return typeof a.text === 'string' && a.text.trim() !== '';
  }
}

/** Whether an answer carries nothing at all (saved as a blank question). */
export const quizAnswerEmpty = (a: QuizAnswerView): boolean =>
  a.choiceIds.length === 0 && a.tf !== true && a.tf !== false && (typeof a.text !== 'string' || a.text.trim() === '');

export const sameAnswer = (a: QuizAnswerView, b: QuizAnswerView): boolean =>
  a.tf === b.tf && a.text === b.text && a.choiceIds.length === b.choiceIds.length && a.choiceIds.every((c, i) => c === b.choiceIds[i]);

/** The remembered index when it is a whole number within the items, else the first unanswered one (all answered: the last). */
export function quizResumeIndex(items: readonly QuizRunItemView[], answers: ReadonlyMap<string, QuizAnswerView>, remembered?: unknown): number {
  if (items.length === 0) return 0;
  if (typeof remembered === 'number' && Number.isInteger(remembered) && remembered >= 0 && remembered < items.length) return remembered;
  const open = items.findIndex((it) => !quizAnswered(it.kind, answers.get(it.id)));
  return open < 0 ? items.length - 1 : open;
}

/** The hand-ins the waiting screen shows: never zero right after this device's own hand-in. */
export function quizSubmittedSeen(read: number, total: number, readSaysMine: boolean, mine: boolean): number {
  if (total <= 0) return read;
  let n = read + (mine && !readSaysMine ? 1 : 0);
  if (mine) n = Math.max(1, n);
  return Math.min(total, n);
}

/** The run of the activities read merged with the latest detail of the same id. */
export function mergeQuizRun(read: QuizRunView | null, detail: QuizRunDetailView | null): QuizRunView | null {
  if (!read) return null;
  const d = detail && detail.run.id === read.id ? detail.run : null;
  const mySubmitted = read.mySubmitted || !!d?.mySubmitted;
  return {
    ...read,
    state: read.state === 'ENDED' || d?.state === 'ENDED' ? 'ENDED' : 'RUNNING',
    mySubmitted,
    myAutoSubmitted: read.myAutoSubmitted || !!d?.myAutoSubmitted,
    submitted: quizSubmittedSeen(read.submitted, read.total, read.mySubmitted, mySubmitted),
  };
}

export interface QuizScreenInput {
  run: QuizRunView | null;
  hasBackend: boolean;
  seen: string | null;
  reopened: string | null;
  quickCheckOpen: boolean;
}

export function hsQuizScreen(i: QuizScreenInput): HsQuizScreen {
  const r = i.run;
  if (!i.hasBackend || !r || r.showAgg) return 'none';
  if (r.state === 'RUNNING') return r.mySubmitted ? 'sent' : 'answering';
  if (i.seen === r.id || i.reopened !== r.id || i.quickCheckOpen) return 'none';
  return r.mySubmitted ? 'result' : 'missed';
}

/** Delay before the next try of a failed run read: 1, 2, 4, 8, 8 … s times 0.5…1.5. */
export function quizLoadRetryMs(attempt: number, random: () => number = Math.random): number {
  const base = Math.min(QUIZ_LOAD_RETRY_CAP_MS, 1000 * 2 ** Math.max(0, attempt));
  return Math.floor(base * (0.5 + random()));
}

export type QuizTone = 'high' | 'mid' | 'low';

export function quizResultTone(correct: number, n: number): QuizTone {
  if (n <= 0) return 'mid';
  if (correct <= 0) return 'low';
  return correct * 4 >= n * 3 ? 'high' : 'mid';
}

const TONE_BASE = { high: 'qzHsResHigh', mid: 'qzHsResMid', low: 'qzHsResLow' } as const;

/** Title and sub of the result; the little ones' pair except when every question is right. */
export function quizResultKeys(correct: number, n: number, little: boolean): { title: string; sub: string } {
  const base = TONE_BASE[quizResultTone(correct, n)];
  const tail = little && !(n > 0 && correct === n) ? 'Little' : '';
  return { title: base + tail, sub: `${base}Sub${tail}` };
}

// Control and invisible format characters (zero-width spaces, direction marks).
const UNSEEN = /[\p{Cc}\p{Cf}]/gu;

/** A short answer as typed, without control or format characters; nothing else is changed. */
export const cleanShortText = (s: string): string => s.replace(UNSEEN, '');

const DIGIT_OR_LETTER = /[0-9A-Za-z]$/;

/** One press on the formula keypad. */
export function quizKeyApply(text: string, key: string, cap = QUIZ_SHORT_MAX): string {
  let out: string;
  if (key === '⌫') out = Array.from(text).slice(0, -1).join('');
  else if (key === '−') out = text + '-';
  else if (key === '/') out = text === '' || !DIGIT_OR_LETTER.test(text) ? text + '1/' : text + '/';
  else out = text + key;
  return out.slice(0, cap);
}

/** The answer after a press on choice `id` (single: replaces; multiple: toggles, keeping the order of picking). */
export function pickChoice(kind: QuizItemKind, a: QuizAnswerView | undefined, id: string): QuizAnswerView {
  const ids = a?.choiceIds ?? [];
  const choiceIds = kind === 'MULTI' ? (ids.includes(id) ? ids.filter((c) => c !== id) : [...ids, id]) : [id];
  return { choiceIds, tf: null, text: null };
}

export type QuizResultTail = 'qzHsAuto' | 'qzHsTimeUp' | null;

/** The result foot's tail: collected by the teacher, or the time ran out on a run not handed in in time. */
export function quizResultTail(run: Pick<QuizRunView, 'id' | 'myAutoSubmitted' | 'limitS' | 'endsAt'>, inTime: string | null, serverNowMs: number | null): QuizResultTail {
  if (run.myAutoSubmitted) return 'qzHsAuto';
  const over = run.limitS > 0 && !!run.endsAt && serverNowMs !== null && serverNowMs >= Date.parse(run.endsAt);
  return over && inTime !== run.id ? 'qzHsTimeUp' : null;
}
