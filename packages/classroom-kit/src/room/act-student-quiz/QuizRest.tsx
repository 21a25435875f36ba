// The resting screens: handed in and waiting, the run missed, and the result.

import { useState, useSyncExternalStore } from 'react';
import { Spinner } from '../../components/spinner';
import { RichRuns } from '../../quiz/QuizPreview/runs';
import { PickLine } from '../quiz-pick/PickLine';
import { quizAnswered, quizResultKeys, quizResultTail, quizResultTone } from '../quiz-stars/rules';
import type { QuizAnswerView, QuizRunItemView } from '../quiz-stars/types';
import type { HsQuizCtl } from './use-hs-quiz';

type T = (k: string, o?: Record<string, unknown>) => string;
const L = (little: boolean, key: string) => (little ? `${key}Little` : key);

function ItemLine({ item, k, answer, little, t }: { item: QuizRunItemView; k: number; answer: QuizAnswerView | undefined; little: boolean; t: T }) {
  return (
    <>
      <span className="qz-item-k">{t('qzHsItem', { k })}</span>
      <span className="qz-item-prompt">
        <RichRuns runs={item.prompt} />
      </span>
      <PickLine item={item} answer={answer} little={little} t={t} />
    </>
  );
}

export function QuizWait({ ctl, little, t }: { ctl: HsQuizCtl; little: boolean; t: T }) {
  const s = useSyncExternalStore(ctl.store.subscribe, ctl.store.getState);
  const [open, setOpen] = useState(false);
  const run = ctl.run!;
  const items = ctl.store.items();
  const mine = new Map((s.detail?.run.id === run.id ? s.detail.mine : []).map((m) => [m.itemId, m.answer]));
  const own = (id: string) => (s.detail?.run.id === run.id && s.detail.run.mySubmitted ? mine.get(id) : (s.draft?.answers.get(id) ?? mine.get(id)));
  const k = Math.max(0, Math.min(run.total, run.submitted));
  return (
    <section className="qz-screen qz-rest" data-quiz-screen="sent">
      <span className="ph ph-paper-plane-tilt qz-big-icon" aria-hidden="true" />
      <h2>{t(L(little, 'qzHsWaitDone'))}</h2>
      <p>{t(L(little, 'qzHsWaitSub'))}</p>
      {run.total > 0 ? (
        <div className="qz-count" data-part="quiz-wait-count">
          <span>{t('qzHsWaitCount', { k, n: run.total })}</span>
          {run.total - k > 0 ? <span> · {t('qzHsWaitLeft', { count: run.total - k })}</span> : null}
          <span className="qz-bar" aria-hidden="true">
            <span style={{ width: `${(k / run.total) * 100}%` }} />
          </span>
        </div>
      ) : null}
      {items.length > 0 ? (
        <>
          <button type="button" className="qz-btn" aria-expanded={open} onClick={() => setOpen(!open)}>
            {t(L(little, open ? 'qzHsReviewHide' : 'qzHsReviewShow'))}
          </button>
          {open ? (
            <ol className="qz-review">
              {items.map((it, i) => (
                <li key={it.id}>
                  <ItemLine item={it} k={i + 1} answer={own(it.id)} little={little} t={t} />
                </li>
              ))}
            </ol>
          ) : null}
        </>
      ) : null}
    </section>
  );
}

export function QuizMissed({ ctl, little, t }: { ctl: HsQuizCtl; little: boolean; t: T }) {
  const run = ctl.run!;
  const now = ctl.store.serverNowMs();
  const timeUp = run.limitS > 0 && !!run.endsAt && now !== null && now > Date.parse(run.endsAt);
  return (
    <section className="qz-screen qz-rest" data-quiz-screen="missed">
      <span className="ph ph-hourglass qz-big-icon" aria-hidden="true" />
      <h2>{t(timeUp ? 'qzHsMissedTimeUp' : 'qzHsMissed')}</h2>
      <p>{t(L(little, 'qzHsMissedSub'))}</p>
      <button type="button" className="qz-btn qz-primary" onClick={() => ctl.store.close()}>
        {t(L(little, 'qzHsClose'))}
      </button>
    </section>
  );
}

export function QuizResult({ ctl, little, t }: { ctl: HsQuizCtl; little: boolean; t: T }) {
  const s = useSyncExternalStore(ctl.store.subscribe, ctl.store.getState);
  const run = ctl.run!;
  const d = s.detail?.run.id === run.id ? s.detail : null;
  const head = <h2>{t(L(little, 'qzHsResultTitle'), { title: run.quizTitle })}</h2>;
  if (!d)
    return (
      <section className="qz-screen qz-rest" data-quiz-screen="result">
        {head}
        <Spinner />
      </section>
    );
  const n = d.items.length || run.itemCount;
  const correct = d.myCorrect ?? d.mine.filter((m) => m.correct === true).length;
  const keys = quizResultKeys(correct, n, little);
  const mine = new Map(d.mine.map((m) => [m.itemId, m]));
  const tailKey = quizResultTail(run, s.inTime, ctl.store.serverNowMs());
  const tail = tailKey ? t(L(little, tailKey)) : '';
  return (
    <section className="qz-screen qz-rest" data-quiz-screen="result" data-tone={quizResultTone(correct, n)}>
      {head}
      <p className="qz-res-title">{t(keys.title, { k: correct, n })}</p>
      <p>{t(keys.sub, { k: correct, n })}</p>
      <p className="qz-score" data-part="quiz-score">
        {correct}/{n}
      </p>
      <ol className="qz-review">
        {d.items.map((it, i) => {
          const m = mine.get(it.id);
          const blank = !quizAnswered(it.kind, m?.answer);
          const mark = blank ? '–' : m?.correct ? '✓' : '✗';
          return (
            <li key={it.id} data-mark={blank ? 'blank' : m?.correct ? 'right' : 'wrong'}>
              <span className="qz-mark" aria-hidden="true">
                {mark}
              </span>
              <ItemLine item={it} k={i + 1} answer={m?.answer} little={little} t={t} />
              {blank ? null : <span className="qz-verdict">{t(m?.correct ? 'qzHsResRight' : 'qzHsResWrong')}</span>}
            </li>
          );
        })}
      </ol>
      <p className="qz-foot-note">
        {t(L(little, 'qzHsResFoot'))}
        {tail}
      </p>
      <button type="button" className="qz-btn qz-primary" onClick={() => ctl.store.close()}>
        {t(L(little, 'qzHsClose'))}
      </button>
    </section>
  );
}
