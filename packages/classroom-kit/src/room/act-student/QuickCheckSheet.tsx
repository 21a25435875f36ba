// The quick check card: choose with a press or keys 1…N, optimistic with a
// revert on failure, collapsed to a chip or the live class chart once
// sent, and a thank-you card when the check ends.

import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import type { Lookup } from '../../i18n/language';
import type { AgeBand } from '../props';
import { qcEndCard, qcKeyValue, qcOptions, qcTop, type QcEnd, type QcOption } from '../activities/qc';
import { QC_LATE_ENDED_MS } from '../activities/constants';
import { useRenderAfter } from '../activities/hooks';
import type { ActQuickCheckView, SessionActivitiesView } from '../activities/types';
import { QcChart, qcLabel } from '../qc-chart/QcChart';
import { visibleBoardRect } from '../act-stage/placement';

const PICTURE: Record<string, string> = {
  'smiling-face-with-smiling-eyes': '😊',
  'neutral-face': '😐',
  'confused-face': '😕',
};

export interface QuickCheckSheetProps {
  data: SessionActivitiesView | undefined;
  answer(quickCheckId: string, value: number): Promise<unknown>;
  band?: AgeBand;
  t: Lookup;
  flaky?: boolean;
  quizUp?: boolean;
  now?: () => number;
}

const typingIn = (el: EventTarget | null) => {
  const e = el as HTMLElement | null;
  return !!e && (e.tagName === 'INPUT' || e.tagName === 'TEXTAREA' || e.tagName === 'SELECT' || e.isContentEditable);
};

const finePointer = () => typeof matchMedia === 'function' && matchMedia('(pointer: fine)').matches;

function OptionFace({ o }: { o: QcOption }) {
  if (o.picture) return <span className="act-qc-emoji" data-picture={o.picture} aria-hidden="true">{PICTURE[o.picture]}</span>;
  if (o.ring) return <span className="act-qc-ring" data-ring={o.ring} aria-hidden="true" style={{ width: 12 + o.ring * 6, height: 12 + o.ring * 6, opacity: 0.3 + o.ring * 0.14 }} />;
  return <span className="act-qc-mark-big" aria-hidden="true">{o.mark}</span>;
}

interface Ended {
  id: string;
  card: NonNullable<QcEnd>;
  until: number;
  qc: ActQuickCheckView;
  value: number;
}

