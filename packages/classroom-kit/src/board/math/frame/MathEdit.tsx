// The formula editor frame at the formula's place: its own canvas painted
// from the latest editor output, and the way the student edits it — the
// formula box, direct editing on the board, or the in-place key field with
// the column bar and the chips (a calculation block, or a dead session).

import './mathedit.css';
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import type { BoardEngine } from '../../engine/engine';
import type { EngineState } from '../../engine/types';
import { isMacAgent } from '../../input/math-key';
import { isChalk } from '../../model/background';
import { BOARD_H, BOARD_W } from '../../model/units';
import { inkCss } from '../../components/ink-pop';
import { writeMathClip } from '../clip';
import { boxApiOf, pressHole } from '../box/board-holes';
import type { EditCommand, EditOutput } from '../edit-record';
import { isKidGrade, type MathUiLevel } from '../mathedit';
import { speechOf } from '../packs';
import { CalcBar } from './CalcBar';
import { ChipRow } from './ChipRow';
import { geometry, lineAround, mathTooWide, toLayout } from './geometry';
import { LOST_KEYS, mathKeyAct, rootEdge } from './keys';
import { MathFloat } from './MathFloat';
import { readFrameColors, type FrameColors, type PaintMode } from './paint-frame';
import { placeEdit } from './place-edit';
import { useFrameText } from './texts';
import { useFrameCanvas } from './use-frame-canvas';

/** Spoken name after the LaTeX settles. */
export const SPEAK_MS = 120;
/** Focus fell to nothing: looked at again after this. */
export const BLUR_RECHECK_MS = 80;

export type FrameMode = 'box' | 'direct' | 'inplace';

/** Box mode: an output without a calculation block, while the session lives. */
export function frameMode(out: EditOutput | null, lost: boolean, direct: boolean, inline: boolean): FrameMode {
  if (!out || out.calc || lost) return 'inplace';
  return direct && !inline ? 'direct' : 'box';
}

export interface MathEditSlots {
  /** The formula box, given the band, the sheet choice and the side it docks on. */
  box?: (o: { band: MathUiLevel; sheet: boolean; dock: 'left' | 'right' }) => ReactNode;
  /** Direct editing on the board. */
  direct?: () => ReactNode;
}

export interface MathEditProps extends MathEditSlots {
  engine: BoardEngine;
  state: EngineState;
  /** Screen px per board unit at the current zoom. */
  scale: number;
  student: boolean;
  /** The anchor in board coordinates of the view. */
  at: { x: number; y: number };
  level: MathUiLevel;
  /** The board frame in px, for placing the bar and the floating copy. */
  frame: { w: number; h: number };
  touch?: boolean;
}

let colorsRead: FrameColors | null = null;
const frameColors = (): FrameColors =>
  (colorsRead ??= readFrameColors((n) => (typeof document === 'undefined' ? '' : getComputedStyle(document.documentElement).getPropertyValue(n))));

