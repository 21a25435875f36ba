// The student's deck: in the teacher's board when it is on view, nothing while
// that board is only hidden, else filling the quiz overlay.

import { QuizDeck } from '../quiz-deck/QuizDeck';
import { useBoardHost } from '../quiz-deck/use-board-host';
import { aggItemsOf } from '../quiz-agg/agg';
import type { QuizRunDetailView, QuizRunView } from '../quiz-stars/types';

type T = (k: string, o?: Record<string, unknown>) => string;

export function HsQuizDeck({ run, detail, t }: { run: QuizRunView; detail: QuizRunDetailView | null; t: T }) {
  const { host, present } = useBoardHost(true);
  const d = detail && detail.run.id === run.id ? detail : null;
  const mine = new Map((d?.mine ?? []).map((m) => [m.itemId, m]));
  const handed = run.mySubmitted || !!d?.run.mySubmitted;
  const myCorrect = handed ? (d?.myCorrect ?? null) : null;
  if (present && !host) return null;
  const deck = <QuizDeck run={run} items={aggItemsOf(d)} host={host} mine={mine} myCorrect={myCorrect} t={t} />;
  return host ? deck : <div className="qz-layer qz-layer--deck">{deck}</div>;
}
