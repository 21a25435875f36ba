// The student's own answer drawn like the question: "You answered: …".

import { Fragment, type ReactNode } from 'react';
import type { QuizAnswerView, QuizRunItemView } from '../quiz-stars/types';
import { quizAnswered } from '../quiz-stars/rules';
import { AnswerText } from '../../math-text/AnswerText';
import { RichRuns } from '../../quiz/QuizPreview/runs';

type T = (k: string, o?: Record<string, unknown>) => string;

const MARK = '\u0000';

/** A sentence whose placeholder holds a drawn element: translated with markers, split on them. */
export function withElement(t: T, key: string, name: string, el: ReactNode): ReactNode {
  const parts = t(key, { [name]: `${MARK}${name}${MARK}`, interpolation: { escapeValue: false } }).split(MARK);
  return parts.map((s, i) => <Fragment key={i}>{s === name && i % 2 === 1 ? el : s}</Fragment>);
}

export function PickLine({ item, answer, little, t }: { item: QuizRunItemView; answer: QuizAnswerView | undefined; little: boolean; t: T }) {
  if (!quizAnswered(item.kind, answer)) return <span className="qz-pick">{t('qzHsResNone')}</span>;
  let drawn: ReactNode;
  if (item.kind === 'TRUE_FALSE') drawn = t(answer!.tf ? 'quizTrue' : 'quizFalse');
  else if (item.kind === 'SHORT') drawn = (
      <span className="qz-math">
        <AnswerText text={answer!.text!} />
      </span>
    );
  else
    drawn = item.choices
      .filter((c) => answer!.choiceIds.includes(c.id))
      .map((c, i) => (
        <Fragment key={c.id}>
          {i > 0 ? ', ' : ''}
          <RichRuns runs={c.runs} />
        </Fragment>
      ));
  const key = item.kind === 'SHORT' ? (little ? 'qzHsResAnsweredLittle' : 'qzHsResAnswered') : little ? 'qzHsResPickLittle' : 'qzHsResPick';
  return <span className="qz-pick">{withElement(t, key, 'a', drawn)}</span>;
}
