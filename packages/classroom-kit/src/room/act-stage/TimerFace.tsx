// The shared countdown as an hourglass floating over the visible board,
// view-only for students.

import { useLayoutEffect, useRef, useState } from 'react';
import { sandOf } from '../activities/timer';
import { mss } from '../activities/clock';
import { centreOn, deckBarRect, facePlace, keepClearRects, visibleBoardRect } from './placement';

export interface TimerFaceProps {
  remaining: number;
  totalS: number;
  /** "Time's up" text instead of the time. */
  upText: string | null;
  /** The time as the little ones read it ("Còn 3 phút"), instead of "m:ss". */
  leftText?: string | null;
  warn: boolean;
  /** `actTimer` plus the label. */
  name: string;
  label: string;
  pos: { x: number; y: number } | null;
  reducedMotion: boolean;
}

export function TimerFace(p: TimerFaceProps) {
  const face = useRef<HTMLDivElement>(null);
  const [at, setAt] = useState<{ left: number; top: number } | null>(null);
  const pos = p.pos ? `${p.pos.x},${p.pos.y}` : '';

  useLayoutEffect(() => {
    const el = face.current;
    if (!el) return;
    let board: Element | null = null;
    const place = () => {
      const size = { width: el.offsetWidth, height: el.offsetHeight };
      const bar = deckBarRect();
      setAt(bar ? centreOn(bar, size) : facePlace(visibleBoardRect(), size, p.pos, keepClearRects()));
    };
    const ro = typeof ResizeObserver === 'function' ? new ResizeObserver(place) : null;
    const watchBoard = () => {
      const next = [...document.querySelectorAll('.board')].find((b) => b.getBoundingClientRect().width > 0) ?? null;
      if (next !== board) {
        if (board) ro?.unobserve(board);
        board = next;
        if (board) ro?.observe(board);
      }
      place();
    };
    ro?.observe(el);
    watchBoard();
    // The board comes and goes with the tabs: looked up again every second.
    const id = setInterval(watchBoard, 1_000);
    window.addEventListener('resize', place);
    return () => {
      clearInterval(id);
      ro?.disconnect();
      window.removeEventListener('resize', place);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [pos]);

  const done = p.upText !== null;
  const sand = sandOf(p.remaining, p.totalS, done);
  return (
    <div
      ref={face}
      className="act-timer-face"
      data-part="timer-face"
      data-warn={p.warn ? '' : undefined}
      data-up={done ? '' : undefined}
      data-still={p.reducedMotion ? '' : undefined}
      role="timer"
      aria-label={p.name}
      title={p.label || undefined}
      style={{ position: 'fixed', left: at?.left ?? 0, top: at?.top ?? 0, visibility: at ? 'visible' : 'hidden' }}
    >
      <svg viewBox="0 0 40 56" width="30" height="42" aria-hidden="true" className="act-hourglass">
        <path d="M4 2h32M4 54h32M8 2c0 14 12 18 12 26S8 40 8 54M32 2c0 14-12 18-12 26s12 12 12 26" fill="none" stroke="currentColor" strokeWidth="2" />
        <rect x="10" y={26 - sand.upper} width="20" height={sand.upper} className="act-sand" />
        <rect x="10" y={52 - sand.lower} width="20" height={sand.lower} className="act-sand" />
      </svg>
      <span className="act-timer-text" data-part="timer-text">
        {done ? p.upText : (p.leftText ?? mss(p.remaining))}
      </span>
    </div>
  );
}
