// The question card: its kind, the prompt and the answers, live (pressable)
// or read-only. The same card draws the quiz overlay's question.

import type { QuizAnswerView, QuizRunItemView } from '../../room/quiz-stars/types';
import { LONG_CHOICE_CHARS } from '../../room/quiz-stars/constants';
import { RichRuns, runsChars } from './runs';

type T = (k: string, o?: Record<string, unknown>) => string;

export const KIND_KEYS = { SINGLE: 'quizTypeSingle', MULTI: 'quizTypeMulti', TRUE_FALSE: 'quizTypeTrueFalse', SHORT: 'quizTypeShort' } as const;

export interface QuizQuestionViewProps {
  item: QuizRunItemView;
  answer: QuizAnswerView | undefined;
  little: boolean;
  t: T;
  /** Absent: read-only. */
  onChoice?(id: string): void;
  onTf?(v: boolean): void;
  /** The short-answer field, drawn by the overlay. */
  shortField?: React.ReactNode;
}

export function QuizQuestionView({ item, answer, little, t, onChoice, onTf, shortField }: QuizQuestionViewProps) {
  const size = little ? 30 : 26;
  const long = item.choices.some((c) => runsChars(c.runs) > LONG_CHOICE_CHARS);
  const empty = item.prompt.every((r) => !(r.text ?? '').trim() && !r.math);
  return (
    <div className="qz-card" data-kind={item.kind}>
      <div className="qz-kind">{t(KIND_KEYS[item.kind])}</div>
      <div className="qz-prompt">{empty ? t('quizNoStem') : <RichRuns runs={item.prompt} size={size} lines />}</div>
      {item.kind === 'SINGLE' || item.kind === 'MULTI' ? (
        <>
          {item.kind === 'MULTI' ? <p className="qz-hint">{t(little ? 'quizMultiHintLittle' : 'quizMultiHint')}</p> : null}
          <div className="qz-choices" data-cols={long ? 1 : 2}>
            {item.choices.map((c, i) => (
              <button
                key={c.id}
                type="button"
                className="qz-choice"
                data-choice={c.id}
                aria-pressed={answer?.choiceIds.includes(c.id) ?? false}
                disabled={!onChoice}
                onClick={() => onChoice?.(c.id)}
              >
                <span className="qz-choice-n">{i + 1}</span>
                <span className="qz-choice-body">
                  <RichRuns runs={c.runs} size={size} />
                </span>
              </button>
            ))}
          </div>
        </>
      ) : null}
      {item.kind === 'TRUE_FALSE' ? (
        <div className="qz-choices" data-cols={2}>
          {[true, false].map((v, i) => (
            <button key={String(v)} type="button" className="qz-choice" data-tf={String(v)} aria-pressed={answer?.tf === v} disabled={!onTf} onClick={() => onTf?.(v)}>
              <span className="qz-choice-n">{i + 1}</span>
              <span className="qz-choice-body">{t(v ? 'quizTrue' : 'quizFalse')}</span>
            </button>
          ))}
        </div>
      ) : null}
      {item.kind === 'SHORT' ? shortField ?? null : null}
    </div>
  );
}
