// The quiz tab for staff: a run's figures, then by question (how many got
// each right, what each option was chosen by) or by student (a mark per
// question). The key is tagged only where the server says it is visible.

import { useState } from 'react';
import { Button } from '../../components/index';
import { useReviewT } from '../../i18n/language';
import { barPercent, byGivenName, quizCellOf, quizRunPercent, scoreTone } from '../logic';
import { KeyText, MathText } from '../ReviewTabs';
import { useQuizRunPicker } from '../ReviewParts';
import type { ReviewQuizQuestion, ReviewQuizRun, TabData } from '../types';

const CELL = { right: '✓', wrong: '✗', skipped: '–', absent: '·' } as const;

function QuestionStats({ q, submitted }: { q: ReviewQuizQuestion; submitted: number }) {
  const t = useReviewT();
  const n = q.answeredStudents ?? submitted;
  const c = q.correctStudents ?? 0;
  return (
    <section className="rv-question" data-part="review-question-stats">
      <header>
        <strong>{t('question', { n: q.itemNo })}</strong>
        <span>{t('questionStat', { c, n, p: barPercent(c, n) })}</span>
      </header>
      <p className="rv-prompt">
        <MathText text={q.prompt} lines />
      </p>
      {q.type === 'SHORT' ? (
        <ul className="rv-options">
          {q.keyVisible && q.trueAnswer ? (
            <li>
              <KeyText text={q.trueAnswer} /> <span className="rv-tag" data-tone="correct">{t('correct')}</span> {t('chosenBy', { count: c })}
            </li>
          ) : null}
          <li>
            {t('otherAnswers')} {t('chosenBy', { count: Math.max(0, n - c) })}
          </li>
        </ul>
      ) : (
        <ul className="rv-options">
          {q.options.map((o) => (
            <li key={o.index} data-part="review-option-stat">
              <MathText text={o.text} />
              {q.keyVisible && o.isCorrect ? (
                <span className="rv-tag" data-tone="correct">
                  {t('correct')}
                </span>
              ) : null}
              <span className="rv-meter" aria-hidden="true">
                <span style={{ width: `${barPercent(o.chosenCount ?? 0, n)}%` }} />
              </span>
              <span>{t('chosenBy', { count: o.chosenCount ?? 0 })}</span>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

function RunView({ run }: { run: ReviewQuizRun }) {
  const t = useReviewT();
  const students = run.students ?? [];
  const [view, setView] = useState<'question' | 'student'>('question');
  const [selected, setSelected] = useState(0);
  const q = run.questions[Math.min(selected, run.questions.length - 1)];
  return (
    <div className="rv-quiz" data-part="review-staff-quiz">
      <h2>{t('quizTitle', { title: run.quizTitle })}</h2>
      <p data-part="review-quiz-line">{t('quizRunLine', { count: run.questions.length, s: run.submitted, t: run.total || run.submitted, p: quizRunPercent(run) })}</p>
      {run.quizDeleted ? <p className="rv-note">{t('quizDeleted')}</p> : null}
      {students.length > 0 ? (
        <div className="rv-rounds" role="group">
          <Button variant={view === 'question' ? 'primary' : 'secondary'} aria-pressed={view === 'question'} onClick={() => setView('question')}>
            {t('byQuestion')}
          </Button>
          <Button variant={view === 'student' ? 'primary' : 'secondary'} aria-pressed={view === 'student'} onClick={() => setView('student')}>
            {t('byStudent')}
          </Button>
        </div>
      ) : null}
      {view === 'question' ? (
        <div className="rv-materials">
          <ul className="rv-material-list">
            {run.questions.map((x, i) => {
              const p = barPercent(x.correctStudents ?? 0, x.answeredStudents ?? run.submitted);
              return (
                <li key={x.itemNo}>
                  <button type="button" className="rv-material" aria-current={x === q ? 'true' : undefined} onClick={() => setSelected(i)}>
                    <span>{t('question', { n: x.itemNo })}</span>
                    <span className="rv-meter" data-tone={scoreTone(p)} aria-hidden="true">
                      <span style={{ width: `${p}%` }} />
                    </span>
                    <small>{t('questionRight', { p })}</small>
                  </button>
                </li>
              );
            })}
          </ul>
          {q ? <QuestionStats q={q} submitted={run.submitted} /> : null}
        </div>
      ) : (
        <table className="rv-table" data-part="review-quiz-students">
          <thead>
            <tr>
              <th scope="col">{t('colStudent')}</th>
              {run.questions.map((x) => (
                <th key={x.itemNo} scope="col">
                  {x.itemNo}
                </th>
              ))}
              <th scope="col" />
            </tr>
          </thead>
          <tbody>
            {[...students]
              .sort((a, b) => byGivenName(a.displayName, b.displayName))
              .map((s) => {
                const none = !s.answers.some((a) => a.answered);
                return (
                  <tr key={s.studentId}>
                    <th scope="row">{s.displayName}</th>
                    {run.questions.map((x) => {
                      const cell = quizCellOf(s.answers, x.itemNo);
                      return (
                        <td key={x.itemNo} data-cell={cell} title={cell === 'skipped' ? t('notDone') : cell === 'absent' ? t('notJoined') : undefined}>
                          {CELL[cell]}
                        </td>
                      );
                    })}
                    <td>{none ? '—' : t('quizRight', { c: s.correctCount, t: run.questions.length })}</td>
                  </tr>
                );
              })}
          </tbody>
        </table>
      )}
    </div>
  );
}

export function StaffQuizTab({ data }: { data: TabData }) {
  const t = useReviewT();
  const { run, picker } = useQuizRunPicker(data.quizRuns);
  if (!run) return <p className="rv-empty">{t('quizEmpty')}</p>;
  return (
    <>
      {picker}
      <RunView key={run.quizRunId} run={run} />
    </>
  );
}
