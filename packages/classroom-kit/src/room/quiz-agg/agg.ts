// What the correction deck shows, decided from the run, the detail and the
// student's own marks: pages, tones, the class's right count and the verdict.

import type { QuizFocusItemView, QuizMyItemView, QuizRunDetailView, QuizRunItemView, QuizRunView } from '../quiz-stars/types';
import { quizAnswered } from '../quiz-stars/rules';

/** No hand-in for this question yet. */
export const QUIZ_AGG_PCT_NONE = 255;
/** A deck prompt longer than this is drawn smaller. */
export const LONG_PROMPT = 90;

/** The detail's items in question order; empty until the detail is read. */
export const aggItemsOf = (detail: QuizRunDetailView | null): QuizRunItemView[] =>
  detail ? [...detail.items].sort((a, b) => a.position - b.position) : [];

/** A percentage worth drawing, or null for "—". */
export const aggPct = (p: number | undefined): number | null =>
  typeof p === 'number' && Number.isFinite(p) && p >= 0 && p <= 100 ? p : null;

export type AggTone = 'ok' | 'mid' | 'lo';
export const aggTone = (p: number): AggTone => (p >= 70 ? 'ok' : p >= 40 ? 'mid' : 'lo');

/** The page on show: the teacher's focus when it is a question, else the overview (null). */
export function deckPage(run: QuizRunView): number | null {
  const f = run.aggFocus;
  return typeof f === 'number' && Number.isInteger(f) && f >= 0 && f < run.aggregatePct.length ? f : null;
}

/** The focus details, only when they are for the page on show. */
export const focusFor = (run: QuizRunView, page: number | null): QuizFocusItemView | null =>
  page !== null && run.focusItem && run.focusItem.position === page ? run.focusItem : null;

/**
 * Hand-ins that got the question right. Counted from the per-answer counts where they
 * tell it exactly (one answer per hand-in), so 101 of 250 does not read as 100; a
 * multiple-choice question has no such count and falls back to the rounded percentage.
 */
export function rightCountOf(item: QuizRunItemView | undefined, focus: QuizFocusItemView | null, pct: number, n: number): number {
  if (item && focus) {
    if (item.kind === 'TRUE_FALSE' && focus.correctTf !== null && focus.tfCounts.length === 2) return focus.tfCounts[focus.correctTf ? 0 : 1] ?? 0;
    if (item.kind === 'SINGLE' && focus.choiceCounts.length === item.choices.length && focus.correctChoiceIds.length > 0)
      return item.choices.reduce((s, c, i) => s + (focus.correctChoiceIds.includes(c.id) ? (focus.choiceCounts[i] ?? 0) : 0), 0);
    if (item.kind === 'SHORT' && focus.shortCounts.length > 0 && focus.shortCounts.length < 8)
      return focus.shortCounts.reduce((s, c) => s + (c.correct ? c.count : 0), 0);
  }
  return Math.round((pct * n) / 100);
}

export type DeckVerdict = 'qdMeRight' | 'qdMeWrong' | 'qdMeBlank' | 'qdMeNotReached' | null;

/**
 * The student's own line under a question: right or wrong once marked; a question left
 * blank says so only when a later one was answered; an answer not yet marked (the run
 * was not handed in) says nothing.
 */
export function deckVerdict(items: readonly QuizRunItemView[], mine: ReadonlyMap<string, QuizMyItemView>, page: number): DeckVerdict {
  const item = items[page];
  if (!item) return null;
  const own = mine.get(item.id);
  const answered = quizAnswered(item.kind, own?.answer);
  if (own?.correct === true) return 'qdMeRight';
  if (own?.correct === false && answered) return 'qdMeWrong';
  if (answered) return null;
  const reached = items.slice(page).some((it) => quizAnswered(it.kind, mine.get(it.id)?.answer));
  return reached ? 'qdMeBlank' : 'qdMeNotReached';
}

/** Overview layout by the number of questions. */
export const overviewCols = (n: number): { cols: 1 | 2 | 3; promptSize: number | null } =>
  n <= 6 ? { cols: 1, promptSize: 28 } : n <= 12 ? { cols: 2, promptSize: 20 } : { cols: 3, promptSize: null };
