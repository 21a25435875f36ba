// The editing overlay of a text box: an editable element laid exactly over
// where the painted text will be. It owns the text while the student types
// and never rebuilds its content during typing, so input methods (Vietnamese
// telex and VNI included) work undisturbed; the engine gets the runs after
// every input.

import './text-box-edit.css';
import { useEffect, useLayoutEffect, useRef } from 'react';
import { TEXT_HALF_LEADING, TEXT_LINE } from '../model/layout';
import { runsOf } from '../model/runs';
import { cutRuns } from '../model/text-box';
import type { BRun, RunStyle } from '../model/types';
import { BOARD_H, BOARD_W } from '../model/units';
import { TEXT_MAX } from '../model/vocab';
import { charRange, copyText, insertPlain, insertRuns, paintRuns, runsFromDom, selectChars, softWraps, tailBreak, touchesMath } from '../textdom/dom';
import { dropTextHistory, recordText, stepText, textHistory, type TextHistory, type TextSnap } from '../textdom/history';

/** A blur to nowhere is checked again after this, once focus has settled. */
export const BLUR_SETTLE_MS = 80;
/** The box's border and padding, in CSS px: the text inside starts this far in. */
export const TBOX_INSET = 6;

export interface TextBoxEditProps extends RunStyle {
  /** Anchor in the view's 1600 × 900 space. */
  x: number;
  y: number;
  /** The width the box wraps at, board units. */
  width: number;
  text: string;
  runs: readonly BRun[];
  styleRev: number;
  /** CSS px per board unit at the current zoom. */
  scale: number;
  onInput(runs: BRun[]): void;
  onSelect(sel: [number, number] | null): void;
  onStyleKey(which: 'bold' | 'italic'): void;
  onDone(): void;
  caretAt?: number | null;
  historyKey: string;
  hitAt?: { x: number; y: number } | null;
  onWraps?(id: string, read: (() => number[]) | null): void;
  /** The page's bottom in the view's space. */
  pageBottom?: number;
  onShift?(dy: number): void;
  richPaste?(text: string, html: string): BRun[] | null;
  label: string;
  placeholder: string;
  /** Injected in tests. */
  now?: () => number;
}

const sameSel = (a: [number, number] | null, b: [number, number] | null) => (a === null ? b === null : b !== null && a[0] === b[0] && a[1] === b[1]);
const lengthOf = (runs: readonly BRun[]) => runs.reduce((n, r) => n + r.text.length, 0);

