// The formula box: the source field is the truth of the editing session;
// every change is converted and set on the session, and a change of the
// session from elsewhere is read back into the field.

import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { createPortal } from 'react-dom';
import type { EditOutput } from '../edit-record';
import { packFrequent, packGroups, packStructure, type PackItem, type PackQuery } from '../packs';
import { sourceCheck, sourceFromLatex, sourceHole, sourceInsert, sourceKey, sourceToLatex, unwrapTexDelims, type SourceIssue } from '../source';
import { loadMathTemplates, mathTemplatesNow, useMathTemplates, type MathTemplate } from '../templates';
import {
  BLUR_SETTLE_MS, CHECK_MS, FIELD_SOURCE_KEYS, isTemplateKey, KEY_EXIT, KEY_INS, KEY_TPL, PREVIEW_PX, PREVIEW_PX_TOUCH, SHIFT, SRC_MAX, type MathUiLevel,
} from './constants';
import type { MathBoxApi, MathBoxHost } from './host';
import { boldMarks } from './bold-marks';
import { Glyph } from './Glyph';
import { Keypad } from './Keypad';
import { placeBox, type BoxPlace } from './placement';
import { Preview } from './Preview';
import { backspaceSource, insertText, moveCaret, sourceOf, STAR_TIMES, starStays, xAsTimes } from './source-edits';
import { leadingCommand } from './suggest';
import { suggestFor, type Ac, type Msg, type Snip } from './suggestions';
import { packData, readRecent, recentItems, rememberRecent, tabsFor, tableOf, type Tab } from './tabs';
import { TemplatesPane } from './TemplatesPane';
import { boxT, countText, type BoxKey } from './texts';
import { SymbolGrid } from './SymbolGrid';
import { doneVerdict, previewNote } from './verdict';
import './math-box.css';

export interface MathBoxProps {
  host: MathBoxHost;
  output: EditOutput;
  student: boolean;
  band: MathUiLevel;
  sheet: boolean;
  inline: boolean;
  /** The board frame element. */
  frame: HTMLElement | null;
  api: MathBoxApi;
  css: string;
  dock: 'left' | 'right';
  storage?: Pick<Storage, 'getItem' | 'setItem'> | null;
}

const ok = <T,>(r: { ok: true; value: T } | { ok: false }): T | null => (r.ok ? r.value : null);
const isMac = () => typeof navigator !== 'undefined' && /Mac|iPhone|iPad/.test(navigator.platform);
const TAB_KEY: Record<Tab, BoxKey> = {
  num: 'mathBoxTabNum', abc: 'mathBoxTabAbc', common: 'mathBoxTabCommon', greek: 'mathBoxTabGreek', gallery: 'mathBoxTabTemplatesLong', recent: 'mathBoxTabRecent',
};

// Buttons of the box leave focus in the source field (form buttons aside).
const holdField = (e: React.MouseEvent) => {
  if (!(e.currentTarget as HTMLElement).closest('form')) e.preventDefault();
};