export function MathEdit(p: MathEditProps) {
  const { engine, state, scale, student, at, level, frame } = p;
  const t = useFrameText();
  const edit = state.mathEdit!;
  const out = useMemo(() => engine.mathOutput(), [engine, edit.rev]); // eslint-disable-line react-hooks/exhaustive-deps
  const host = engine.inlineHost();
  const inline = !!host;
  const kid = isKidGrade(engine.mathGrade()) || level === 'G1_2';
  const mode = frameMode(out, edit.lost, !!edit.direct, inline);
  const bg = state.pages.find((pg) => pg.id === state.viewPageId)?.background;
  const chalk = !!bg && isChalk(bg) && !inline;
  const ink = inkCss(engine, edit.color, chalk);
  const g = useMemo(() => (out ? geometry(out, edit, scale) : null), [out, edit, scale]);
  const paintMode: PaintMode = mode === 'inplace' ? 'inplace' : engine.mathQuiet() ? (edit.fresh ? 'ghostly' : 'hidden') : 'plain';
  const canvas = useRef<HTMLCanvasElement>(null);
  const field = useRef<HTMLTextAreaElement>(null);
  const root = useRef<HTMLDivElement>(null);
  const bar = useRef<HTMLDivElement>(null);
  const chips = useRef<HTMLDivElement>(null);
  const dpr = typeof window === 'undefined' ? 1 : window.devicePixelRatio || 1;
  const colors = frameColors();
  useFrameCanvas(canvas, out, g, { mode: paintMode, ink, bold: edit.bold, fontPx: edit.fontSize * scale, dpr, colors });

  // Keep the formula in the page as it grows.
  const wBoard = out ? out.layout.w / 1000 : 0;
  const hBoard = g ? g.baseline / scale + (out?.layout.descent ?? 0) / 1000 : 0;
  useEffect(() => {
    if (!edit.lost && wBoard > 0) engine.keepMathInPage(wBoard, hBoard);
  }, [engine, wBoard, hBoard, edit.lost]);

  // The spoken name follows the LaTeX once it settles.
  const [spoken, setSpoken] = useState('');
  const latex = out?.latex ?? '';
  const lang = engine.typingNow().language === 'en' ? 'en' : 'vi';
  useEffect(() => {
    const h = setTimeout(() => {
      const r = latex.trim() ? speechOf(latex, lang) : null;
      setSpoken(r?.ok ? r.value : '');
    }, SPEAK_MS);
    return () => clearTimeout(h);
  }, [latex, lang]);
  const fieldName = spoken ? t(kid ? 'fieldNameKid' : 'fieldName', { spoken }) : t(kid ? 'fieldNameKidBare' : 'fieldNameBare');

  // Leaving box mode (a calculation was just inserted): into the key field.
  const wasBox = useRef(mode !== 'inplace');
  useEffect(() => {
    const active = document.activeElement;
    if (mode === 'inplace' && (wasBox.current || !active || active === document.body || !active.isConnected)) field.current?.focus();
    wasBox.current = mode !== 'inplace';
  }, [mode]);

  const send = (cmd: EditCommand, refocus = true) => {
    const next = engine.mathExec(cmd);
    if (refocus) field.current?.focus();
    return next;
  };
  const shell = (kind: 'undo' | 'redo') => {
    engine.mathUndoStep(kind);
    field.current?.focus();
  };
  const controls = (el: HTMLElement | null) => (el ? [...el.querySelectorAll<HTMLElement>('button:not([disabled]),input:not([disabled])')] : []);

  const onKey = (e: React.KeyboardEvent<HTMLTextAreaElement>) => {
    const ne = e.nativeEvent;
    if (edit.lost) {
      if (LOST_KEYS.has(e.key)) {
        e.preventDefault();
        engine.finishMath(edit.id);
      }
      return;
    }
    const act = mathKeyAct({ key: e.key, code: e.code, shiftKey: e.shiftKey, ctrlKey: e.ctrlKey, metaKey: e.metaKey, altKey: e.altKey, isComposing: ne.isComposing, keyCode: ne.keyCode });
    if (!act) return;
    e.preventDefault();
    if ('shell' in act) {
      if (act.shell === 'chips') controls(chips.current)[0]?.focus();
      else shell(act.shell);
      return;
    }
    if (out && inline && act.cmd.cmd === 'key' && (act.cmd.text === 'ArrowRight' || act.cmd.text === 'ArrowLeft')) {
      const edge = rootEdge(out);
      if (act.cmd.text === 'ArrowRight' ? edge.end : edge.start) return engine.leaveInlineMath(act.cmd.text === 'ArrowRight' ? 'after' : 'before');
    }
    const next = send(act.cmd, false);
    if (next?.tab === 1) controls(bar.current)[0]?.focus();
    else if (next?.tab === 2) controls(bar.current).at(-1)?.focus();
  };

  // Focus cycles field → bar → chips → field; Escape from the bar or chips goes back.
  const onFrameKey = (e: React.KeyboardEvent<HTMLDivElement>) => {
    if (e.target === field.current) return;
    if (e.key === 'Escape') {
      e.preventDefault();
      field.current?.focus();
      return;
    }
    if (e.key !== 'Tab') return;
    const ring = [field.current!, ...controls(bar.current), ...controls(chips.current)];
    const i = ring.indexOf(e.target as HTMLElement);
    if (i < 0) return;
    e.preventDefault();
    ring[(i + (e.shiftKey ? -1 : 1) + ring.length) % ring.length]?.focus();
  };

  const onBlur = (e: React.FocusEvent) => {
    const to = e.relatedTarget as Node | null;
    if (to && root.current?.contains(to)) return;
    if (typeof document !== 'undefined' && !document.hasFocus()) return;
    const id = edit.id;
    if (to) return engine.finishMath(id);
    setTimeout(() => {
      const a = document.activeElement;
      if (document.hasFocus() && (!a || a === document.body || !root.current?.contains(a))) engine.finishMath(id);
    }, BLUR_RECHECK_MS);
  };

  const onPointer = (e: React.PointerEvent<HTMLCanvasElement>) => {
    if (!out || !g) return;
    const r = e.currentTarget.getBoundingClientRect();
    const pt = toLayout(e.clientX - r.left, e.clientY - r.top, g, out.layout);
    if (e.type === 'pointerdown') {
      // In the box, a press on an empty hole of the drawn formula selects it in the source field.
      if (mode === 'box' && pressHole(boxApiOf(engine), out.layout, pt.x, pt.y)) e.preventDefault();
      if (mode !== 'inplace') return;
      e.preventDefault();
      send({ cmd: 'hitTest', x: pt.x, y: pt.y, extend: e.shiftKey });
    } else if (mode === 'inplace' && e.pointerType === 'mouse') engine.mathExec({ cmd: 'hover', x: pt.x, y: pt.y });
  };

  const onClip = (e: React.ClipboardEvent<HTMLTextAreaElement>) => {
    if (edit.lost || !out) return;
    e.preventDefault();
    if (e.type === 'paste') return void engine.pasteIntoMath(e.clipboardData.getData('text/plain'), e.clipboardData.getData('text/html'));
    if (!out.latex.trim()) return;
    writeMathClip(e.clipboardData, out.latex, out.text);
    if (e.type === 'cut') {
      engine.mathExec({ cmd: 'selectAll' });
      engine.mathExec({ cmd: 'backspace' });
    }
  };

  // The frame's pixel geometry in the board frame.
  const ax = (at.x / BOARD_W) * frame.w;
  const ay = (at.y / BOARD_H) * frame.h;
  const canvasRect = g ? { x: ax + g.left, y: ay + g.top, w: g.canvasW, h: g.canvasH } : null;
  const wide = !!out && mode !== 'inplace' && mathTooWide(out.layout, edit.x, inline);
  const place =
    canvasRect && g
      ? placeEdit({
          canvas: canvasRect,
          top: canvasRect.y + 8,
          ...(host ? { hostBottom: ay + ((edit.below ?? edit.y) - edit.y) * scale } : {}),
          chipX: ax + (out?.chips[0]?.x ?? 0) * g.u,
          frame,
          taken: (r) => engine.mathAreaTaken({ x: edit.x + (r.x - ax) / scale, y: edit.y + (r.y - ay) / scale, w: r.w / scale, h: r.h / scale }),
        })
      : null;
  const outside = !!canvasRect && (canvasRect.x < 0 || canvasRect.y < 0 || canvasRect.x + canvasRect.w > frame.w || canvasRect.y + canvasRect.h > frame.h);
  const around = host ? lineAround(host.runs.map((r) => r.text).join('').slice(0, host.at), host.runs.map((r) => r.text).join('').slice(host.at)) : null;

  useLayoutEffect(() => () => restoreFocus(root, engine, state, edit.id), []); // eslint-disable-line react-hooks/exhaustive-deps

  return (
    <div ref={root} className="mathedit" data-mode={mode} data-error={wide || edit.lost || undefined} onKeyDown={onFrameKey} onBlur={onBlur}>
      <div className="mathedit__anchor" style={{ left: `${(at.x / BOARD_W) * 100}%`, top: `${(at.y / BOARD_H) * 100}%` }}>
        {g && (
          <canvas
            ref={canvas}
            className="mathedit__canvas"
            data-paint={paintMode}
            style={{ left: g.left, top: g.top, width: g.canvasW, height: g.canvasH }}
            onPointerDown={onPointer}
            onPointerMove={onPointer}
          />
        )}
        {mode === 'direct' && p.direct?.()}
        {mode === 'box' && wide && g && (
          <p className="mathedit__wide" role="alert" style={{ left: g.left, top: g.top + g.canvasH + 4 }}>
            {t(kid ? 'tooWide_kid' : 'tooWide')}
          </p>
        )}
        {mode === 'inplace' && g && (
          <textarea
            ref={field}
            className="mathedit__field"
            aria-label={fieldName}
            rows={1}
            spellCheck={false}
            autoCorrect="off"
            autoCapitalize="off"
            autoComplete="off"
            style={{ left: (out?.caret?.x ?? 0) * g.u, top: g.baseline + (out?.caret?.top ?? -(out?.layout.ascent ?? 0)) * g.u }}
            onKeyDown={onKey}
            onInput={(e) => (e.currentTarget.value = '')}
            onCompositionEnd={(e) => (e.currentTarget.value = '')}
            onPaste={onClip}
            onCopy={onClip}
            onCut={onClip}
          />
        )}
      </div>
      {mode === 'box' && p.box?.({ band: level, sheet: !!p.touch, dock: at.x > BOARD_W / 2 ? 'left' : 'right' })}
      {mode === 'inplace' && out && place && (
        <>
          <div ref={bar} className="mathedit__place" style={{ left: place.bar.x, top: place.bar.y, minWidth: place.bar.w }}>
            <CalcBar out={out} kid={kid} t={t} mac={isMacAgent(navigator.userAgent)} lost={edit.lost} send={(c) => void send(c)} shell={shell} done={() => engine.finishMath(edit.id)} />
          </div>
          {!edit.lost && <ChipRow ref={chips} chips={out.chips} t={t} send={(c) => void send(c)} back={() => field.current?.focus()} style={{ left: place.chips.x, top: place.chips.y }} />}
          {!edit.lost && outside && (
            <MathFloat
              out={out}
              css={ink}
              bold={edit.bold}
              t={t}
              dpr={dpr}
              maxW={Math.max(40, frame.w - 16)}
              maxH={Math.max(20, frame.h / 3)}
              maxScale={scale}
              fontSize={edit.fontSize}
              {...(around ? { before: around.before, after: around.after } : {})}
              style={{ left: '50%', top: 8, transform: 'translateX(-50%)' }}
            />
          )}
        </>
      )}
      <div className="sr-only" aria-live="polite">
        {spoken}
      </div>
    </div>
  );
}

/** The frame closed while it held focus: to the kept unsaved view, else the board, else the formula tool. */
function restoreFocus(root: React.RefObject<HTMLDivElement | null>, engine: BoardEngine, state: EngineState, id: string): void {
  const held = root.current?.contains(document.activeElement);
  queueMicrotask(() => {
    if (!held && document.activeElement !== document.body) return;
    if (document.activeElement && document.activeElement !== document.body) return;
    const kept = document.querySelector<HTMLElement>(`[data-math-unsaved="${CSS.escape(id)}"]`);
    if (kept) return kept.focus();
    const board = document.querySelector<HTMLElement>('.board');
    if (engine.getState().tool !== 'math' && board) return board.focus();
    document.querySelector<HTMLElement>('[data-tool="math"]')?.focus();
    void state;
  });
}
