// The correction deck: the class's results page by page as the teacher turns
// them, with what only this student sees (their score and their marks).

import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { holdBoardUnderlay } from '../../board/underlay-signal/registry';
import { AnswerText } from '../../math-text/AnswerText';
import { RichRuns, runsChars } from '../../quiz/QuizPreview/runs';
import { setDeckBar } from '../deck-dock/index';
import { aggPct, aggTone, deckPage, deckVerdict, focusFor, LONG_PROMPT, overviewCols, rightCountOf } from '../quiz-agg/agg';
import { boardFit, overlayFit, type DeckFit } from '../quiz-agg/geometry';
import type { QuizMyItemView, QuizRunItemView, QuizRunView } from '../quiz-stars/types';

type T = (k: string, o?: Record<string, unknown>) => string;

export interface QuizDeckProps {
  run: QuizRunView;
  items: readonly QuizRunItemView[];
  host: HTMLElement | null;
  mine: ReadonlyMap<string, QuizMyItemView>;
  myCorrect: number | null;
  t: T;
}

const KIND_KEYS = { SINGLE: 'qdKindSingle', MULTI: 'qdKindMulti', TRUE_FALSE: 'qdKindTf', SHORT: 'qdKindShort' } as const;

function useSize(el: HTMLElement | null): { w: number; h: number } {
  const [size, setSize] = useState({ w: 0, h: 0 });
  useLayoutEffect(() => {
    if (!el) return;
    const read = () => setSize((s) => (s.w === el.clientWidth && s.h === el.clientHeight ? s : { w: el.clientWidth, h: el.clientHeight }));
    read();
    if (typeof ResizeObserver === 'undefined') return;
    const ro = new ResizeObserver(read);
    ro.observe(el);
    return () => ro.disconnect();
  }, [el]);
  return size;
}

function Bar({ pct, tone }: { pct: number | null; tone?: string }) {
  return (
    <span className="qd-bar" data-tone={tone} aria-hidden="true">
      <span style={{ width: `${pct ?? 0}%` }} />
    </span>
  );
}

function Overview({ run, items, mine, myCorrect, t }: Omit<QuizDeckProps, 'host'>) {
  const n = run.aggregatePct.length;
  const { cols, promptSize } = overviewCols(n);
  return (
    <div className="qd-page" data-page="overview">
      <div className="qd-over-head">
        <div>
          <h3 className="qd-heading">{t('qdOverTitle')}</h3>
          <p className="qd-basis">
            {run.total > 0 ? `${t('quizAggBasisHs', { n: run.aggregateN, total: run.total })} · ` : ''}
            {t('qdNoNames')}
          </p>
        </div>
        <p className="qd-me" data-part="deck-score">
          {myCorrect !== null ? t('qdMeScore', { k: myCorrect, n }) : t('qdMeNone')}
        </p>
      </div>
      <ol className="qd-rows" data-cols={cols}>
        {run.aggregatePct.map((raw, i) => {
          const pct = aggPct(raw);
          const item = items[i];
          const own = item ? mine.get(item.id) : undefined;
          const label = t('quizAggItem', { k: i + 1 });
          return (
            <li key={i} className="qd-row" aria-label={`${label}: ${pct === null ? t('quizAggFocusNoPct') : t('qdPctAria', { pct })}`}>
              <span className="qd-row-k">{label}</span>
              {own?.correct === true ? <span className="qd-own" title={t('qdMeRight')}>✓</span> : own?.correct === false ? <span className="qd-own" title={t('qdMeWrong')}>✗</span> : null}
              {promptSize && item ? (
                <span className="qd-row-prompt" style={{ fontSize: promptSize }}>
                  <RichRuns runs={item.prompt} />
                </span>
              ) : null}
              <Bar pct={pct} tone={pct === null ? undefined : aggTone(pct)} />
              <span className="qd-row-pct">{pct === null ? '—' : `${pct}%`}</span>
            </li>
          );
        })}
      </ol>
    </div>
  );
}

