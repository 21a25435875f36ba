// Formula editing inside the board engine, the effects half: the open
// editor session, the openings, the commit as one op, cancel and its
// restore, undo hops, formulas inside text boxes, paste, and the formulas
// kept unsaved after a refusal. Decisions come from mathedit.ts; this
// module only carries them out (paste and unsaved formulas: mathedit-unsaved.ts).

import { ObjectType, type Op, type RejectReason } from '../../generated/moravine/collab/v1/op_pb';
import { SubjectFamily } from '../../generated/moravine/collab/v1/op_pb';
import { fitText, propsTooLarge } from '../model/convert';
import { topAt } from '../model/hit';
import { mathBaseline } from '../model/layout';
import { packRuns, sameText, sliceRuns, textStyleOf, withRuns } from '../model/runs';
import type { BObject, BProps, BRun, RunStyle } from '../model/types';
import { BOARD_H, BOARD_W } from '../model/units';
import { nextZKey } from '../model/zkey';
import type { TextEdit } from '../engine/text-edit';
import type { DraftSource } from '../engine/text-drafts';
import type { EngineState } from '../engine/types';
import type { Family, TypingContext } from './api';
import type { EditCommand, EditOutput } from './edit-record';
import type { PlaceRect } from './place';
import { sendTextProps, type MathHost, type MathSessionLike } from './mathedit-host';
import { classifyBoardPaste, classifyPaste, recordMathUnsaved, resendMathNoPerm, runsOfPaste } from './mathedit-unsaved';

export type { MathHost, MathRuntimeHooks, MathSessionLike, UnsavedStore } from './mathedit-host';

import {
  commitPlan,
  DOUBLE_TAP_MS,
  finalEmpty,
  historyWithMath,
  hopStops,
  MATH_CANCEL_MS,
  MATH_NEW_MIN,
  MATH_TAP_TOL,
  MATH_UNDO_HOPS,
  mathRun,
  reduceMath,
  typingCtx,
  type MathAction,
  type MathCtxInput,
  type MathEditState,
  type MathFinal,
  type MathNoticeKind,
  type MathSlice,
  type MathUiLevel,
  type MathUnsaved,
} from './mathedit';

interface MathInline {
  te: TextEdit;
  at: number;
  replace: number;
  rest: BRun[] | null;
  before: boolean;
  /** The run being edited, for cancel. */
  orig: BRun | null;
}

interface CancelSnap {
  pageId: string;
  x: number;
  y: number;
  fromId: string | null;
  latex: string;
}

const SUBJECT_FAMILY: Readonly<Partial<Record<SubjectFamily, Family>>> = {
  [SubjectFamily.MATH]: 'MATH',
  [SubjectFamily.SCIENCE]: 'SCIENCE',
  [SubjectFamily.PHYSICS]: 'PHYSICS',
  [SubjectFamily.CHEMISTRY]: 'CHEMISTRY',
  [SubjectFamily.BIOLOGY]: 'BIOLOGY',
  [SubjectFamily.INFORMATICS]: 'INFORMATICS',
  [SubjectFamily.OTHER]: 'OTHER',
};

const sliceOf = (s: EngineState): MathSlice => s;
const copyEdit = (t: TextEdit): TextEdit => ({ ...t, runs: t.runs.map((r) => ({ ...r })), sel: null, mathAsk: 0 });

export class MathEditor {
  private session: MathSessionLike | null = null;
  private output: EditOutput | null = null;
  private inline: MathInline | null = null;
  private orig = '';
  private cancel: CancelSnap | null = null;
  private cancelTimer: unknown = null;
  private noteTimer: unknown = null;
  private reselect: string | null = null;
  private lastTap: { id: string; at: number } | null = null;
  private auto = false;
  private rejected: string | null = null;
  /** While the formula edited on the board has a broken source: the formula it last had without an error. */
  private held: string | null = null;
  private level: MathUiLevel | null = null;
  private ctxInput: MathCtxInput = {};
  private readonly offs: (() => void)[] = [];

  constructor(private readonly h: MathHost) {
    const kept = h.store?.load() ?? [];
    if (kept.length > 0 || h.runtime.ready()) h.set({ mathUnsaved: kept, mathOn: h.runtime.ready() });
    this.offs.push(
      h.runtime.onReady(() => {
        this.dispatch({ a: 'ready' });
        h.repaintStatic();
        h.thumbnail(h.state().viewPageId);
      }),
      h.runtime.onFailed(() => {
        this.dispatch({ a: 'failed' });
        h.repaintStatic();
      }),
    );
  }

