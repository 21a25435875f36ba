// The state of a formula edited in place: its source, the open token, the
// error, and what each change, finish and leave does to the editing session.

import type { EditCommand, EditOutput } from '../edit-record';
import type { MathNoticeKind } from '../mathedit';
import type { MathResult } from '../ops';
import type { SourceIssue } from '../source';
import { replaceToken, sourceTokens, type SourceToken } from './tokens';

/** How long every tappable token glows after opening, ms. */
export const PULSE_MS = 900;
/** Focus that went nowhere gets this long to land inside again before the editor leaves, ms. */
export const LEAVE_NOWHERE_MS = 80;

/** The engine operations direct editing uses. */
export interface DirectEngine {
  mathExec(command: EditCommand): EditOutput | null;
  mathUndoStep(kind: 'undo' | 'redo'): EditOutput | null;
  finishMath(): void;
  cancelMath(): void;
  noteMath(kind: MathNoticeKind): void;
  mathOpenBox(): void;
  /**
   * The source has an error (the formula to keep if the editor is closed
   * from outside) or has none again (null).
   */
  mathHold(latex: string | null): void;
}

/** The source conversions and the checker (the formula module in the app, doubles in tests). */
export interface DirectSource {
  toLatex(source: string): MathResult<string>;
  fromLatex(latex: string): MathResult<string>;
  check(source: string): MathResult<SourceIssue[]>;
}

export interface DirectTexts {
  issue(issue: SourceIssue): string;
  /** The source does not convert and the checker names nothing. */
  unreadable: string;
  /** A refused finish: the error and how to get out. */
  refused(err: string): string;
}

export type FinishResult = 'done' | 'cancelled' | 'refused';

const BLANK = /^(?:\\square|\s)*$/;

/** The source the editor starts from: empty for a blank formula, else the source form (or the LaTeX itself). */
export function initialSource(latex: string, src: DirectSource): string {
  if (BLANK.test(latex)) return '';
  const r = src.fromLatex(latex);
  return r.ok ? r.value : latex;
}

export interface DirectView {
  source: string;
  tokens: readonly SourceToken[];
  /** The message line's error, when there is one. */
  error: string | null;
  open: { index: number; value: string } | null;
  /** Counts refused finishes: the bar shakes on each. */
  shake: number;
}

export class DirectSession {
  private v: DirectView;
  private err: string | null = null;
  private refusedErr = false;
  private readonly atOpen: string;
  private sent: string;
  /** The formula the session last had while the source had no error. */
  private good: string;
  private readonly firstSource: string;
  private readonly listeners = new Set<() => void>();

  constructor(
    private readonly engine: DirectEngine,
    private readonly src: DirectSource,
    private readonly texts: DirectTexts,
    latex: string,
  ) {
    this.atOpen = latex;
    this.sent = latex;
    this.good = latex;
    const source = initialSource(latex, src);
    this.firstSource = source;
    this.v = { source, tokens: sourceTokens(source), error: null, open: null, shake: 0 };
    this.err = this.checkText(source, true);
    this.v = { ...this.v, error: this.err };
  }

  /** After each change: remember a correct formula, or tell the engine what to keep while the source is broken. */
  private settle(): void {
    if (this.err === null) this.good = this.sent;
    // An error the formula had from the start is not the student's change.
    this.engine.mathHold(this.err !== null && this.v.source !== this.firstSource ? this.good : null);
  }

  view = (): DirectView => this.v;

  subscribe = (cb: () => void): (() => void) => {
    this.listeners.add(cb);
    return () => void this.listeners.delete(cb);
  };

  private put(patch: Partial<DirectView>): void {
    this.v = { ...this.v, ...patch };
    this.listeners.forEach((cb) => cb());
  }

  /** The LaTeX last set on the session. */
  latexSent = (): string => this.sent;

  private checkText(source: string, converts: boolean): string | null {
    const issues = this.src.check(source);
    const first = issues.ok ? issues.value[0] : undefined;
    if (first) return this.texts.issue(first);
    return converts ? null : this.texts.unreadable;
  }

  /** Every change of the source: set on the session when it converts, then checked. */
  setSource(source: string): void {
    if (source === this.v.source) return;
    const conv = this.src.toLatex(source);
    // A formula the session refuses is no more set than one that does not convert.
    const out = conv.ok ? this.engine.mathExec({ cmd: 'setLatex', latex: conv.value }) : null;
    if (out) this.sent = out.latex;
    this.err = this.checkText(source, out !== null);
    this.refusedErr = false;
    this.put({ source, tokens: sourceTokens(source), error: this.err });
    this.settle();
  }

  /** The session's LaTeX as it now is: from elsewhere (undo, redo) the source is rebuilt from it. */
  latexChanged(latex: string): void {
    if (latex === this.sent) return;
    this.sent = latex;
    const source = initialSource(latex, this.src);
    this.err = this.checkText(source, true);
    this.refusedErr = false;
    this.put({ source, tokens: sourceTokens(source), error: this.err, open: null });
    this.settle();
  }

  undoStep(kind: 'undo' | 'redo'): void {
    const out = this.engine.mathUndoStep(kind);
    if (out) this.latexChanged(out.latex);
  }

  openToken(index: number): void {
    this.applyOpen();
    const t = this.v.tokens[index];
    if (t) this.put({ open: { index, value: t.text } });
  }

  typeToken(value: string): void {
    if (this.v.open) this.put({ open: { ...this.v.open, value } });
  }

  closeToken(): void {
    if (this.v.open) this.put({ open: null });
  }

  /** Applies the open token's value, if any, and closes it. */
  applyOpen(): void {
    const o = this.v.open;
    if (!o) return;
    const t = this.v.tokens[o.index];
    this.put({ open: null });
    if (t) this.setSource(replaceToken(this.v.source, t, o.value));
  }

  /** Applies and opens the next (1) or previous (-1) token, round the whole list. */
  stepToken(dir: 1 | -1): void {
    const o = this.v.open;
    const n = this.v.tokens.length;
    if (!o || n === 0) return;
    this.applyOpen();
    // A replacement can change the count (3,5 → 3): step from the same place.
    const at = Math.min(o.index, this.v.tokens.length - 1);
    const m = this.v.tokens.length;
    if (m === 0) return;
    const next = (((at + dir) % m) + m) % m;
    this.openToken(next);
  }

  finish(): FinishResult {
    this.applyOpen();
    if (this.err) {
      this.refusedErr = true;
      this.put({ error: this.texts.refused(this.err), shake: this.v.shake + 1 });
      return 'refused';
    }
    if (this.v.source.trim() === '') {
      this.engine.cancelMath();
      return 'cancelled';
    }
    this.engine.finishMath();
    if (this.sent !== this.atOpen) this.engine.noteMath('edited');
    return 'done';
  }

  cancel(): void {
    this.engine.cancelMath();
  }

  openBox(): void {
    this.applyOpen();
    this.engine.mathOpenBox();
  }

  /**
   * Focus left the editor. With an error the edit stays open with the
   * refusal message rather than being thrown away: the student's change is
   * kept on screen and Esc still restores the old formula.
   */
  leave(): FinishResult {
    return this.finish();
  }
}
