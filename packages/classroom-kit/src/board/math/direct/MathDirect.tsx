// A formula edited where it stands on the board: its numbers and letters
// highlight under the pointer and open a small field in place; the bar
// underneath holds undo, redo, the source line, the box switch and Done.

import { useEffect, useMemo, useRef, useState, useSyncExternalStore, type FocusEvent, type KeyboardEvent, type PointerEvent } from 'react';
import { useRoomT } from '../../../i18n/language';
import type { EditOutput } from '../edit-record';
import type { MathEditState } from '../mathedit';
import { sourceCheck, sourceFromLatex, sourceToLatex } from '../source';
import { pressNow } from './opening-press';
import { DirectSession, LEAVE_NOWHERE_MS, PULSE_MS, type DirectEngine, type DirectSource } from './direct-session';
import { fieldWidth, tokenAt, tokenBoxes, type DirectGeo } from './tokens';
import { BAR_GAP, useDirectBarPlace } from './bar-place';
import './math-direct.css';

export const MODULE_SOURCE: DirectSource = { toLatex: sourceToLatex, fromLatex: sourceFromLatex, check: sourceCheck };

export interface DirectTimers {
  setTimeout(cb: () => void, ms: number): unknown;
  clearTimeout(id: unknown): void;
}

const WINDOW_TIMERS: DirectTimers = {
  setTimeout: (cb, ms) => globalThis.setTimeout(cb, ms),
  clearTimeout: (id) => globalThis.clearTimeout(id as ReturnType<typeof setTimeout>),
};

export interface MathDirectProps {
  engine: DirectEngine;
  edit: MathEditState;
  output: EditOutput;
  geo: DirectGeo;
  source?: DirectSource;
  timers?: DirectTimers;
  /** The board frame's size in px, which the bar stays inside. */
  frame?: { w: number; h: number };
}

const FIELD_H = 30;