  private dispatch(act: MathAction): void {
    const before = this.h.state().mathUnsaved;
    const patch = reduceMath(sliceOf(this.h.state()), act);
    if (Object.keys(patch).length > 0) this.h.set(patch);
    const after = this.h.state().mathUnsaved;
    if (after !== before) this.h.store?.save(after);
  }

  private get edit(): MathEditState | null {
    return this.h.state().mathEdit;
  }

  // ---- context ----

  setMathLevel(level: MathUiLevel): void {
    this.level = level;
  }

  mathLevel = (): MathUiLevel | null => this.level;

  setMathContext(input: MathCtxInput): void {
    this.ctxInput = { ...this.ctxInput, ...input };
  }

  typingNow(): TypingContext {
    const ctx = typingCtx(this.ctxInput, this.level);
    const chosen = this.h.state().options.mathFamily;
    const family = chosen ? SUBJECT_FAMILY[chosen] : undefined;
    return family ? { ...ctx, family } : ctx;
  }

  mathFamily = (): Family => this.typingNow().family;
  classMathFamily = (): Family => this.ctxInput.family ?? 'MATH';
  mathGrade = (): number => this.typingNow().grade;

  warmMath(): void {
    if (!this.h.runtime.ready()) this.h.runtime.request();
  }

  // ---- reading ----

  mathOutput = (): EditOutput | null => (this.edit ? this.output : null);
  mathRejected = (): string | null => (this.edit ? this.rejected : null);
  /** The open formula's place was chosen by the engine, not by a tap. */
  mathAuto = (): boolean => !!this.edit && this.auto;

  /** Editable as a formula: one run, a formula, not locked, the viewer's to touch. */
  editable(o: BObject | null | undefined, pageId: string): boolean {
    return !!o && o.type === ObjectType.TEXT && o.props.runs?.length === 1 && !!o.props.runs[0]!.math && !o.props.locked && this.h.mayTouch(o.id, pageId);
  }

  private hitFormula(x: number, y: number): BObject | null {
    const pageId = this.h.state().viewPageId;
    const page = this.h.page(pageId);
    if (!page) return null;
    const hit = topAt(page, x, y, MATH_TAP_TOL);
    return hit && this.editable(hit, pageId) ? hit : null;
  }

  // ---- opening ----

  private newSize(): number {
    return Math.max(this.h.state().fontSize, MATH_NEW_MIN);
  }

  private openMath(x: number, y: number, from?: BObject, inline?: Omit<MathInline, 'rest' | 'before'> & { style: RunStyle }): boolean {
    const h = this.h;
    const s = h.state();
    const pageId = s.viewPageId;
    if (!h.page(pageId) || !h.writable()) return false;
    if (!h.runtime.ready()) {
      h.runtime.request();
      return false;
    }
    const style = inline ? inline.style : from ? textStyleOf(from.props) : { color: s.color, fontSize: this.newSize(), bold: s.bold, italic: false };
    const latex = inline ? (inline.orig?.math ?? '') : (from?.props.runs?.[0]?.math ?? '');
    this.forgetCancel();
    const opened = h.runtime.open(this.typingNow(), latex, { size: Math.round(style.fontSize * 1000), bold: style.bold, showSlots: true });
    if (!opened.ok) return false;
    this.releaseMath();
    this.orig = latex;
    this.session = opened.value.session;
    this.output = opened.value.output;
    this.rejected = null;
    this.auto = false;
    this.inline = inline ? { te: inline.te, at: inline.at, replace: inline.replace, orig: inline.orig, rest: null, before: false } : null;
    this.dispatch({
      a: 'open',
      edit: { id: from?.id ?? h.newId(), pageId, fresh: !from, x, y, color: style.color, fontSize: style.fontSize, bold: style.bold, rev: 0, lost: false },
    });
    h.clearSelection();
    h.repaintStatic();
    return true;
  }