export function TextBoxEdit(p: TextBoxEditProps) {
  const box = useRef<HTMLDivElement>(null);
  const inp = useRef<HTMLDivElement>(null);
  const latest = useRef(p);
  latest.current = p;
  const composing = useRef(false);
  const restyledMeanwhile = useRef(false);
  const history = useRef<TextHistory | null>(null);
  const lastSel = useRef<[number, number] | null>(null);
  const closed = useRef(false);

  const base = (): RunStyle => ({ color: latest.current.color, fontSize: latest.current.fontSize, bold: latest.current.bold, italic: latest.current.italic });
  const snap = (): TextSnap => {
    const el = inp.current!;
    const runs = runsFromDom(el, base());
    const r = charRange(el) ?? [lengthOf(runs), lengthOf(runs)];
    return { runs, sel: r };
  };
  const startRuns = (): BRun[] => {
    const q = latest.current;
    return runsOf({ points: [], text: q.text, runs: [...q.runs], color: q.color, fontSize: q.fontSize, ...(q.bold ? { bold: true } : {}), ...(q.italic ? { italic: true } : {}) });
  };
  const markEmpty = () => {
    const el = inp.current!;
    el.toggleAttribute('data-empty', (el.textContent ?? '') === '');
  };
  const close = () => {
    if (closed.current) return;
    closed.current = true;
    dropTextHistory(latest.current.historyKey);
    latest.current.onDone();
  };

  /** After any change of the content: cut, report, record, keep inside the page. */
  const changed = (kind: 'typing' | 'step' | 'none') => {
    const el = inp.current;
    if (!el) return;
    let runs = runsFromDom(el, base());
    if (!composing.current && [...runs.map((r) => r.text).join('')].length > TEXT_MAX) {
      const caret = charRange(el)?.[1] ?? 0;
      runs = cutRuns(runs, TEXT_MAX);
      paintRuns(el, runs);
      selectChars(el, Math.min(caret, lengthOf(runs)));
    }
    tailBreak(el);
    markEmpty();
    latest.current.onInput(runs);
    if (kind !== 'none' && history.current) recordText(history.current, snap(), kind === 'typing', (latest.current.now ?? Date.now)());
    keepOnPage();
  };

  const keepOnPage = () => {
    const q = latest.current;
    const b = box.current;
    if (!b || q.pageBottom === undefined || !q.onShift || q.scale <= 0) return;
    const h = b.offsetHeight / q.scale;
    const over = q.y + h - TBOX_INSET / q.scale - q.pageBottom;
    if (over > 1 / q.scale && h <= BOARD_H) q.onShift(-over);
  };

  const restore = (s: TextSnap) => {
    const el = inp.current!;
    paintRuns(el, s.runs);
    selectChars(el, s.sel[0], s.sel[1]);
    changed('none');
  };

  // Opening: content, focus, caret, history, the wraps reader.
  useLayoutEffect(() => {
    const el = inp.current!;
    const q = latest.current;
    paintRuns(el, startRuns());
    markEmpty();
    el.focus({ preventScroll: true });
    const len = lengthOf(runsFromDom(el, base()));
    selectChars(el, Math.min(q.caretAt ?? len, len));
    if (q.hitAt) caretAtPoint(el, q.hitAt, q.scale, q.fontSize);
    history.current = textHistory(q.historyKey, snap());
    if (history.current.snaps.length === 1) history.current.snaps[0] = snap();
    q.onWraps?.(q.historyKey, () => softWraps(el));
    return () => q.onWraps?.(q.historyKey, null);
    // Opening happens once per box: the canvas keys the overlay by the box id.
  }, []);

  // A restyle from the toolbar rebuilds the content, keeping the selection.
  const rev = useRef(p.styleRev);
  useLayoutEffect(() => {
    if (rev.current === p.styleRev) return;
    rev.current = p.styleRev;
    if (composing.current) {
      restyledMeanwhile.current = true;
      return;
    }
    rebuild();
  }, [p.styleRev]);

  const rebuild = () => {
    const el = inp.current!;
    const sel = charRange(el);
    paintRuns(el, [...latest.current.runs]);
    markEmpty();
    if (sel) selectChars(el, sel[0], sel[1]);
    if (history.current) recordText(history.current, snap(), false, (latest.current.now ?? Date.now)());
  };

  // Selection changes outside compositions are reported when they changed.
  useEffect(() => {
    const doc = inp.current!.ownerDocument;
    const onSel = () => {
      if (composing.current || !inp.current) return;
      const r = charRange(inp.current);
      if (!r) return;
      const sel: [number, number] | null = r[1] > r[0] ? r : null;
      if (sameSel(sel, lastSel.current)) return;
      lastSel.current = sel;
      latest.current.onSelect(sel);
    };
    doc.addEventListener('selectionchange', onSel);
    return () => doc.removeEventListener('selectionchange', onSel);
  }, []);

  const onKeyDown = (e: React.KeyboardEvent<HTMLDivElement>) => {
    const el = inp.current!;
    const mod = e.ctrlKey || e.metaKey;
    const key = e.key.toLowerCase();
    if (e.key === 'Escape') {
      e.preventDefault();
      const frame = el.closest('.board') as HTMLElement | null;
      close();
      if (frame && (el.ownerDocument.activeElement === el || el.ownerDocument.activeElement === el.ownerDocument.body)) frame.focus({ preventScroll: true });
      return;
    }
    if (e.key === 'Enter' && !e.nativeEvent.isComposing && e.keyCode !== 229 && !composing.current) {
      e.preventDefault();
      insertPlain(el, '\n');
      changed('typing');
      return;
    }
    if ((e.key === 'Backspace' || e.key === 'Delete') && !composing.current) {
      // Next to a formula the first press selects it whole; the next one deletes it.
      const r = charRange(el);
      const m = r && r[0] === r[1] ? mathBeside(runsFromDom(el, base()), r[0], e.key === 'Backspace' ? -1 : 1) : null;
      if (m) {
        e.preventDefault();
        selectChars(el, m[0], m[1]);
      }
      return;
    }
    if (!mod) return;
    if ((key === 'z' && !e.shiftKey) || ((key === 'z' && e.shiftKey) || (key === 'y' && e.ctrlKey))) {
      e.preventDefault();
      const s = history.current && stepText(history.current, key === 'z' && !e.shiftKey ? -1 : 1);
      if (s) restore(s);
      return;
    }
    if ((key === 'b' || key === 'i') && !e.shiftKey) {
      e.preventDefault();
      const r = charRange(el);
      latest.current.onSelect(r && r[1] > r[0] ? r : null);
      lastSel.current = r && r[1] > r[0] ? r : null;
      latest.current.onStyleKey(key === 'b' ? 'bold' : 'italic');
      return;
    }
    if (key === 'b' || key === 'i' || key === 'u') e.preventDefault();
  };

  const onBeforeInput = (e: Event) => {
    const ie = e as InputEvent;
    const t = ie.inputType ?? '';
    const el = inp.current!;
    if (t.startsWith('format')) return e.preventDefault();
    if (t === 'insertParagraph' || t === 'insertLineBreak') {
      e.preventDefault();
      insertPlain(el, '\n');
      changed('typing');
      return;
    }
    if (t === 'historyUndo' || t === 'historyRedo') {
      e.preventDefault();
      const s = history.current && stepText(history.current, t === 'historyUndo' ? -1 : 1);
      if (s) restore(s);
    }
  };

  useEffect(() => {
    const el = inp.current!;
    el.addEventListener('beforeinput', onBeforeInput);
    return () => el.removeEventListener('beforeinput', onBeforeInput);
  }, []);

  const onPaste = (e: React.ClipboardEvent<HTMLDivElement>) => {
    e.preventDefault();
    const el = inp.current!;
    const text = e.clipboardData.getData('text/plain').replace(/\r\n?/g, '\n');
    const html = e.clipboardData.getData('text/html');
    const now = runsFromDom(el, base());
    const sel = charRange(el) ?? [lengthOf(now), lengthOf(now)];
    const room = TEXT_MAX - ([...now.map((r) => r.text).join('')].length - [...now.map((r) => r.text).join('').slice(sel[0], sel[1])].length);
    const rich = latest.current.richPaste?.(text, html) ?? null;
    if (rich && rich.some((r) => r.math) && [...rich.map((r) => r.text).join('')].length <= room) insertRuns(el, base(), rich);
    else {
      const cut = cutRuns([{ text, ...base() }], Math.max(0, room));
      insertPlain(el, cut.map((r) => r.text).join(''));
    }
    changed('step');
  };

  const onDrop = (e: React.DragEvent<HTMLDivElement>) => {
    e.preventDefault();
    const text = e.dataTransfer.getData('text/plain').replace(/\r\n?/g, '\n');
    if (!text) return;
    insertPlain(inp.current!, text);
    changed('step');
  };

  const onCopy = (e: React.ClipboardEvent<HTMLDivElement>, cut: boolean) => {
    const el = inp.current!;
    const r = charRange(el);
    const runs = runsFromDom(el, base());
    if (!r || !touchesMath(runs, r[0], r[1])) return;
    e.preventDefault();
    e.clipboardData.setData('text/plain', copyText(runs, r[0], r[1]));
    if (cut) {
      el.ownerDocument.getSelection()?.getRangeAt(0).deleteContents();
      changed('step');
    }
  };

  const onBlur = (e: React.FocusEvent<HTMLDivElement>) => {
    const el = inp.current!;
    const doc = el.ownerDocument;
    const to = e.relatedTarget as Node | null;
    if (to && box.current?.contains(to)) return;
    if (to) return close();
    // The whole window lost focus (another application): the box stays open.
    if (!doc.hasFocus()) return;
    setTimeout(() => {
      if (closed.current || !el.isConnected) return;
      if (doc.hasFocus() && !box.current?.contains(doc.activeElement)) close();
    }, BLUR_SETTLE_MS);
  };

  const cls = ['tbox', 'tbox--edit', `tbox--${p.color}`];
  if (p.bold) cls.push('tbox--b');
  if (p.italic) cls.push('tbox--i');
  const fontPx = p.fontSize * p.scale;
  return (
    <div
      ref={box}
      className={cls.join(' ')}
      data-testid="tbox"
      style={{
        left: `calc(${(p.x / BOARD_W) * 100}% - ${TBOX_INSET}px)`,
        top: `calc(${(p.y / BOARD_H) * 100}% - ${TBOX_INSET + TEXT_HALF_LEADING * fontPx}px)`,
        width: `${p.width * p.scale}px`,
        fontSize: `${fontPx}px`,
        lineHeight: TEXT_LINE,
        ['--tbox-k' as string]: `${p.scale}px`,
      }}
    >
      <div
        ref={inp}
        className="tbox__in"
        role="textbox"
        aria-multiline="true"
        aria-label={p.label}
        data-placeholder={p.placeholder}
        contentEditable
        suppressContentEditableWarning
        spellCheck={false}
        onKeyDown={onKeyDown}
        onInput={() => changed('typing')}
        onCompositionStart={() => (composing.current = true)}
        onCompositionEnd={() => {
          composing.current = false;
          if (restyledMeanwhile.current) {
            restyledMeanwhile.current = false;
            rebuild();
          }
          changed('typing');
        }}
        onPaste={onPaste}
        onDrop={onDrop}
        onCopy={(e) => onCopy(e, false)}
        onCut={(e) => onCopy(e, true)}
        onBlur={onBlur}
      />
    </div>
  );
}

/** The formula run just before (-1) or just after (1) position i, as [start, end). */
function mathBeside(runs: readonly BRun[], i: number, side: -1 | 1): [number, number] | null {
  let s = 0;
  for (const r of runs) {
    const e = s + r.text.length;
    if (r.math && (side < 0 ? e === i : s === i)) return [s, e];
    s = e;
  }
  return null;
}

/** The caret at a tapped point (relative to the anchor, board units), when the browser can say where. */
function caretAtPoint(el: HTMLElement, at: { x: number; y: number }, scale: number, fontSize: number): void {
  const doc = el.ownerDocument as Document & { caretPositionFromPoint?(x: number, y: number): { offsetNode: Node; offset: number } | null };
  const r = el.getBoundingClientRect();
  // The element's top lies half a leading above the anchor.
  const pos = doc.caretPositionFromPoint?.(r.left + at.x * scale, r.top + (at.y + TEXT_HALF_LEADING * fontSize) * scale);
  if (!pos || !el.contains(pos.offsetNode)) return;
  const range = doc.createRange();
  range.setStart(pos.offsetNode, pos.offset);
  const sel = doc.getSelection();
  sel?.removeAllRanges();
  sel?.addRange(range);
}