export function QuickCheckSheet({ data, answer, band, t, flaky, quizUp, now = () => performance.now() }: QuickCheckSheetProps) {
  const qc = data?.quickCheck ?? null;
  const little = band === 'LITTLE';
  const options = qc ? qcOptions(qc.kind, qc.optionCount, band) : null;
  const [opt, setOpt] = useState<{ id: string; value: number } | null>(null);
  const [sending, setSending] = useState(0);
  const [err, setErr] = useState<string | null>(null);
  const [reopened, setReopened] = useState<string | null>(null);
  const [ended, setEnded] = useState<Ended | null>(null);
  const [ann, setAnn] = useState<{ text: string; until: number | null } | null>(null);
  const sawOpen = useRef(new Set<string>());
  const failed = useRef(new Set<string>());
  const prev = useRef<ActQuickCheckView | null>(null);

  const value = qc && opt?.id === qc.id ? opt.value : (qc?.myValue ?? 0);
  const title = qc ? qc.question || t(little ? 'actKidQcTitleLittle' : 'actQc') : '';

  // Open, end, and sharing turned on after the end.
  useEffect(() => {
    const was = prev.current;
    prev.current = qc;
    if (!qc || !options) return;
    if (!qc.ended) {
      if (!sawOpen.current.has(qc.id)) {
        sawOpen.current.add(qc.id);
        setAnn({ text: qc.question ? `${t(little ? 'actKidQcTitleLittle' : 'actQc')}. ${qc.question}` : title, until: null });
      }
      return;
    }
    const justEnded = was?.id === qc.id && !was.ended;
    const sharedLater = was?.id === qc.id && was.ended && !was.shared && qc.shared;
    if (!justEnded && !sharedLater) return;
    const mine = opt?.id === qc.id ? opt.value : qc.myValue;
    const card = qcEndCard({ sawOpen: sawOpen.current.has(qc.id), chosen: mine > 0, failed: failed.current.has(qc.id), shared: qc.shared, hasCounts: qc.counts.length > 0 });
    if (card) setEnded({ id: qc.id, card, until: now() + card.ms, qc, value: mine });
    if (justEnded && sawOpen.current.has(qc.id)) setAnn({ text: t('actQcEnded'), until: now() + QC_LATE_ENDED_MS });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [qc?.id, qc?.ended, qc?.shared, !!options]);

  const choose = (v: number) => {
    if (!qc || qc.ended) return;
    const id = qc.id;
    const before = value;
    setOpt({ id, value: v });
    setErr(null);
    setSending((n) => n + 1);
    void Promise.resolve()
      .then(() => answer(id, v))
      .then(
        () => {
          failed.current.delete(id);
          setReopened(null);
        },
        () => {
          failed.current.add(id);
          setOpt({ id, value: before });
          setErr(id);
        },
      )
      .finally(() => setSending((n) => n - 1));
  };

  const open = !!qc && !qc.ended && !!options && !quizUp;
  const collapsed = open && value > 0 && sending === 0 && err !== qc!.id && reopened !== qc!.id;
  const full = open && !collapsed;

  useEffect(() => {
    if (!full || !options || flaky) return;
    const onKey = (e: KeyboardEvent) => {
      const v = qcKeyValue(e, options.length, typingIn(e.target));
      if (v === null) return;
      e.preventDefault();
      choose(v);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  });

  const endLeft = ended ? ended.until - now() : null;
  useRenderAfter(endLeft !== null && endLeft > 0 ? endLeft : null);
  const annLeft = ann?.until != null ? ann.until - now() : null;
  useRenderAfter(annLeft !== null && annLeft > 0 ? annLeft : null);
  const showEnd = ended && endLeft !== null && endLeft > 0 && !open && !quizUp ? ended : null;

  let card: ReactNode = null;
  let kind = '';
  if (full && qc && options) {
    kind = 'choose';
    const fine = finePointer();
    card = (
      <>
        <h2 className="act-qc-title">{title}</h2>
        <div className="act-qc-options" data-rows={options.length > 4 && !options[0]?.textKey ? '2' : '1'} role="group" aria-label={title}>
          {options.map((o) => (
            <button
              key={o.value}
              type="button"
              className="act-qc-option"
              data-part="qc-option"
              data-value={o.value}
              aria-label={qcLabel(o, t)}
              aria-pressed={value === o.value}
              title={fine ? `${qcLabel(o, t)} (${o.value})` : undefined}
              onClick={() => choose(o.value)}
            >
              <OptionFace o={o} />
              {o.textKey ? <span className="act-qc-label">{t(o.textKey)}</span> : null}
            </button>
          ))}
        </div>
        <p className="act-qc-line" data-part="qc-line" role="status">
          {sending > 0
            ? t('actQcSending')
            : err === qc.id
              ? t('actQcSendErr')
              : value > 0
                ? t(little ? 'actKidQcChosenLittle' : 'actKidQcChosen', { x: options[value - 1] ? qcLabel(options[value - 1]!, t) : String(value) })
                : ''}
        </p>
      </>
    );
  } else if (collapsed && qc && options) {
    const change = (
      <button type="button" className="act-qc-change" data-part="qc-change" onClick={() => setReopened(qc.id)}>
        {t('actKidQcChange')}
      </button>
    );
    if (qc.shared) {
      kind = 'live';
      card = (
        <>
          <h2 className="act-qc-title">{t('actKidQcLiveOver')}</h2>
          <p className="act-qc-q">{qc.question}</p>
          <QcChart options={options} counts={qc.counts} mine={value} t={t} />
          <p className="act-qc-foot">{t('actKidQcLive')}</p>
          {change}
        </>
      );
    } else {
      kind = 'chip';
      card = (
        <>
          <span className="act-qc-sent">{t('actKidQcSent')}</span>
          <span className="act-qc-chip-mark">{options[value - 1]?.picture ? PICTURE[options[value - 1]!.picture!] : options[value - 1]?.mark}</span>
          {change}
        </>
      );
    }
  } else if (showEnd) {
    const o = qcOptions(showEnd.qc.kind, showEnd.qc.optionCount, band) ?? [];
    const c = showEnd.card;
    if (c.kind === 'late') {
      kind = 'ended';
      card = <p className="act-qc-title">{t('actQcEnded')}</p>;
    } else {
      const chart = c.kind === 'shared' || c.chart;
      kind = chart ? 'shared' : 'thanks';
      const top = qcTop(showEnd.qc.counts);
      card = (
        <>
          <h2 className="act-qc-title">{c.kind === 'shared' ? t('actKidQcLiveOver') : t(little ? 'actQcThanksLittle' : 'actQcThanks')}</h2>
          {chart ? (
            <>
              <p className="act-qc-q">{showEnd.qc.question}</p>
              <QcChart options={o} counts={showEnd.qc.counts} mine={showEnd.value} t={t} />
              <p className="act-qc-foot" data-part="qc-foot">
                {top !== null && o[top - 1] ? `${t('actQcSharedTop', { top: qcLabel(o[top - 1]!, t) })} · ${t('actQcSharedNoNames')}` : t('actQcSharedNoNamesAlone')}
              </p>
            </>
          ) : null}
        </>
      );
    }
  }

  return (
    <>
      {card ? <QcFrame kind={kind}>{card}</QcFrame> : null}
      <div className="sr-only" role="status" aria-live="polite" data-part="qc-ann">
        {ann && (ann.until === null || ann.until > now()) ? ann.text : ''}
      </div>
    </>
  );
}

const WIDTH: Record<string, number> = { choose: 880, live: 560, shared: 560, thanks: 560, ended: 560 };

/** Centred on the visible board. */
function QcFrame({ kind, children }: { kind: string; children: ReactNode }) {
  const el = useRef<HTMLElement>(null);
  const [at, setAt] = useState<{ left: number; top: number; width?: number } | null>(null);
  useLayoutEffect(() => {
    const place = () => {
      const b = visibleBoardRect();
      const want = WIDTH[kind];
      const width = want ? Math.min(want, Math.max(0, b.width - 16)) : undefined;
      const box = el.current;
      const w = width ?? box?.offsetWidth ?? 0;
      const h = box?.offsetHeight ?? 0;
      setAt({ left: b.left + (b.width - w) / 2, top: b.top + Math.max(8, (b.height - h) / 2), width });
    };
    place();
    window.addEventListener('resize', place);
    return () => window.removeEventListener('resize', place);
  }, [kind]);
  return (
    <section
      ref={el}
      className="act-qc-card"
      data-part="qc-card"
      data-kind={kind}
      style={{ position: 'fixed', left: at?.left ?? 0, top: at?.top ?? 0, width: at?.width, maxWidth: kind === 'chip' ? 480 : undefined, visibility: at ? 'visible' : 'hidden' }}
    >
      {children}
    </section>
  );
}