  private openAt(o: BObject, x: number, y: number): boolean {
    const [ax = 0, ay = 0] = o.props.points ?? [];
    if (!this.openMath(ax, ay, o)) return false;
    const out = this.output;
    if (out) {
      const fs = textStyleOf(o.props).fontSize;
      const base = ay + mathBaseline(fs, out.layout.ascent, out.layout.descent);
      this.run({ cmd: 'hitTest', x: Math.round((x - ax) * 1000), y: Math.round((y - base) * 1000), extend: false });
    }
    return true;
  }

  private openWithReselect(o: BObject): boolean {
    const [ax = 0, ay = 0] = o.props.points ?? [];
    if (!this.openMath(ax, ay, o)) return false;
    this.reselect = o.id;
    return true;
  }

  private openDirect(o: BObject): boolean {
    if (!this.openWithReselect(o)) return false;
    const e = this.edit!;
    this.h.set({ mathEdit: { ...e, direct: true } });
    this.h.repaintStatic();
    return true;
  }

  tapMath(x: number, y: number): 'new' | 'edit' | 'none' {
    const h = this.h;
    if (!h.writable()) return 'none';
    h.finishText();
    const pageId = h.state().viewPageId;
    const page = h.page(pageId)!;
    const hit = topAt(page, x, y, MATH_TAP_TOL);
    if (hit && this.editable(hit, pageId)) return this.openAt(hit, x, y) ? 'edit' : 'none';
    if (hit && hit.type === ObjectType.TEXT && !hit.props.locked && h.mayTouch(hit.id, pageId)) {
      this.finishMath();
      if (h.tapText(x, y) !== 'edit') return 'none';
      const te = h.textEdit();
      if (te) {
        te.mathAsk++;
        h.publishText();
      }
      return 'edit';
    }
    this.finishMath();
    return this.openMath(x, y - this.newSize() / 2) ? 'new' : 'none';
  }

  /** A press with the select tool: the second on the same formula within the double-tap time opens it on the board. */
  pressMath(x: number, y: number, shift: boolean): 'tap' | null {
    if (shift || !this.h.runtime.ready()) return null;
    const o = this.hitFormula(x, y);
    if (!o) return null;
    const t = this.h.now();
    const last = this.lastTap;
    if (last && last.id === o.id && t - last.at <= DOUBLE_TAP_MS) {
      this.lastTap = null;
      return this.openDirect(o) ? 'tap' : null;
    }
    this.lastTap = { id: o.id, at: t };
    return null;
  }

  editMathAt(x: number, y: number): boolean {
    if (!this.h.writable()) return false;
    const o = this.hitFormula(x, y);
    if (!o) return false;
    this.h.clearSelection();
    return this.openDirect(o);
  }

  /** A tap with the text tool: "open" when it opened a formula, "wait" when the module must load first, else null (the text tool's own). */
  textTapMath(x: number, y: number): 'open' | 'wait' | null {
    const page = this.h.page(this.h.state().viewPageId);
    const hit = page ? topAt(page, x, y, MATH_TAP_TOL) : null;
    if (!hit || hit.type !== ObjectType.TEXT || !hit.props.runs?.some((r) => r.math)) return null;
    if (!this.h.runtime.ready()) {
      this.h.runtime.request();
      return 'wait';
    }
    const o = this.hitFormula(x, y);
    return o && this.h.writable() && this.openAt(o, x, y) ? 'open' : null;
  }

  selectionIsMath(): boolean {
    const s = this.h.state();
    if (s.selection.length !== 1 || !this.h.runtime.ready()) return false;
    return this.editable(this.h.page(s.viewPageId)?.objects.get(s.selection[0]!), s.viewPageId);
  }

  editSelectedMath(): boolean {
    if (!this.selectionIsMath() || !this.h.writable()) return false;
    const s = this.h.state();
    const o = this.h.page(s.viewPageId)!.objects.get(s.selection[0]!)!;
    this.h.clearSelection();
    return this.openWithReselect(o);
  }

  /** The formula button: inside a text box, asks the box to insert at its caret. Answers whether it acted. */
  pickMath(): boolean {
    const te = this.h.textEdit();
    if (te && !this.edit && this.h.writable() && this.h.runtime.ready()) {
      te.mathAsk++;
      this.h.publishText();
      return true;
    }
    return false;
  }

