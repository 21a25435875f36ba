// A class board reviewed after class: closed, its own top bar with the
// subject, class, day and teacher, the status chip with the export, and
// the page strip. Toasts last 4 s.

import { useEffect, useRef, useState, type ReactNode } from 'react';
import { viWeekday, SCHOOL_TZ } from '../../logic/time';
import type { BoardEngine } from '../engine/engine';
import type { BoardInit } from '../engine/init';
import type { BoardSync } from '../sync/board-sync';
import { BoardStudent } from './BoardStudent';
import type { BoardSource } from './board-props';
import type { UiLevel } from './levels';
import { boardT } from './texts';
import type { BoardToast } from './toast-of';
import { clipPerson, clipTitle } from '../../logic/clip-text';

export const REVIEW_TOAST_MS = 4000;

export interface BoardReviewHeader {
  subjectName?: string | null;
  className?: string | null;
  /** Start of the lesson (ms). */
  startsAt?: number | null;
  teacherName?: string | null;
}

export interface BoardReviewProps {
  sync: BoardSync;
  initial: BoardInit;
  viewer: { id: string; name: string };
  isTeacher?: false;
  header: BoardReviewHeader;
  language?: 'VI' | 'EN';
  level?: UiLevel;
  onBack: () => void;
  head?: ReactNode;
  overlay?: ReactNode;
  noExport?: boolean;
  source?: BoardSource | null;
  /** A slide link card over a solution page. */
  slideLink?: ReactNode;
  startPageId?: string | null;
  assetUrl?: (assetId: string) => string;
  onToast?: (t: BoardToast) => void;
  /** The engine once it exists (a pager over the board reads it). */
  onEngine?: (engine: BoardEngine | null) => void;
}

/** "Thứ Hai 3/11": the weekday and day/month without leading zeros, in the school's zone. */
export function reviewDay(ms: number, language: 'VI' | 'EN' = 'VI'): string {
  const d = new Date(ms);
  const parts = new Intl.DateTimeFormat('en-GB', { timeZone: SCHOOL_TZ, day: 'numeric', month: 'numeric' }).formatToParts(d);
  const day = parts.find((p) => p.type === 'day')?.value ?? '';
  const month = parts.find((p) => p.type === 'month')?.value ?? '';
  const weekday = language === 'EN' ? new Intl.DateTimeFormat('en-GB', { timeZone: SCHOOL_TZ, weekday: 'long' }).format(d) : viWeekday(d);
  // Some ICU versions pad "numeric" parts; the day reads without zeros.
  return `${weekday} ${Number(day)}/${Number(month)}`;
}

export function BoardReview(p: BoardReviewProps) {
  const language = p.language ?? 'VI';
  const t = boardT(language);
  const [bar, setBar] = useState<HTMLDivElement | null>(null);
  const [engine, setEngine] = useState<BoardEngine | null>(null);
  const opened = useRef(false);
  const { onEngine } = p;
  useEffect(() => onEngine?.(engine), [engine, onEngine]);
  // The start page opens once the engine exists.
  useEffect(() => {
    if (!engine || opened.current || !p.startPageId) return;
    opened.current = true;
    engine.goPage(p.startPageId);
  }, [engine, p.startPageId]);
  const h = p.header;
  const sub = [clipTitle(h.className), h.startsAt != null ? reviewDay(h.startsAt, language) : null].filter(Boolean).join(' · ');
  const subject = clipTitle(h.subjectName);
  const teacher = clipPerson(h.teacherName);
  return (
    <div className="bst-review">
      <header className="bst-review-bar">
        <div className="bst-review-title">
          <h1>{subject || t('reviewTitle')}</h1>
          {sub && <p>{sub}</p>}
          {teacher && <p>{teacher}</p>}
        </div>
        <div ref={setBar} className="bst-review-chip" />
        <button type="button" className="bst-export" onClick={p.onBack}>
          {t('backToClasses')}
        </button>
      </header>
      <BoardStudent
        sync={p.sync}
        initial={p.initial}
        viewer={p.viewer}
        language={language}
        level={p.level}
        head={p.head}
        overlay={
          <>
            {p.overlay}
            {p.slideLink}
          </>
        }
        noExport={p.noExport}
        exportLabel={t('reviewExport')}
        source={p.source}
        assetUrl={p.assetUrl}
        forceClosed
        chipSlot={bar}
        onEngine={setEngine}
        onToast={p.onToast && ((x) => p.onToast!({ ...x, ms: REVIEW_TOAST_MS }))}
      />
    </div>
  );
}