export function MathBox(p: MathBoxProps) {
  const { host } = p;
  const lang = host.typingNow().language;
  const t = useMemo(() => boxT(lang), [lang]);
  const kid = p.student && p.band === 'G1_2';
  const grade = host.mathGrade();
  const family = host.mathFamily();
  const storage = p.storage === undefined ? (typeof localStorage === 'undefined' ? null : localStorage) : p.storage;
  const query: PackQuery = useMemo(() => ({ grade, family, role: p.student ? 'student' : 'teacher', language: lang }), [grade, family, p.student, lang]);
  const packs = useMemo(() => {
    const groups = ok(packGroups(query, false)) ?? [];
    return packData({ groups, frequent: ok(packFrequent(query)) ?? [], structure: ok(packStructure(query)) ?? [] }, p.band);
    // Computed once when the box opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  const [recent, setRecent] = useState(() => recentItems(readRecent(storage, grade, family), packs.all));
  const tabs = tabsFor(p.band, p.sheet, packs.greek.length > 0);
  const [tab, setTab] = useState<Tab>(tabs[0]!);
  const [src, setSrc] = useState(() => sourceOf(p.output.latex, (l) => ok(sourceFromLatex(l))));
  const [issue, setIssue] = useState<SourceIssue | null>(null);
  const [msg, setMsg] = useState<Msg | null>(null);
  const [ac, setAc] = useState<Ac | null>(null);
  const [snip, setSnip] = useState<Snip | null>(null);
  const [upper, setUpper] = useState(false);
  const [osKb, setOsKb] = useState(false);
  const [showSrc, setShowSrc] = useState(false);
  const [shake, setShake] = useState(0);
  const templates = useMathTemplates();
  const field = useRef<HTMLTextAreaElement>(null);
  const root = useRef<HTMLDivElement>(null);
  const sel = useRef<[number, number] | null>(null);
  const sent = useRef(p.output.latex);
  const srcRef = useRef(src);
  srcRef.current = src;
  const checkTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const blurTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const g612 = p.band === 'G6_12';
  const [place, setPlace] = useState<BoxPlace>({ style: {}, compact: false, narrow: false });
  const roomEl = p.frame?.closest<HTMLElement>('.sroom, [data-room-frame]') ?? p.frame;

  // Measured again whenever the board or the room changes size.
  useLayoutEffect(() => {
    const frame = p.frame;
    if (!frame || !roomEl) return;
    const measure = () => {
      // The board frame is the stage: the box's top lines up with the board's.
      setPlace(placeBox(roomEl.getBoundingClientRect(), frame.getBoundingClientRect(), p.dock, p.sheet, frame.clientWidth));
    };
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const ro = new ResizeObserver(measure);
    ro.observe(frame);
    if (roomEl !== frame) ro.observe(roomEl);
    return () => ro.disconnect();
  }, [p.frame, roomEl, p.dock, p.sheet]);

  const suggest = (s: string, caret: number) => {
    if (!g612) return;
    const r = suggestFor(s, caret, { query, common: packs.common, all: packs.all, mine: mathTemplatesNow() });
    setAc(r.ac);
    setSnip(r.snip);
  };
  const tooLong = () => t(kid ? 'mathBoxTooLong_kid' : 'mathBoxTooLong');
  const issueText = (i: SourceIssue) => t(`mathBoxIssue_${i.code}`, { cmd: i.arg });

  const runCheck = () => {
    checkTimer.current = null;
    const first = ok(sourceCheck(srcRef.current))?.[0] ?? null;
    setIssue(first);
    if (first) setMsg({ kind: 'err', text: issueText(first), fix: first.code === 'missing_close' });
  };

  const push = (next: string, a: number, b: number) => {
    setSrc(next);
    srcRef.current = next;
    sel.current = [a, b];
    const latex = ok(sourceToLatex(next));
    if (latex !== null) {
      const out = host.mathExec({ cmd: 'setLatex', latex });
      if (out) sent.current = out.latex;
    }
    setIssue(null);
    setMsg(host.mathRejected() ? { kind: 'err', text: tooLong() } : null);
    if (checkTimer.current) clearTimeout(checkTimer.current);
    checkTimer.current = setTimeout(runCheck, CHECK_MS);
    suggest(next, b);
  };

  // A selection pushed but not yet rendered is the current one.
  const range = (): [number, number] => {
    if (sel.current) return sel.current;
    const f = field.current;
    return f ? [f.selectionStart, f.selectionEnd] : [srcRef.current.length, srcRef.current.length];
  };
  const applyEdit = (e: { handled: boolean; source: string; a: number; b: number } | null): boolean => {
    if (!e || !e.handled) return false;
    push(e.source, e.a, e.b);
    return true;
  };
  const runKey = (key: string): boolean => {
    const [a, b] = range();
    return applyEdit(ok(sourceKey(srcRef.current, a, b, key)));
  };
  const insert = (text: string) => {
    const [a, b] = range();
    const r = insertText(srcRef.current, a, b, text);
    push(r.src, r.a, r.b);
  };
  const insertLatex = (latex: string) => {
    const [a, b] = range();
    if (!applyEdit(ok(sourceInsert(srcRef.current, a, b, latex)))) insert(latex);
  };
  const focusField = () => field.current?.focus({ preventScroll: true });

  // The session changed from elsewhere (undo, a tap on the board): follow it.
  useEffect(() => {
    if (p.output.latex === sent.current) return;
    sent.current = p.output.latex;
    const next = sourceOf(p.output.latex, (l) => ok(sourceFromLatex(l)));
    setSrc(next);
    srcRef.current = next;
    sel.current = [next.length, next.length];
    suggest(next, next.length);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [p.output.latex]);

  useLayoutEffect(() => {
    const f = field.current;
    if (f && sel.current) {
      f.setSelectionRange(sel.current[0], sel.current[1]);
      sel.current = null;
    }
  });

  const selectHole = (k: number) => {
    const h = ok(sourceHole(srcRef.current, k));
    focusField();
    if (h?.found) field.current?.setSelectionRange(h.a, h.b);
  };
  p.api.selectHole = selectHole;

  useEffect(() => {
    void loadMathTemplates();
    const f = field.current;
    if (f) {
      f.focus({ preventScroll: true });
      f.setSelectionRange(f.value.length, f.value.length);
    }
    const frame = p.frame;
    return () => {
      if (checkTimer.current) clearTimeout(checkTimer.current);
      if (blurTimer.current) clearTimeout(blurTimer.current);
      if (root.current?.contains(document.activeElement) || document.activeElement === document.body) {
        queueMicrotask(() => {
          if (document.activeElement && document.activeElement !== document.body) return;
          const tool = document.querySelector<HTMLElement>('[data-tool="math"][aria-pressed="true"]');
          (tool ?? frame)?.focus({ preventScroll: true });
        });
      }
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const column = () => {
    const s = srcRef.current;
    if (s.trim() === '') {
      setMsg({ kind: 'warn', text: t('mathBoxColumnEmpty') });
      return;
    }
    const x = xAsTimes(s);
    if (x !== s) push(x, x.length, x.length);
    const out = host.mathExec({ cmd: 'toColumn' });
    if (out?.notice) setMsg({ kind: 'warn', text: out.notice });
  };
  const openTable = (id: 'bbt' | 'bxd') => host.mathExec({ cmd: 'insertTemplate', id });

  const pick = (item: PackItem) => {
    setRecent(recentItems(rememberRecent(storage, grade, family, item.id), packs.all));
    const table = tableOf(item);
    if (item.action === 'column') column();
    else if (table) openTable(table);
    else insertLatex(item.latex);
    focusField();
  };
  // Stable for the memoised grids, so a keystroke does not redraw every symbol.
  const pickNow = useRef(pick);
  pickNow.current = pick;
  const onPick = useCallback((item: PackItem) => pickNow.current(item), []);
  const useOwn = (m: MathTemplate) => {
    insertLatex(m.latex);
    focusField();
  };

  const pickAc = (a: Ac, i: number) => {
    const item = a.items[i]!;
    const s = srcRef.current;
    const rest = s.slice(0, a.start) + s.slice(a.end);
    const table = tableOf(item);
    if (table) {
      push(rest, a.start, a.start);
      openTable(table);
    } else {
      const r = ok(sourceInsert(rest, a.start, a.start, item.latex));
      if (r) push(r.source, r.a, r.b);
      else {
        const ins = insertText(rest, a.start, a.start, item.latex);
        push(ins.src, ins.a, ins.b);
      }
    }
    setAc(null);
  };
  const useSnip = (sn: Snip) => {
    const s = srcRef.current;
    const rest = s.slice(0, sn.start) + s.slice(sn.end);
    setSnip(null);
    if (sn.column) {
      push(rest, sn.start, sn.start);
      column();
    } else if (sn.table) {
      push(rest, sn.start, sn.start);
      openTable(sn.table);
    } else {
      const r = ok(sourceInsert(rest, sn.start, sn.start, sn.latex));
      if (r) push(r.source, r.a, r.b);
    }
  };
  /** Tab or "Ô tiếp": false when nothing took it. */
  const nextStep = (): boolean => {
    if (ac) pickAc(ac, ac.i);
    else if (snip) useSnip(snip);
    else return runKey('tab');
    return true;
  };

  const fail = (m: Msg, i: SourceIssue | null) => {
    setMsg(m);
    setIssue(i);
    setShake((n) => n + 1);
    focusField();
  };
  const commit = () => {
    if (checkTimer.current) clearTimeout(checkTimer.current);
    checkTimer.current = null;
    const s = srcRef.current;
    const first = ok(sourceCheck(s))?.[0] ?? null;
    const state = host.getState();
    const v = doneVerdict({ src: s, issue: first, refused: host.mathRejected(), width: p.output.layout.w, inText: p.inline || state.inText });
    if (v?.kind === 'issue') return fail({ kind: 'err', text: t('mathBoxErrFix', { err: issueText(v.issue) }), fix: v.issue.code === 'missing_close' }, v.issue);
    if (v?.kind === 'empty') return fail({ kind: 'warn', text: t('mathBoxEmpty') }, null);
    if (v?.kind === 'holes') {
      fail({ kind: 'warn', text: t('mathBoxHoles', { n: v.n }) }, null);
      selectHole(0);
      return;
    }
    if (v?.kind === 'tooLong') return fail({ kind: 'err', text: tooLong() }, null);
    host.finishMath();
    const after = host.getState();
    if (!(p.inline || state.inText) && !after.unsaved) host.noteMath(state.isNew ? 'put' : 'edited');
  };
  const cancel = () => host.cancelMath();
  const remove = () => {
    host.deleteEditingMath();
    host.noteMath('deleted');
  };

  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.nativeEvent.isComposing || e.keyCode === 229) return;
    const mod = e.ctrlKey || e.metaKey;
    if (ac && !mod && (e.key === 'ArrowDown' || e.key === 'ArrowUp')) {
      e.preventDefault();
      const n = ac.items.length;
      setAc({ ...ac, i: (ac.i + (e.key === 'ArrowDown' ? 1 : n - 1)) % n });
      return;
    }
    if (e.key === 'Enter' && mod) {
      e.preventDefault();
      commit();
      return;
    }
    if (e.key === 'Enter' && ac) {
      e.preventDefault();
      pickAc(ac, ac.i);
      return;
    }
    if (mod && !e.altKey && (e.key === 'z' || e.key === 'Z' || e.key === 'y')) {
      e.preventDefault();
      host.mathUndoStep(e.key === 'y' || e.shiftKey ? 1 : -1);
      focusField();
      return;
    }
    if (e.key === 'Escape') {
      e.preventDefault();
      if (ac) setAc(null);
      else cancel();
      return;
    }
    if (e.key === 'Tab' && !mod && !e.altKey) {
      if (e.shiftKey ? runKey('backtab') : nextStep()) e.preventDefault();
      return;
    }
    if (mod || e.altKey) return;
    if (e.key === '*') {
      e.preventDefault();
      const [a] = range();
      insert(starStays(srcRef.current, a) ? '*' : STAR_TIMES);
      return;
    }
    if (FIELD_SOURCE_KEYS.has(e.key) && runKey(e.key)) e.preventDefault();
  };

  const onPaste = (e: React.ClipboardEvent<HTMLTextAreaElement>) => {
    const inner = unwrapTexDelims(e.clipboardData.getData('text/plain'));
    const [a, b] = range();
    if (inner === undefined || srcRef.current.length - (b - a) + inner.length > SRC_MAX) return;
    e.preventDefault();
    insertLatex(inner);
  };

  // The source key leaves a script or denominator and may type its sign; the
  // keypad's spaced form replaces that sign.
  const exitThenInsert = (key: string, text: string) => {
    const [a, b] = range();
    const e = ok(sourceKey(srcRef.current, a, b, key));
    if (!e?.handled) return insert(text);
    const typed = e.a === e.b && e.source.slice(e.a - key.length, e.a) === key;
    const base = typed ? e.source.slice(0, e.a - key.length) + e.source.slice(e.a) : e.source;
    const at = typed ? e.a - key.length : e.a;
    const r = insertText(base, at, typed ? at : e.b, text);
    push(r.src, r.a, r.b);
  };
  const pressKey = (k: string) => {
    if (k === SHIFT) setUpper((u) => !u);
    else if (k === '/') runKey('/') || insert('/');
    else if (isTemplateKey(k)) insertLatex(KEY_TPL[k]);
    else if (KEY_EXIT[k]) exitThenInsert(KEY_EXIT[k]!, KEY_INS[k] ?? k);
    else insert(KEY_INS[k] ?? k);
    focusField();
  };

  const ctl = (what: 'back' | 'left' | 'right' | 'next' | 'newline' | 'undo' | 'redo') => {
    const [a, b] = range();
    const s = srcRef.current;
    if (what === 'back') {
      const r = backspaceSource(s, a, b);
      if (r.src !== s) push(r.src, r.at, r.at);
    } else if (what === 'left' || what === 'right') {
      const at = moveCaret(s, a, b, what === 'left' ? -1 : 1);
      field.current?.setSelectionRange(at, at);
      suggest(s, at);
    } else if (what === 'next') {
      if (!nextStep()) field.current?.setSelectionRange(s.length, s.length);
    } else if (what === 'newline') insert('\n');
    else host.mathUndoStep(what === 'undo' ? -1 : 1);
    focusField();
  };

  // Focus leaving the box commits this formula.
  const onBlur = (e: React.FocusEvent) => {
    const to = e.relatedTarget as Node | null;
    if (!document.hasFocus()) return;
    if (to && root.current?.contains(to)) return;
    if (to) return host.finishMath();
    if (blurTimer.current) clearTimeout(blurTimer.current);
    blurTimer.current = setTimeout(() => {
      blurTimer.current = null;
      if (document.hasFocus() && !root.current?.contains(document.activeElement)) host.finishMath();
    }, BLUR_SETTLE_MS);
  };
  const keepFocus = (e: React.MouseEvent) => {
    const el = e.target as HTMLElement;
    if (!el.closest('input, textarea, select, button')) e.preventDefault();
  };

  const layout = p.output.layout;
  const blank = src.trim() === '' || layout.w === 0;
  const note = blank ? previewNote(src, host.mathRejected()) : null;
  const fieldShown = !p.sheet || (p.band === 'G6_12') || (p.band === 'G3_5' && showSrc);
  const state = host.getState();
  const mod = isMac() ? '⌘' : 'Ctrl';
  const blocked = src.trim() === '' ? 'empty' : issue ? 'issue' : null;

  const body = (
    <div
      ref={root}
      className={`mbx ${p.sheet ? 'mbx-sheet' : `mbx-dialog mbx-dock-${p.dock}`}${place.compact ? ' mbx-compact' : ''}${place.narrow ? ' mbx-narrow' : ''}`}
      style={place.style}
      role="dialog"
      aria-label={t(state.isNew ? (kid ? 'mathBoxNew_kid' : 'mathBoxNew') : kid ? 'mathBoxEdit_kid' : 'mathBoxEdit')}
      data-testid="math-box"
      onMouseDown={keepFocus}
      onBlur={onBlur}
    >
      {!p.sheet && (
        <header className="mbx-top">
          <h2>{t(state.isNew ? (kid ? 'mathBoxNew_kid' : 'mathBoxNew') : kid ? 'mathBoxEdit_kid' : 'mathBoxEdit')}</h2>
          <button type="button" className="mbx-x" aria-label={t('mathBoxClose')} onMouseDown={holdField} onClick={cancel}>
            ✕
          </button>
        </header>
      )}
      {!p.sheet && <div className="mbx-label">{t('mathBoxSymLabel')}</div>}
      <div className="mbx-tabs" role="tablist">
        {tabs.map((x) => (
          <button key={x} type="button" role="tab" aria-selected={tab === x} onMouseDown={holdField} onClick={() => setTab(x)}>
            {x === 'gallery' && p.sheet ? t('mathBoxTabTemplates') : t(TAB_KEY[x])}
          </button>
        ))}
      </div>
      {p.sheet && (
        <div className="mbx-ctl" role="toolbar" aria-label={t('mathBoxCtl')}>
          <button type="button" aria-label={t('mathBoxKeyBackSpoken')} onMouseDown={holdField} onClick={() => ctl('back')}>{t('mathBoxKeyBack')}</button>
          <button type="button" aria-label={t('mathBoxKeyLeft')} onMouseDown={holdField} onClick={() => ctl('left')}>←</button>
          <button type="button" aria-label={t('mathBoxKeyRight')} onMouseDown={holdField} onClick={() => ctl('right')}>→</button>
          <button type="button" onMouseDown={holdField} onClick={() => ctl('next')}>{t('mathBoxKeyNext')}</button>
          <button type="button" onMouseDown={holdField} onClick={() => ctl('newline')}>{t('mathBoxKeyNewline')}</button>
          <button type="button" aria-label={t('mathBoxUndo')} onMouseDown={holdField} onClick={() => ctl('undo')}>↶</button>
          <button type="button" aria-label={t('mathBoxRedo')} onMouseDown={holdField} onClick={() => ctl('redo')}>↷</button>
        </div>
      )}
      <div className="mbx-pane" role="tabpanel">
        {(tab === 'num' || tab === 'abc') && <Keypad tab={tab} band={p.band} upper={upper} t={t} onKey={pressKey} hold={holdField} />}
        {tab === 'common' && <SymbolGrid items={packs.common} onPick={onPick} hold={holdField} />}
        {tab === 'greek' && <SymbolGrid items={packs.greek} onPick={onPick} hold={holdField} />}
        {tab === 'recent' &&
          (recent.length ? <SymbolGrid items={recent} onPick={onPick} hold={holdField} /> : <p className="mbx-note">{t('mathBoxRecentNone')}</p>)}
        {tab === 'gallery' && (
          <TemplatesPane
            t={t}
            gallery={packs.gallery}
            family={family}
            grade={grade}
            blocked={blocked}
            latexNow={() => p.output.latex}
            onPick={pick}
            onUse={useOwn}
            backToField={focusField}
          />
        )}
      </div>
      <label className="mbx-src" hidden={!fieldShown}>
        <span>{t('mathBoxSource')}</span>
        <textarea
          ref={field}
          value={src}
          maxLength={SRC_MAX}
          placeholder={t('mathBoxSourcePh')}
          inputMode={p.sheet && !osKb ? 'none' : undefined}
          spellCheck={false}
          aria-label={t('mathBoxSource')}
          data-testid="math-box-source"
          onChange={(e) => push(e.target.value, e.target.selectionStart, e.target.selectionEnd)}
          onSelect={(e) => g612 && suggest(e.currentTarget.value, e.currentTarget.selectionEnd)}
          onKeyDown={onKeyDown}
          onPaste={onPaste}
        />
        <span className="mbx-count">{countText(lang, src.length)}</span>
      </label>
      {ac && (
        <div className="mbx-ac" role="listbox">
          {ac.items.map((it, i) => (
            <button key={it.id} type="button" role="option" aria-selected={i === ac.i} onMouseDown={holdField} onClick={() => pickAc(ac, i)}>
              <Glyph latex={it.latex} label={it.label} />
              <span className="mbx-ac-label">{it.label}</span>
              <code>{leadingCommand(it)}</code>
            </button>
          ))}
          <div className="mbx-ac-foot">{t('mathBoxAcFoot')}</div>
        </div>
      )}
      {!ac && snip && (
        <div className="mbx-snip" data-testid="math-box-snip">
          <kbd>{p.sheet ? t('mathBoxKeyNext') : 'Tab'}</kbd>{' '}
          {t('mathBoxSnip', { name: snip.name, key: snip.key ? ` (${snip.key})` : '', own: snip.own ? t('mathBoxSnipOwn') : '' })}
          {snip.latex && <Glyph latex={snip.latex} label={snip.name} />}
        </div>
      )}
      {src.includes('\n') && <div className="mbx-note">{t('mathBoxAlign')}</div>}
      <div className="mbx-preview" aria-label={t('mathBoxPreview')}>
        {note ? (
          <p className="mbx-note" data-testid="math-box-note">{note === 'hint' ? t(kid ? 'mathBoxInvite_kid' : 'mathBoxInvite') : tooLong()}</p>
        ) : (
          <Preview layout={layout} px={p.sheet ? PREVIEW_PX_TOUCH : PREVIEW_PX} color={p.css} stale={issue !== null || host.mathRejected() !== null} onHole={selectHole} />
        )}
      </div>
      {msg && (
        <div className={`mbx-msg mbx-${msg.kind}`} role={msg.kind === 'err' ? 'alert' : 'status'} data-testid="math-box-msg">
          {msg.text}
          {msg.fix && (
            <button type="button" onMouseDown={holdField} onClick={() => push(`${srcRef.current}}`, srcRef.current.length + 1, srcRef.current.length + 1)}>
              {t('mathBoxFixClose')}
            </button>
          )}
        </div>
      )}
      {!p.sheet && <p className="mbx-hint">{boldMarks(t(g612 ? 'mathBoxHint' : 'mathBoxHintBasic', { mod }))}</p>}
      <footer className="mbx-foot">
        {p.sheet && p.band !== 'G1_2' && (
          <button type="button" aria-pressed={osKb} onMouseDown={holdField} onClick={() => setOsKb((v) => !v)}>
            {t(osKb ? 'mathBoxOsKbOff' : 'mathBoxOsKb')}
          </button>
        )}
        {state.canDelete && !p.sheet && (
          <button type="button" className="mbx-danger" onMouseDown={holdField} onClick={remove}>{t('mathBoxDelete')}</button>
        )}
        {p.sheet && p.band === 'G3_5' && !showSrc && (
          <button type="button" onMouseDown={holdField} onClick={() => setShowSrc(true)}>{t('mathBoxShowSrc')}</button>
        )}
        <span className="mbx-spacer" />
        <button type="button" onMouseDown={holdField} onClick={cancel}>{t('mathBoxCancel')}</button>
        <button key={shake} type="button" className={`mbx-primary${shake ? ' mbx-shake' : ''}`} onMouseDown={holdField} onClick={commit}>
          {t('mathBoxDone')}
        </button>
      </footer>
    </div>
  );
  const target = p.sheet ? p.frame : roomEl;
  return target ? createPortal(body, target) : body;
}