  insertMathHere(at?: number, end?: number): boolean {
    const h = this.h;
    if (!h.writable()) return false;
    if (!h.runtime.ready()) {
      h.runtime.request();
      return false;
    }
    const te = h.textEdit();
    if (te) {
      const len = te.text.length;
      const a = Math.max(0, Math.min(len, at ?? len));
      const z = Math.max(a, Math.min(len, end ?? a));
      return this.openInline(te, a, z - a, null);
    }
    this.finishMath();
    const s = this.newSize();
    const p = this.placeMath({ w: 6 * s, h: 2.5 * s });
    if (!p || !this.openMath(p.x, p.y)) return false;
    this.auto = true;
    return true;
  }

  private openInline(te: TextEdit, at: number, replace: number, run: BRun | null): boolean {
    const lines = Math.max(1, te.text.split('\n').length);
    const style = run ? { color: run.color, fontSize: run.fontSize, bold: run.bold, italic: false } : { color: te.color, fontSize: te.fontSize, bold: te.bold, italic: false };
    const below = te.y + lines * 1.25 * te.fontSize;
    const snapshot = copyEdit(te);
    // The box is only taken out once the editor is open: a failure leaves it as it was.
    if (!this.openMath(te.x, below + 0.25 * te.fontSize, undefined, { te: snapshot, at, replace, orig: run, style })) return false;
    this.h.detachText();
    this.h.set({ mathEdit: { ...this.edit!, below } });
    this.h.draft();
    return true;
  }

  editMathRunAt(offset: number, caret: 'end' | 'start' | { x: number; y: number }): boolean {
    const te = this.h.textEdit();
    if (!te) return false;
    let start = 0;
    for (const r of te.runs) {
      const end = start + r.text.length;
      if (r.math && offset >= start && offset <= end) {
        if (!this.openInline(te, start, r.text.length, r)) return false;
        if (caret === 'start') this.run({ cmd: 'key', text: 'Home' });
        else if (caret !== 'end') this.run({ cmd: 'hitTest', x: caret.x, y: caret.y, extend: false });
        return true;
      }
      start = end;
    }
    return false;
  }

  // ---- commands ----

  /** A command on the session without its after-effects; the output when it went through. */
  private run(command: EditCommand): EditOutput | null {
    const s = this.session;
    if (!s) return null;
    const res = s.exec(command);
    if (res.ok) {
      this.output = res.value;
      return res.value;
    }
    return null;
  }

  mathExec(command: EditCommand): EditOutput | null {
    const e = this.edit;
    const s = this.session;
    if (!e || !s) return null;
    const res = s.exec(command);
    if (!res.ok) {
      if (s.alive) {
        this.rejected = res.reason;
        return null;
      }
      this.dispatch({ a: 'lost' });
      return this.output;
    }
    this.rejected = null;
    this.output = res.value;
    this.dispatch({ a: 'changed' });
    if ((command.cmd === 'toColumn' || command.cmd === 'insertTemplate') && res.value.calc) this.reseatFreshMath(res.value);
    this.sendDraft();
    if (res.value.done) this.finishMath();
    else if (res.value.exitText) this.exitMathToText();
    return res.value;
  }

  mathUndoStep(kind: 'undo' | 'redo'): EditOutput | null {
    const s = this.session;
    let prev = this.output;
    if (!this.edit || !s || !prev) return null;
    let last: EditOutput | null = null;
    for (let i = 0; i < MATH_UNDO_HOPS; i++) {
      const res = s.exec({ cmd: kind });
      if (!res.ok) {
        if (!s.alive) this.dispatch({ a: 'lost' });
        break;
      }
      last = res.value;
      if (hopStops(prev, res.value)) break;
      prev = res.value;
    }
    if (!last) return null;
    this.output = last;
    this.dispatch({ a: 'changed' });
    this.sendDraft();
    return last;
  }

  private sendDraft(): void {
    // A standalone formula shows nothing elsewhere until it is committed.
    if (this.inline) this.h.draft();
  }

  /** The host box's draft while a formula inside it is edited: its content as it was at opening. */
  draftSource(): DraftSource | null {
    const i = this.inline;
    if (!i || !this.edit) return null;
    const t = i.te;
    return { id: t.id, pageId: t.pageId, fresh: t.fresh, x: t.x, y: t.y, color: t.color, fontSize: t.fontSize, bold: t.bold, italic: t.italic, text: t.text, runs: t.runs, math: true };
  }

  // ---- restyle ----