export function MathDirect({ engine, edit, output, geo, source = MODULE_SOURCE, timers = WINDOW_TIMERS, frame }: MathDirectProps) {
  const t = useRoomT();
  const session = useMemo(
    () =>
      new DirectSession(
        engine,
        source,
        {
          issue: (i) => t(`mathBoxIssue_${i.code}`, { cmd: i.arg }),
          unreadable: t('mathDirectUnreadable'),
          refused: (err) => t('mathDirectRefused', { err }),
        },
        output.latex,
      ),
    // One editor per opened formula.
    [edit.id],
  );
  const view = useSyncExternalStore(session.subscribe, session.view);
  const [hover, setHover] = useState(-1);
  const [pulse, setPulse] = useState(true);
  const root = useRef<HTMLDivElement>(null);
  const line = useRef<HTMLInputElement>(null);
  const field = useRef<HTMLInputElement>(null);
  const barEl = useRef<HTMLDivElement>(null);
  const barAt = useDirectBarPlace(barEl, { x: geo.left, y: geo.top, w: geo.w, h: geo.h }, frame);
  const leaveTimer = useRef<unknown>(null);
  const openedIn = useRef(pressNow());

  useEffect(() => session.latexChanged(output.latex), [session, output.latex]);

  useEffect(() => {
    const id = timers.setTimeout(() => setPulse(false), PULSE_MS);
    line.current?.focus({ preventScroll: true });
    return () => timers.clearTimeout(id);
  }, [session, timers]);

  useEffect(() => () => void (leaveTimer.current !== null && timers.clearTimeout(leaveTimer.current)), [timers]);

  const openIndex = view.open?.index ?? -1;
  useEffect(() => {
    if (openIndex < 0) return;
    field.current?.focus({ preventScroll: true });
    field.current?.select();
  }, [openIndex]);

  const boxes = useMemo(() => tokenBoxes(output.layout, view.tokens, geo), [output.layout, view.tokens, geo]);

  const pointAt = (e: PointerEvent<HTMLDivElement>): number => {
    const r = e.currentTarget.getBoundingClientRect();
    return tokenAt(boxes, e.clientX - r.left + geo.left, e.clientY - r.top + geo.top);
  };

  const onMove = (e: PointerEvent<HTMLDivElement>) => {
    const i = pointAt(e);
    if (i !== hover) setHover(i);
  };

  const onPress = (e: PointerEvent<HTMLDivElement>) => {
    const i = pointAt(e);
    if (i < 0) return;
    e.preventDefault();
    session.openToken(i);
  };

  const toLine = () => line.current?.focus({ preventScroll: true });

  const onFieldKey = (e: KeyboardEvent<HTMLInputElement>) => {
    const mod = e.ctrlKey || e.metaKey;
    if (e.key === 'Enter') {
      e.preventDefault();
      if (mod) session.finish();
      else {
        session.applyOpen();
        toLine();
      }
    } else if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      session.closeToken();
      toLine();
    } else if (e.key === 'Tab') {
      e.preventDefault();
      session.stepToken(e.shiftKey ? -1 : 1);
    }
  };

  const onLineKey = (e: KeyboardEvent<HTMLInputElement>) => {
    const mod = e.ctrlKey || e.metaKey;
    const k = e.key.toLowerCase();
    if (mod && e.key === 'Enter') {
      e.preventDefault();
      session.finish();
    } else if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      session.cancel();
    } else if (mod && k === 'z') {
      e.preventDefault();
      session.undoStep(e.shiftKey ? 'redo' : 'undo');
    } else if (mod && k === 'y') {
      e.preventDefault();
      session.undoStep('redo');
    }
  };

  // Focus leaving formula, bar and field together: finish once it has
  // settled outside (at once when it went to another element).
  const onBlur = (e: FocusEvent<HTMLDivElement>) => {
    if (typeof document !== 'undefined' && !document.hasFocus()) return;
    const to = e.relatedTarget as Node | null;
    if (to && root.current?.contains(to)) return;
    if (openedIn.current >= 0 && pressNow() === openedIn.current) {
      // Still the press that opened it: keep the focus here.
      e.target.focus({ preventScroll: true });
      return;
    }
    if (leaveTimer.current !== null) timers.clearTimeout(leaveTimer.current);
    leaveTimer.current = timers.setTimeout(
      () => {
        leaveTimer.current = null;
        if (!root.current?.contains(document.activeElement)) session.leave();
      },
      to ? 0 : LEAVE_NOWHERE_MS,
    );
  };

  const open = view.open;
  const openTok = open ? view.tokens[open.index] : undefined;
  const openBox = open ? boxes[open.index] : null;
  const fieldW = open ? fieldWidth(Math.max(open.value.length, openTok?.text.length ?? 0)) : 0;
  const lit = boxes.map((b, i) => (b && (pulse || i === hover || i === openIndex) ? i : -1)).filter((i) => i >= 0);
  const message = view.error ?? (openTok ? t('mathDirectTokenHint', { tok: openTok.text }) : t('mathDirectHint'));

  return (
    <div className="mdirect" ref={root} onBlur={onBlur} data-edit={edit.id}>
      <div
        className="mdirect__formula"
        tabIndex={-1}
        style={{ left: geo.left, top: geo.top, width: geo.w, height: geo.h }}
        onPointerMove={onMove}
        onPointerLeave={() => setHover(-1)}
        onPointerDown={onPress}
      >
        {lit.map((i) => {
          const b = boxes[i]!;
          return (
            <span
              key={i}
              className={`mdirect__tok${pulse ? ' mdirect__tok--pulse' : ''}`}
              data-token={view.tokens[i]!.text}
              style={{ left: b.x - geo.left, top: b.y - geo.top, width: b.w, height: b.h }}
            />
          );
        })}
      </div>
      {open && openTok ? (
        <input
          ref={field}
          className="mdirect__field"
          aria-label={t('mathDirectToken', { tok: openTok.text })}
          inputMode={/^\d/.test(openTok.text) ? 'decimal' : 'text'}
          spellCheck={false}
          autoComplete="off"
          value={open.value}
          onChange={(e) => session.typeToken(e.target.value)}
          onKeyDown={onFieldKey}
          style={{
            width: fieldW,
            height: FIELD_H,
            left: openBox ? openBox.x + openBox.w / 2 - fieldW / 2 : geo.left,
            top: openBox ? openBox.y + openBox.h / 2 - FIELD_H / 2 : geo.top,
          }}
        />
      ) : null}
      <div
        className={`mdirect__bar${view.shake > 0 ? ` mdirect__bar--shake${view.shake % 2}` : ''}`}
        role="toolbar"
        aria-label={t('mathDirectBar')}
        ref={barEl}
        style={barAt ? ({ left: barAt.left, top: barAt.top, '--mdirect-room': `${barAt.room}px` } as React.CSSProperties) : { left: geo.left, top: geo.top + geo.h + BAR_GAP }}
      >
        <div className="mdirect__row">
          <button type="button" className="mdirect__btn" aria-label={t('mathDirectUndo')} onClick={() => session.undoStep('undo')}>
            ↶
          </button>
          <button type="button" className="mdirect__btn" aria-label={t('mathDirectRedo')} onClick={() => session.undoStep('redo')}>
            ↷
          </button>
          <input
            ref={line}
            className="mdirect__line"
            aria-label={t('mathDirectSource')}
            spellCheck={false}
            autoComplete="off"
            autoCapitalize="off"
            value={view.source}
            onChange={(e) => session.setSource(e.target.value)}
            onKeyDown={onLineKey}
          />
          <button type="button" className="mdirect__btn" title={t('mathDirectOpenBoxTitle')} onClick={() => session.openBox()}>
            {t('mathDirectOpenBox')}
          </button>
          <button type="button" className="mdirect__btn mdirect__btn--done" onClick={() => session.finish()}>
            {t('mathDirectDone')}
          </button>
        </div>
        <div className={`mdirect__msg${view.error ? ' mdirect__msg--err' : ''}`} role="status">
          {message}
        </div>
      </div>
    </div>
  );
}