function QuestionPage({ run, items, mine, page, tight, t }: Omit<QuizDeckProps, 'host' | 'myCorrect'> & { page: number; tight: boolean }) {
  const n = run.aggregatePct.length;
  const item = items[page];
  const focus = focusFor(run, page);
  const pct = aggPct(run.aggregatePct[page]);
  const own = item ? mine.get(item.id) : undefined;
  const verdict = deckVerdict(items, mine, page);
  const stats =
    pct !== null && run.aggregateN > 0 ? (
      <div className="qd-stats" data-tone={aggTone(pct)}>
        <span className="qd-big">{pct}%</span>
        <span>{t('qdPctRight')}</span>
        <span data-part="deck-right-of">{t('qdRightOf', { k: rightCountOf(item, focus, pct, run.aggregateN), n: run.aggregateN })}</span>
        {focus && focus.blank > 0 ? <span>{t('qdBlank', { n: focus.blank })}</span> : null}
      </div>
    ) : (
      <div className="qd-stats">{t('quizAggFocusNoPct')}</div>
    );
  const verdictEl = verdict ? (
    <p className="qd-verdict" data-verdict={verdict}>
      {t(verdict)}
    </p>
  ) : null;
  const bar = (count: number) => (
    <>
      <Bar pct={Math.round((count / Math.max(1, run.aggregateN)) * 100)} />
      <span className="qd-count" aria-label={t('qdChoseAria', { n: count })}>
        {count}
      </span>
    </>
  );
  let options = null;
  if (item && (item.kind === 'SINGLE' || item.kind === 'MULTI' || item.kind === 'TRUE_FALSE')) {
    const list =
      item.kind === 'TRUE_FALSE'
        ? [true, false].map((v, i) => ({ key: String(v), body: <>{t(v ? 'quizTrue' : 'quizFalse')}</>, right: focus?.correctTf === v, mine: own?.answer.tf === v, count: focus?.tfCounts[i] }))
        : item.choices.map((c, i) => ({ key: c.id, body: <RichRuns runs={c.runs} size={28} />, right: !!focus?.correctChoiceIds.includes(c.id), mine: !!own?.answer.choiceIds.includes(c.id), count: focus?.choiceCounts[i] }));
    options = (
      <ol className="qd-options" data-long={list.length > 4 ? '' : undefined}>
        {list.map((o, i) => (
          <li key={o.key} className="qd-option" data-right={o.right ? '' : undefined} data-mine={o.mine ? '' : undefined}>
            <span className="qd-option-n">{o.right ? '✓' : i + 1}</span>
            <span className="qd-option-body">{o.body}</span>
            {o.right ? <span className="qd-tag">{t('qdRight')}</span> : null}
            {o.mine ? <span className="qd-tag qd-tag-mine">{t('qzHsFocusMineTag')}</span> : null}
            {focus && typeof o.count === 'number' ? bar(o.count) : null}
          </li>
        ))}
      </ol>
    );
  } else if (item?.kind === 'SHORT') {
    options = (
      <div className="qd-short">
        {focus && focus.shortAnswers[0] ? (
          <p>
            {t('qdShortKey')} <span className="qz-math"><AnswerText text={focus.shortAnswers[0]} /></span>
          </p>
        ) : null}
        {focus ? (
          <ol className="qd-options">
            {focus.shortCounts.map((c) => (
              <li key={c.text} className="qd-option" data-right={c.correct ? '' : undefined}>
                <span className="qd-option-n" aria-hidden="true">
                  {c.correct ? '✓' : '✗'}
                </span>
                <span className="sr-only">{t(c.correct ? 'qdShortRight' : 'qdShortWrong')}</span>
                <span className="qd-option-body qz-math"><AnswerText text={c.text} /></span>
                {bar(c.count)}
              </li>
            ))}
          </ol>
        ) : null}
        {own?.answer.text ? (
          <p>
            {t('qdMeWrote')} <span className="qz-math"><AnswerText text={own.answer.text} /></span>
          </p>
        ) : null}
      </div>
    );
  }
  const promptSize = item && runsChars(item.prompt) > LONG_PROMPT ? 28 : 32;
  return (
    <div className="qd-page" data-page={page}>
      <p className="qd-line">
        {t('quizAggFocusOf', { k: page + 1, n })}
        {item ? <span className="qd-pill">{t(KIND_KEYS[item.kind])}</span> : null}
        {tight ? (
          <>
            {' · '}
            {stats}
            {verdictEl ? ' · ' : null}
            {verdictEl}
          </>
        ) : null}
      </p>
      <div className="qd-q">
        <div className="qd-q-main">
          {item ? (
            <h3 className="qd-heading" style={{ fontSize: promptSize }}>
              <RichRuns runs={item.prompt} size={promptSize} lines />
            </h3>
          ) : null}
          {options}
        </div>
        {tight ? null : (
          <aside className="qd-side">
            {stats}
            {verdictEl}
          </aside>
        )}
      </div>
    </div>
  );
}

export function QuizDeck({ run, items, host, mine, myCorrect, t }: QuizDeckProps) {
  const [body, setBody] = useState<HTMLDivElement | null>(null);
  const [content, setContent] = useState<HTMLDivElement | null>(null);
  const barRef = useRef<HTMLDivElement>(null);
  const bodySize = useSize(host ?? body);
  const contentSize = useSize(content);
  const fit: DeckFit = host ? boardFit(bodySize.w, contentSize.h) : overlayFit(bodySize.w || 1280, bodySize.h || 624, contentSize.h);
  const page = deckPage(run);
  const n = run.aggregatePct.length;

  // In the board: the ink shows over the deck, and the timer face docks on its bar.
  useEffect(() => {
    if (!host) return;
    const release = holdBoardUnderlay(host);
    setDeckBar(barRef.current);
    return () => {
      release();
      setDeckBar(null);
    };
  }, [host]);

  const deck = (
    <div className="qd-deck" data-in-board={host ? '' : undefined} data-tight={fit.tight ? '' : undefined} data-part="quiz-deck" ref={host ? undefined : setBody}>
      <div className="qd-frame" style={{ width: fit.w, height: fit.h, transform: `translate(${fit.left}px, ${fit.top}px) scale(${fit.scale})` }}>
        <div ref={barRef} className="qd-head" title={run.quizTitle} data-dock-at={host ? '' : undefined}>
          <span className="ph ph-exam" aria-hidden="true" />
          <span className="qd-title">{run.quizTitle}</span>
          <span className="qd-live">{t('qdHsLive')}</span>
        </div>
        <div className="qd-content" ref={setContent} style={fit.contentScale !== 1 ? { transform: `scale(${fit.contentScale})`, transformOrigin: 'top center' } : undefined}>
          {page === null ? <Overview run={run} items={items} mine={mine} myCorrect={myCorrect} t={t} /> : <QuestionPage run={run} items={items} mine={mine} page={page} tight={fit.tight} t={t} />}
        </div>
        <div className="qd-foot" aria-live="polite">
          {page === null ? t('quizAggOverview') : t('quizAggFocusOf', { k: page + 1, n })}
        </div>
      </div>
    </div>
  );
  return host ? createPortal(deck, host) : deck;
}