  restyle(patch: { color?: string; fontSize?: number }): boolean {
    const e = this.edit;
    if (!e) return false;
    if (patch.color !== undefined && patch.color !== e.color) this.dispatch({ a: 'style', patch: { color: patch.color } });
    const size = patch.fontSize;
    if (size !== undefined && size > 0 && size !== e.fontSize) {
      const s = this.session;
      if (s?.alive) {
        const built = s.exec({ cmd: 'buildUp' });
        const latex = built.ok ? built.value.latex : s.snapshot().latex;
        const opened = this.h.runtime.open(this.typingNow(), latex, { size: Math.round(size * 1000), bold: e.bold, showSlots: true });
        // A failed reopening keeps the old session and the old size.
        if (opened.ok) {
          s.close();
          this.session = opened.value.session;
          this.output = opened.value.output;
          this.dispatch({ a: 'style', patch: { fontSize: size } });
        }
      } else {
        this.dispatch({ a: 'style', patch: { fontSize: size } });
      }
    }
    this.sendDraft();
    return true;
  }

  // ---- place ----

  placeMath(box: { w: number; h: number }, snap = 0): { x: number; y: number } | null {
    if (!this.h.writable()) return null;
    return this.h.space.placeMath(this.h.state().viewPageId, box, snap);
  }

  takenRects = (pageId: string, skip?: string): PlaceRect[] => this.h.space.takenRects(pageId, skip);
  bgInk = (pageId: string): PlaceRect[] => this.h.space.bgInk(pageId);
  freeMathProps = (pageId: string, id: string, props: BProps): BProps => this.h.space.freeMathProps(pageId, id, props);

  reseatFreshMath(out: EditOutput): void {
    const e = this.edit;
    if (!e || !e.fresh || this.inline) return;
    const size = { w: out.layout.w / 1000, h: (out.layout.ascent + out.layout.descent) / 1000 + 0.25 * e.fontSize };
    const to = this.h.space.reseat(e.pageId, e.id, e, size);
    if (to) this.dispatch({ a: 'move', x: to.x, y: to.y });
  }

  keepMathInPage(w: number, h: number): void {
    const e = this.edit;
    if (!e || this.inline) return;
    const to = this.h.space.keepInPage(e, w, h);
    if (!to) return;
    this.dispatch({ a: 'move', x: to.x, y: to.y });
    this.sendDraft();
  }

  mathAreaTaken(rect: PlaceRect): boolean {
    const e = this.edit;
    return this.h.space.areaTaken(e?.pageId ?? this.h.state().viewPageId, rect, e && !e.fresh ? e.id : null);
  }

  // ---- inside text ----

  inlineHost(): { te: TextEdit; runs: BRun[]; at: number } | null {
    const i = this.inline;
    if (!i || !this.edit) return null;
    if (!i.rest) {
      const len = i.te.text.length;
      i.rest = packRuns([...sliceRuns(i.te.runs, 0, i.at), ...sliceRuns(i.te.runs, i.at + i.replace, len)]);
    }
    return { te: i.te, runs: i.rest, at: i.at };
  }

  placeInlineMath(x: number, y: number, below?: number): void {
    const e = this.edit;
    if (!e || !this.inline) return;
    const near = (a: number, b: number | undefined) => b === undefined || Math.abs(a - b) < 0.25;
    if (near(x, e.x) && near(y, e.y) && (below === undefined || near(below, e.below))) return;
    this.dispatch({ a: 'move', x, y, ...(below !== undefined ? { below } : {}) });
  }

  leaveInlineMath(side: 'before' | 'after'): void {
    if (!this.inline) return;
    this.inline.before = side === 'before';
    this.finishMath();
  }

  private resumeText(i: MathInline, run: BRun | null): void {
    const len = i.te.text.length;
    const runs = packRuns([...sliceRuns(i.te.runs, 0, i.at), ...(run ? [run] : []), ...sliceRuns(i.te.runs, i.at + i.replace, len)]);
    const te: TextEdit = {
      ...i.te,
      runs,
      text: runs.map((r) => r.text).join(''),
      sel: null,
      caretAt: i.at + (run && !i.before ? run.text.length : 0),
      styleRev: i.te.styleRev + 1,
      hitAt: null,
    };
    this.h.resumeText(te);
    this.h.repaintStatic();
  }

  // ---- states shown ----

