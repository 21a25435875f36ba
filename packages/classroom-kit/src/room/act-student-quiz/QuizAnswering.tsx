// The answering screen: header with the time pill, dots, the question card,
// the short-answer field or the formula keypad, and the foot.

import { useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { Spinner } from '../../components/spinner';
import { AnswerText } from '../../math-text/AnswerText';
import { TypedMath } from '../../math-text/TypedMath';
import { readsAsFormula } from '../../math-text/typed';
import { QuizQuestionView } from '../../quiz/QuizPreview/QuizQuestionView';
import { activityClock, mss } from '../activities/clock';
import { QUIZ_NAV_GUARD_MS, QUIZ_SHORT_MAX } from '../quiz-stars/constants';
import { pickChoice, quizAnswered, quizKeyApply } from '../quiz-stars/rules';
import type { HsQuizCtl } from './use-hs-quiz';

type T = (k: string, o?: Record<string, unknown>) => string;

const KEY_ROWS = [
  ['/', '1', '2', '3', '4', '5', '6'],
  ['⌫', '7', '8', '9', '0', '+', '−'],
];

function LeftPill({ endsAt, serverNow, limitS, little, t }: { endsAt: string; serverNow: string; limitS: number; little: boolean; t: T }) {
  const [, tick] = useState(0);
  useEffect(() => {
    const id = setInterval(() => tick((n) => n + 1), 1000);
    return () => clearInterval(id);
  }, []);
  const left = activityClock.remainingS(endsAt, serverNow);
  if (little) {
    const pct = limitS > 0 ? Math.max(0, Math.min(100, (left / limitS) * 100)) : 0;
    return (
      <div className="qz-left" role="timer" aria-label={t('qzHsLeftAria')}>
        <span>{t('qzHsLeftLittle', { m: Math.ceil(Math.floor(left) / 60) })}</span>
        <span className="qz-left-bar" aria-hidden="true">
          <span style={{ width: `${pct}%` }} />
        </span>
      </div>
    );
  }
  return (
    <div className="qz-left" role="timer" aria-label={t('qzHsLeftAria')}>
      {mss(left)}
    </div>
  );
}

function Keypad({ onKey, onDone, t }: { onKey(k: string): void; onDone(): void; t: T }) {
  return (
    <div className="qz-keypad" role="group" aria-label={t('qzHsKeys')}>
      {KEY_ROWS.map((row, i) => (
        <div key={i} className="qz-keyrow">
          {row.map((k) => (
            <button key={k} type="button" className="qz-key" data-key={k} aria-label={k === '⌫' ? t('qzHsKeysDel') : k === '/' ? t('qzHsKeysTpl') : undefined} onClick={() => onKey(k)}>
              {k === '/' ? (
                <span className="qz-frac" aria-hidden="true">
                  <span>▢</span>
                  <span>▢</span>
                </span>
              ) : (
                k
              )}
            </button>
          ))}
        </div>
      ))}
      <button type="button" className="qz-key qz-key-done" onClick={onDone}>
        {t('qzHsKeysDone')}
      </button>
    </div>
  );
}

export function QuizAnswering({ ctl, little, offline, t }: { ctl: HsQuizCtl; little: boolean; offline: boolean; t: T }) {
  const { store } = ctl;
  const s = useSyncExternalStore(store.subscribe, store.getState);
  const run = ctl.run!;
  const items = store.items();
  const item = store.openItem();
  const index = s.draft?.runId === run.id ? s.draft.index : 0;
  const answers = s.draft?.runId === run.id ? s.draft.answers : new Map();
  const answer = item ? answers.get(item.id) : undefined;
  const answeredN = items.filter((it) => quizAnswered(it.kind, answers.get(it.id))).length;
  const last = index === items.length - 1;
  const titleRef = useRef<HTMLHeadingElement>(null);
  const fieldRef = useRef<HTMLInputElement>(null);
  const movedAt = useRef(-Infinity);

  useEffect(() => {
    if (!item) return;
    if (item.kind === 'SHORT' && !ctl.touch) fieldRef.current?.focus();
    else if (!document.activeElement || document.activeElement === document.body) titleRef.current?.focus();
  }, [item?.id]); // eslint-disable-line react-hooks/exhaustive-deps

  // Read from the store, not this render: two taps may come before the next redraw.
  const current = () => (item ? store.getState().draft?.answers.get(item.id) : undefined);
  const choose = (id: string) => item && store.setAnswer(pickChoice(item.kind, current(), id));
  const setTf = (v: boolean) => store.setAnswer({ choiceIds: [], tf: v, text: null });
  const setText = (text: string) => store.setAnswer({ choiceIds: [], tf: null, text });
  // The right-hand button: a double press cannot skip or hand in the next question.
  const forward = () => {
    const now = performance.now();
    if (now - movedAt.current < QUIZ_NAV_GUARD_MS) return;
    if (last) {
      if (answeredN > 0 && !s.sending) void store.submit();
      return;
    }
    movedAt.current = now;
    store.go(1);
  };

  useEffect(() => {
    if (ctl.touch) return;
    const onKey = (e: KeyboardEvent) => {
      if (offline || e.defaultPrevented || e.ctrlKey || e.metaKey || e.altKey || !item) return;
      const el = e.target as HTMLElement | null;
      if (el && (el.tagName === 'INPUT' || el.tagName === 'TEXTAREA' || el.isContentEditable)) return;
      if (/^[1-9]$/.test(e.key)) {
        const n = Number(e.key);
        if (item.kind === 'TRUE_FALSE' && n <= 2) setTf(n === 1);
        else if ((item.kind === 'SINGLE' || item.kind === 'MULTI') && item.choices[n - 1]) choose(item.choices[n - 1]!.id);
        else return;
      } else if (e.key === 'Enter') forward();
      else if (e.key === 'ArrowLeft') store.go(-1);
      else if (e.key === 'ArrowRight') forward();
      else return;
      e.preventDefault();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  });

  const title = items.length === 0 ? run.quizTitle : little ? t('qzHsQn', { k: index + 1, n: items.length }) : t('qzHsTitle', { title: run.quizTitle, k: index + 1, n: items.length });
  const text = answer?.text ?? '';
  const shortField =
    item?.kind === 'SHORT' ? (
      <div className="qz-short">
        {ctl.touch ? (
          <button type="button" className="qz-tap" onClick={() => store.setMathOpen(true)}>
            {text ? <span className="qz-math"><AnswerText text={text} size={20} /></span> : t(little ? 'qzHsTapFormulaLittle' : 'qzHsTapFormula')}
          </button>
        ) : (
          <div className="qz-short-row">
            <input
              ref={fieldRef}
              className="qz-field"
              aria-label={t('qzHsAnswerAria')}
              placeholder={t(little ? 'qzHsFormulaPhLittle' : 'qzHsFormulaPh')}
              autoComplete="off"
              maxLength={QUIZ_SHORT_MAX}
              value={text}
              onChange={(e) => setText(e.target.value)}
              onKeyDown={(e) => {
                if (e.key === 'Enter' && !offline) {
                  e.preventDefault();
                  forward();
                }
              }}
            />
            {readsAsFormula(text) ? (
              <span className="qz-preview" aria-hidden="true">
                <TypedMath keys={text} size={22} />
              </span>
            ) : null}
            <button type="button" className="qz-keys-toggle" aria-pressed={s.mathOpen} onClick={() => store.setMathOpen(!s.mathOpen)}>
              √x {t(little ? 'qzHsKeysLittle' : 'qzHsKeys')}
            </button>
          </div>
        )}
        {s.mathOpen ? (
          <>
            <p className="qz-hint">
              {ctl.touch ? t(little ? 'qzHsKeysHintLittle' : 'qzHsKeysHint') : t('qzHsTypeHintRich', { typed: '1/2', frac: '½', enter: 'Enter' })}
            </p>
            <Keypad onKey={(k) => setText(quizKeyApply(current()?.text ?? '', k))} onDone={() => store.setMathOpen(false)} t={t} />
          </>
        ) : null}
      </div>
    ) : null;

  return (
    <section className="qz-screen" data-quiz-screen="answering">
      <header className="qz-head">
        <span className="ph ph-exam" aria-hidden="true" />
        <h2 ref={titleRef} tabIndex={-1} aria-live="polite" className="qz-title">
          {title}
        </h2>
        {run.endsAt && run.limitS > 0 ? <LeftPill endsAt={run.endsAt} serverNow={ctl.serverNow} limitS={run.limitS} little={little} t={t} /> : null}
        {offline ? <span className="qz-offline" role="status">{t(little ? 'qzHsOfflineChipLittle' : 'qzHsOfflineChip')}</span> : null}
      </header>
      {items.length > 0 ? (
        <ol className="qz-dots" aria-hidden="true">
          {items.map((it, i) => (
            <li key={it.id} data-open={i === index ? '' : undefined} data-done={i !== index && quizAnswered(it.kind, answers.get(it.id)) ? '' : undefined} />
          ))}
        </ol>
      ) : null}
      <div className="qz-body">
        {item ? <QuizQuestionView item={item} answer={answer} little={little} t={t} onChoice={choose} onTf={setTf} shortField={shortField} /> : <Spinner />}
      </div>
      {item ? (
        <footer className="qz-foot">
          {index > 0 ? (
            <button type="button" className="qz-btn" onClick={() => store.go(-1)}>
              {t(little ? 'qzHsPrevLittle' : 'qzHsPrev')}
            </button>
          ) : (
            <span />
          )}
          {last ? (
            <span className="qz-foot-end">
              {items.length - answeredN > 0 ? <span className="qz-blank">{t('qzHsBlankN', { n: items.length - answeredN })}</span> : null}
              <button type="button" className="qz-btn qz-primary" data-part="quiz-submit" disabled={answeredN === 0} aria-busy={s.sending || undefined} onClick={forward}>
                {t('qzHsSubmit')}
              </button>
            </span>
          ) : (
            <button type="button" className={quizAnswered(item.kind, answer) ? 'qz-btn qz-primary' : 'qz-btn'} data-part="quiz-next" onClick={forward}>
              {quizAnswered(item.kind, answer) ? t(little ? 'qzHsNextLittle' : 'qzHsNext') : t('qzHsSkip')}
            </button>
          )}
        </footer>
      ) : null}
    </section>
  );
}
