// The quiz records as the device receives them. Items carry no right answers;
// marks arrive only after hand-in, and the right answers only on the deck.

export type QuizRunState = 'RUNNING' | 'ENDED';
export type QuizItemKind = 'SINGLE' | 'MULTI' | 'TRUE_FALSE' | 'SHORT';

/** Plain text or a formula (LaTeX). */
export interface RichRunView {
  text: string | null;
  math: string | null;
}

export interface QuizShortCountView {
  text: string;
  count: number;
  correct: boolean;
}

/** The question the teacher shows on the deck, the same for every role, never with names. */
export interface QuizFocusItemView {
  position: number;
  correctChoiceIds: readonly string[];
  correctTf: boolean | null;
  shortAnswers: readonly string[];
  choiceCounts: readonly number[];
  tfCounts: readonly number[];
  shortCounts: readonly QuizShortCountView[];
  blank: number;
}

export interface QuizRunView {
  id: string;
  quizTitle: string;
  itemCount: number;
  state: QuizRunState;
  /** 0 = no limit. */
  limitS: number;
  startedAt: string;
  endsAt: string | null;
  showAgg: boolean;
  mySubmitted: boolean;
  myAnswered: number;
  myAutoSubmitted: boolean;
  submitted: number;
  total: number;
  /** Per question 0…100, or QUIZ_AGG_PCT_NONE. */
  aggregatePct: readonly number[];
  aggregateN: number;
  aggFocus: number | null;
  focusItem: QuizFocusItemView | null;
}

export interface QuizChoiceView {
  id: string;
  runs: readonly RichRunView[];
}

export interface QuizRunItemView {
  id: string;
  position: number;
  kind: QuizItemKind;
  prompt: readonly RichRunView[];
  choices: readonly QuizChoiceView[];
}

export interface QuizAnswerView {
  /** In the order the student picked them. */
  choiceIds: readonly string[];
  tf: boolean | null;
  text: string | null;
}

export interface QuizMyItemView {
  itemId: string;
  answer: QuizAnswerView;
  /** Null before hand-in or collection. */
  correct: boolean | null;
}

export interface QuizRunDetailView {
  run: QuizRunView;
  items: readonly QuizRunItemView[];
  mine: readonly QuizMyItemView[];
  myCorrect: number | null;
}

/** What the room is given to run quizzes with. */
export interface StudentQuizBackend {
  quizRun(quizRunId: string): Promise<QuizRunDetailView | null>;
  /** Answers the number the server gives back; an empty answer saves the question as blank. */
  saveQuizAnswer(quizRunId: string, itemId: string, answer: QuizAnswerView): Promise<number>;
  submitQuiz(quizRunId: string, last: readonly { itemId: string; answer: QuizAnswerView }[]): Promise<QuizRunDetailView>;
}

/** A refusal of an activity operation, with the server's reason. */
export class ActivityError extends Error {
  constructor(
    readonly reason: string,
    message = reason,
  ) {
    super(message);
    this.name = 'ActivityError';
  }
}

export const reasonOf = (e: unknown): string | null => (e instanceof ActivityError ? e.reason : null);

export const EMPTY_ANSWER: QuizAnswerView = { choiceIds: [], tf: null, text: null };