  /** The box shows the result while the board keeps the old formula. */
  mathQuiet(): boolean {
    const e = this.edit;
    return !!e && !e.direct && !e.lost && !this.output?.calc && !this.inline;
  }

  /** The formula the editor draws in place, left out of the static layer. */
  skipped(): string | null {
    const e = this.edit;
    if (!e || e.fresh || this.inline) return null;
    return e.direct || e.lost || this.output?.calc ? e.id : null;
  }

  mathOpenBox(): void {
    if (!this.edit?.direct) return;
    this.unhold();
    this.dispatch({ a: 'boxed' });
    this.h.repaintStatic();
  }

  /** The undo and redo buttons act on an open formula that is not lost. */
  historyOf(s: Pick<EngineState, 'canUndo' | 'canRedo' | 'mathEdit'>): { canUndo: boolean; canRedo: boolean } {
    return historyWithMath(s);
  }

  /** The direct editor's word on its source: broken, with the formula to keep, or fine (null). */
  mathHold(latex: string | null): void {
    this.held = this.edit?.direct ? latex : null;
  }

  /**
   * The editor closes (or leaves the board) by another way than its own
   * buttons while its source is broken: the session goes back to the last
   * correct formula, and the student is told their change was not kept.
   */
  private unhold(): void {
    const held = this.held;
    this.held = null;
    // A session that died shows its own text-only mode; nothing can be set back there.
    if (held === null || !this.edit?.direct || !this.session?.alive) return;
    if (this.output?.latex !== held) this.run({ cmd: 'setLatex', latex: held });
    this.h.notice?.('bMathKept');
  }

  // ---- commit ----

  private mathFinal(): { final: MathFinal; lost: boolean } {
    const s = this.session;
    if (!s) return { final: { latex: '', text: '', wide: false }, lost: true };
    if (s.alive) {
      const built = s.exec({ cmd: 'buildUp' });
      if (built.ok) return { final: { latex: built.value.latex, text: built.value.text, wide: built.value.layout.w / 1000 > BOARD_W }, lost: false };
    }
    // A session that died still knows its last formula: committed as a formula, the server checks it.
    const snap = s.snapshot();
    return { final: { latex: snap.latex, text: snap.text || snap.pending, wide: false }, lost: true };
  }

  private releaseMath(): void {
    this.held = null;
    this.session?.close();
    this.session = null;
    this.output = null;
  }

  finishMath(onlyId?: string): void {
    const e = this.edit;
    if (!e || (onlyId !== undefined && onlyId !== e.id)) return;
    const h = this.h;
    this.unhold();
    const { final } = this.mathFinal();
    const reselect = this.reselect === e.id && h.state().tool !== 'math';
    const inline = this.inline;
    this.reselect = null;
    this.releaseMath();
    this.inline = null;
    this.dispatch({ a: 'close' });
    const page = h.page(e.pageId);
    const obj = page?.objects.get(e.id);
    const plan = commitPlan(final, { inline: !!inline, writable: !!page && h.writable() && h.state().viewPageId === e.pageId, fresh: e.fresh, exists: !!obj });
    const run = mathRun(final, e);
    switch (plan.kind) {
      case 'inline':
        this.resumeText(inline!, finalEmpty(final) ? null : run);
        return;
      case 'nowhere':
        h.repaintStatic();
        return;
      case 'nothing':
        h.repaintStatic();
        return;
      case 'delete':
        sendTextProps(this.h, page!, e.pageId, obj!, null);
        return;
      case 'toolarge':
        this.keep(e, 'toolarge', final);
        h.repaintStatic();
        return;
      case 'add': {
        const id = e.fresh ? e.id : h.newId();
        const props = h.space.freeMathProps(e.pageId, id, fitText(withRuns({ points: [e.x, e.y] }, [run])));
        if (propsTooLarge(props)) return void (this.keep(e, 'toolarge', final), h.repaintStatic());
        this.dispatch({ a: 'unkeep', id: e.id });
        h.addObject(e.pageId, { id, type: ObjectType.TEXT, groupId: '', zKey: nextZKey(page!, h.now()), props });
        return;
      }
      case 'set': {
        const next = fitText(withRuns({ ...obj!.props, points: [e.x, e.y, ...(obj!.props.points ?? []).slice(2)] }, [run]));
        if (propsTooLarge(next)) return void (this.keep(e, 'toolarge', final), h.repaintStatic());
        this.dispatch({ a: 'unkeep', id: e.id });
        if (sameText(next, obj!.props)) h.repaintStatic();
        else sendTextProps(this.h, page!, e.pageId, obj!, next);
        if (reselect && page!.objects.has(e.id)) h.select(e.id);
        return;
      }
    }
  }

  private keep(e: MathEditState, reason: MathUnsaved['reason'], f: MathFinal): void {
    this.dispatch({ a: 'keep', entry: { id: e.id, pageId: e.pageId, reason, x: e.x, y: e.y, color: e.color, fontSize: e.fontSize, bold: e.bold, latex: f.latex, text: f.text } });
  }

  private exitMathToText(): void {
    const e = this.edit;
    if (!e) return;
    const out = this.output;
    const inline = !!this.inline;
    const height = Math.max(out ? (out.layout.ascent + out.layout.descent) / 1000 : 0, e.fontSize);
    this.finishMath();
    if (inline || !this.h.writable() || this.h.textEdit()) return;
    this.h.openTextBox(e.x, Math.min(e.y + height + 0.25 * e.fontSize, BOARD_H - e.fontSize), { color: e.color, fontSize: e.fontSize, bold: e.bold, italic: false });
  }

  /** Closes the editor without a commit: the page was followed away or deleted. */
  dropMath(): void {
    const e = this.edit;
    if (!e) return;
    this.unhold();
    const inline = this.inline;
    this.releaseMath();
    this.inline = null;
    this.reselect = null;
    this.dispatch({ a: 'close' });
    if (inline) this.h.resumeText(inline.te);
    this.h.repaintStatic();
  }

  // ---- cancel, delete, notices ----

  cancelMath(): void {
    const e = this.edit;
    if (!e) return;
    const inline = this.inline;
    const latex = this.output?.latex ?? this.session?.snapshot().latex ?? '';
    this.releaseMath();
    this.inline = null;
    this.reselect = null;
    this.dispatch({ a: 'close' });
    if (inline) {
      this.resumeText(inline, inline.orig);
      return;
    }
    this.h.repaintStatic();
    if (latex === this.orig || latex.replace(/\\square/g, '').trim() === '') return;
    this.cancel = { pageId: e.pageId, x: e.x, y: e.y, fromId: e.fresh ? null : e.id, latex };
    if (this.cancelTimer !== null) this.h.timers.clearTimeout(this.cancelTimer);
    this.cancelTimer = this.h.timers.setTimeout(() => this.forgetCancel(), MATH_CANCEL_MS);
    this.dispatch({ a: 'cancelled' });
  }

  private forgetCancel(): void {
    if (this.cancelTimer !== null) this.h.timers.clearTimeout(this.cancelTimer);
    this.cancelTimer = null;
    this.cancel = null;
    this.dispatch({ a: 'cancelGone' });
  }

  hasCancelled = (): boolean => this.cancel !== null;

  restoreCancelledMath(): boolean {
    const snap = this.cancel;
    this.forgetCancel();
    const h = this.h;
    if (!snap || this.edit || !h.writable() || h.state().viewPageId !== snap.pageId) return false;
    let from: BObject | undefined;
    if (snap.fromId) {
      from = h.page(snap.pageId)?.objects.get(snap.fromId);
      if (!from || !this.editable(from, snap.pageId)) return false;
    }
    if (!this.openMath(snap.x, snap.y, from)) return false;
    this.mathExec({ cmd: 'setLatex', latex: snap.latex });
    return true;
  }

  deleteEditingMath(): void {
    const e = this.edit;
    if (!e || this.inline) return;
    this.releaseMath();
    this.reselect = null;
    this.dispatch({ a: 'close' });
    const page = this.h.page(e.pageId);
    const obj = page?.objects.get(e.id);
    if (page && obj && !e.fresh) sendTextProps(this.h, page, e.pageId, obj, null);
    else this.h.repaintStatic();
  }

  noteMath(kind: MathNoticeKind): void {
    this.dispatch({ a: 'note', kind });
    if (this.noteTimer !== null) this.h.timers.clearTimeout(this.noteTimer);
    this.noteTimer = this.h.timers.setTimeout(() => {
      this.noteTimer = null;
      this.dispatch({ a: 'noteGone' });
    }, MATH_CANCEL_MS);
  }

  undoNotedMath(): void {
    if (this.noteTimer !== null) this.h.timers.clearTimeout(this.noteTimer);
    this.noteTimer = null;
    this.dispatch({ a: 'noteGone' });
    this.h.undoBoard();
  }

  /** Undo from the board's buttons: an open formula steps itself; right after a cancel, the cancelled formula comes back. */
  undo(): boolean | null {
    if (this.edit) return this.edit.lost ? null : (this.mathUndoStep('undo'), true);
    if (this.cancel && this.restoreCancelledMath()) return true;
    return null;
  }

  redo(): boolean | null {
    if (this.edit && !this.edit.lost) return (this.mathUndoStep('redo'), true);
    return null;
  }

  // ---- paste ----

  pasteIntoMath(text: string, html: string): boolean {
    if (!this.edit || this.edit.lost || !this.session?.alive) return false;
    const t = text.replace(/\r\n?/g, '\n').trim();
    const m = html.trim();
    if (!t && !m) return false;
    return this.mathExec({ cmd: 'paste', text: t, html }) !== null;
  }

  classifyPaste = (text: string, html: string): BRun[] | null => classifyPaste(this.h, this.typingNow(), text, html);
  runsOfPaste = (parts: readonly { kind: 'math' | 'text'; text: string }[], style: RunStyle): BRun[] => runsOfPaste(this.h, parts, style);
  boardPasteRuns = (text: string, html: string, style: RunStyle): BRun[] | null => classifyBoardPaste(this.h, this.typingNow(), text, html, style);

  // ---- unsaved formulas ----

  /** A refused op: a formula in it stays on the board as unsaved. True when one was kept. */
  recordMathUnsaved = (op: Op | null, reason: RejectReason): boolean => recordMathUnsaved(op, reason, (a) => this.dispatch(a));

  /** Write access is going: a live standalone formula is kept for later, and the editor closes. True when one was kept. */
  keepMathDraft(): boolean {
    const e = this.edit;
    if (!e) return false;
    let kept = false;
    this.unhold();
    // A formula inside text goes with its text box.
    if (!this.inline && !e.lost && this.session?.alive) {
      const { final, lost } = this.mathFinal();
      if (!lost && !finalEmpty(final)) {
        this.keep(e, 'noperm', final);
        kept = true;
      }
    }
    this.dropMath();
    return kept;
  }

  /** Write access came back: formulas kept for lack of it are sent by themselves. */
  resendMathNoPerm = (): void => resendMathNoPerm(this.h, (a) => this.dispatch(a));

  hasNoPerm = (): boolean => this.h.state().mathUnsaved.some((u) => u.reason === 'noperm');

  mathUnsavedAct(id: string, act: 'fix' | 'again' | 'drop'): void {
    const h = this.h;
    const u = h.state().mathUnsaved.find((x) => x.id === id);
    if (!u) return;
    this.dispatch({ a: 'unkeep', id });
    if (act === 'drop' || !h.writable()) return;
    if (!h.runtime.ready()) return void h.runtime.request();
    h.finishText();
    this.finishMath();
    const opened = h.runtime.open(this.typingNow(), u.latex, { size: Math.round(u.fontSize * 1000), bold: u.bold, showSlots: true });
    if (!opened.ok) return;
    this.releaseMath();
    this.forgetCancel();
    this.session = opened.value.session;
    this.output = opened.value.output;
    this.orig = u.latex;
    this.rejected = null;
    this.inline = null;
    const viewed = h.state().viewPageId;
    const pageId = h.page(viewed) ? viewed : u.pageId;
    const exists = act === 'fix' && !!h.page(pageId)?.objects.get(u.id);
    this.dispatch({
      a: 'open',
      edit: { id: exists ? u.id : h.newId(), pageId, fresh: !exists, x: u.x, y: u.y, color: u.color, fontSize: u.fontSize, bold: u.bold, rev: 0, lost: false },
    });
    h.repaintStatic();
  }

  dispose(): void {
    this.releaseMath();
    for (const off of this.offs) off();
    if (this.cancelTimer !== null) this.h.timers.clearTimeout(this.cancelTimer);
    if (this.noteTimer !== null) this.h.timers.clearTimeout(this.noteTimer);
  }
}
