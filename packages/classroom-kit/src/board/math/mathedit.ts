// Formula editing on the board, the pure half: the typing context of the
// class, the records the engine state publishes, the reducer that moves
// them, and the decisions of a commit, of an undo hop and of a refusal.
// The engine's effects (sessions, ops, drafts, timers) are in
// mathedit-effects.ts.

import { RejectReason } from '../../generated/moravine/collab/v1/op_pb';
import type { BProps } from '../model/types';
import { FAMILIES, type Family, type TypingContext } from './api';
import type { EditOutput } from './edit-record';

export { MATH_DRAFT_MS } from '../engine/text-drafts';

/** Smallest font size of a new formula (board units): the fourth text size. */
export const MATH_NEW_MIN = 56;
/** Editor steps tried per undo or redo. */
export const MATH_UNDO_HOPS = 8;
/** Life of the strips after a cancel or a commit, and of the cancel snapshot. */
export const MATH_CANCEL_MS = 4_000;
/** A second press on the same formula with the select tool within this opens it. */
export const DOUBLE_TAP_MS = 350;
/** Smallest on-screen width of the gap kept for a formula inside text. */
export const MATH_MIN_W_PX = 40;
/** Hit tolerance of formula taps. */
export const MATH_TAP_TOL = 4;

export type MathUiLevel = 'G1_2' | 'G3_5' | 'G6_12';
export const GRADE_OF_LEVEL: Readonly<Record<MathUiLevel, number>> = { G1_2: 2, G3_5: 4, G6_12: 9 };

export interface MathCtxInput {
  /** 1 to 12; 0 or absent: unknown. */
  grade?: number;
  family?: Family;
  label?: string;
  lang?: 'vi' | 'en';
}

/** The part of the room entry the context is read from. */
export interface MathEntryLike {
  grade?: number | null;
  gradeHint?: number | null;
  subjectFamily?: string | null;
  subjectName?: string | null;
  language?: string | null;
}

export const familyOfName = (name: string | null | undefined): Family | undefined =>
  (FAMILIES as readonly string[]).includes(name ?? '') ? (name as Family) : undefined;

const validGrade = (g: number | null | undefined): g is number => typeof g === 'number' && Number.isInteger(g) && g >= 1 && g <= 12;

export function mathContextOf(entry: MathEntryLike | null | undefined): MathCtxInput | undefined {
  if (!entry) return undefined;
  const g = entry.grade ?? entry.gradeHint ?? 0;
  const out: MathCtxInput = { grade: validGrade(g) ? g : 0, label: entry.subjectName ?? '', lang: entry.language === 'EN' ? 'en' : 'vi' };
  const family = familyOfName(entry.subjectFamily);
  if (family) out.family = family;
  return out;
}

export function typingCtx(input: MathCtxInput | null | undefined, level: MathUiLevel | null): TypingContext {
  const grade = input?.grade !== undefined ? input.grade : level ? GRADE_OF_LEVEL[level] : 0;
  return { grade, family: input?.family ?? 'MATH', label: input?.label ?? '', language: input?.lang ?? 'vi' };
}

/** The undo and redo buttons: the board's steps, or those of an open formula that is not lost. */
export function historyWithMath(s: { canUndo: boolean; canRedo: boolean; mathEdit: { lost: boolean } | null }): { canUndo: boolean; canRedo: boolean } {
  const live = !!s.mathEdit && !s.mathEdit.lost;
  return { canUndo: s.canUndo || live, canRedo: s.canRedo || live };
}

/** Grades 1 to 3: shorter sentences in the panels. */
export const isKidGrade = (grade: number): boolean => grade >= 1 && grade <= 3;

export interface MathEditState {
  id: string;
  pageId: string;
  fresh: boolean;
  x: number;
  y: number;
  color: string;
  fontSize: number;
  bold: boolean;
  rev: number;
  lost: boolean;
  /** A formula inside text: the bottom edge of the host box. */
  below?: number;
  /** Edited directly on the board instead of in the box. */
  direct?: boolean;
}

export type MathUnsavedReason = 'invalid' | 'toolarge' | 'noperm' | 'closed' | 'gone' | 'page';

export interface MathUnsaved {
  id: string;
  pageId: string;
  reason: MathUnsavedReason;
  x: number;
  y: number;
  color: string;
  fontSize: number;
  bold: boolean;
  latex: string;
  text: string;
}

export type MathNoticeKind = 'put' | 'edited' | 'deleted';

/** The formula fields of the engine state. */
export interface MathSlice {
  mathEdit: MathEditState | null;
  mathUnsaved: readonly MathUnsaved[];
  mathCancelled: { seq: number } | null;
  mathNotice: { seq: number; kind: MathNoticeKind } | null;
  mathOn: boolean;
  mathFailed: boolean;
}

export const NO_MATH: MathSlice = { mathEdit: null, mathUnsaved: [], mathCancelled: null, mathNotice: null, mathOn: false, mathFailed: false };

export type MathAction =
  | { a: 'open'; edit: MathEditState }
  | { a: 'changed' }
  | { a: 'lost' }
  | { a: 'move'; x: number; y: number; below?: number }
  | { a: 'style'; patch: Partial<Pick<MathEditState, 'color' | 'fontSize' | 'bold'>> }
  | { a: 'boxed' }
  | { a: 'close' }
  | { a: 'keep'; entry: MathUnsaved }
  | { a: 'unkeep'; id: string }
  | { a: 'cancelled' }
  | { a: 'cancelGone' }
  | { a: 'note'; kind: MathNoticeKind }
  | { a: 'noteGone' }
  | { a: 'ready' }
  | { a: 'failed' };

/** One entry per id: a new one replaces the old and goes to the end. */
export function keepUnsaved(list: readonly MathUnsaved[], entry: MathUnsaved): MathUnsaved[] {
  return [...list.filter((u) => u.id !== entry.id), entry];
}

export function reduceMath(s: MathSlice, act: MathAction): Partial<MathSlice> {
  const e = s.mathEdit;
  switch (act.a) {
    case 'open':
      return { mathEdit: act.edit };
    case 'changed':
      return e ? { mathEdit: { ...e, rev: e.rev + 1 } } : {};
    case 'lost':
      return e && !e.lost ? { mathEdit: { ...e, lost: true, rev: e.rev + 1 } } : {};
    case 'move':
      return e ? { mathEdit: { ...e, x: act.x, y: act.y, ...(act.below !== undefined ? { below: act.below } : {}), rev: e.rev + 1 } } : {};
    case 'style':
      return e ? { mathEdit: { ...e, ...act.patch, rev: e.rev + 1 } } : {};
    case 'boxed':
      return e?.direct ? { mathEdit: { ...e, direct: false, rev: e.rev + 1 } } : {};
    case 'close':
      return e ? { mathEdit: null } : {};
    case 'keep':
      return { mathUnsaved: keepUnsaved(s.mathUnsaved, act.entry) };
    case 'unkeep':
      return s.mathUnsaved.some((u) => u.id === act.id) ? { mathUnsaved: s.mathUnsaved.filter((u) => u.id !== act.id) } : {};
    case 'cancelled':
      return { mathCancelled: { seq: (s.mathCancelled?.seq ?? 0) + 1 } };
    case 'cancelGone':
      return s.mathCancelled ? { mathCancelled: null } : {};
    case 'note':
      return { mathNotice: { seq: (s.mathNotice?.seq ?? 0) + 1, kind: act.kind } };
    case 'noteGone':
      return s.mathNotice ? { mathNotice: null } : {};
    case 'ready':
      return { mathOn: true, mathFailed: false };
    case 'failed':
      return { mathFailed: true };
  }
}

const REASONS: ReadonlyMap<RejectReason, MathUnsavedReason> = new Map([
  [RejectReason.MATH_INVALID, 'invalid'],
  [RejectReason.OP_TOO_LARGE, 'toolarge'],
  [RejectReason.NO_PERMISSION, 'noperm'],
  [RejectReason.BOARD_CLOSED, 'closed'],
  [RejectReason.OBJECT_DELETED, 'gone'],
  [RejectReason.UNKNOWN_OBJECT, 'gone'],
  [RejectReason.WRONG_PAGE, 'page'],
  [RejectReason.UNKNOWN_PAGE, 'page'],
  [RejectReason.PAGE_CHANGED, 'page'],
]);

/** What a refusal means for a formula; other reasons undo the op like any other. */
export const unsavedReasonOf = (reason: RejectReason): MathUnsavedReason | undefined => REASONS.get(reason);

/** The unsaved entry of a refused formula's props, when their first run is a formula. */
export function unsavedOfProps(id: string, pageId: string, reason: MathUnsavedReason, p: BProps): MathUnsaved | null {
  const run = p.runs?.[0];
  if (!run?.math) return null;
  const [x = 0, y = 0] = p.points ?? [];
  return { id, pageId, reason, x, y, color: p.color || run.color, fontSize: p.fontSize ?? run.fontSize, bold: p.bold ?? run.bold, latex: run.math, text: run.text };
}

/** What is committed: the LaTeX, its text form, and whether it is wider than the page. */
export interface MathFinal {
  latex: string;
  text: string;
  wide: boolean;
}

const HOLE = /\\square/g;

/** Nothing worth keeping: no text, and no LaTeX beyond empty holes. */
export const finalEmpty = (f: MathFinal): boolean => f.latex.replace(HOLE, '').trim() === '' && (f.latex !== '' || f.text.trim() === '');

export type CommitPlan =
  | { kind: 'inline' }
  | { kind: 'nowhere' }
  | { kind: 'nothing' }
  | { kind: 'delete' }
  | { kind: 'toolarge' }
  | { kind: 'add' }
  | { kind: 'set' };

/**
 * How a formula closes: back into its text box, nowhere (the page cannot be
 * written), nothing (an empty new one), a delete (an edited one emptied),
 * kept as unsaved (wider than the page), or an AddObject or SetProps.
 */
export function commitPlan(f: MathFinal, o: { inline: boolean; writable: boolean; fresh: boolean; exists: boolean }): CommitPlan {
  if (o.inline) return { kind: 'inline' };
  if (!o.writable) return { kind: 'nowhere' };
  const isNew = o.fresh || !o.exists;
  if (finalEmpty(f)) return isNew ? { kind: 'nothing' } : { kind: 'delete' };
  if (f.wide) return { kind: 'toolarge' };
  return isNew ? { kind: 'add' } : { kind: 'set' };
}

/** The run a formula commits as: a formula run when there is LaTeX (the server checks it), else its text form. */
export function mathRun(f: MathFinal, style: { color: string; fontSize: number; bold: boolean }) {
  const run = { text: f.text || f.latex, color: style.color, fontSize: style.fontSize, bold: style.bold, italic: false };
  return f.latex ? { ...run, math: f.latex } : run;
}

/**
 * An undo hop stops at the first output that changes the formula; it also
 * stops when nothing moved at all (no more steps).
 */
export function hopStops(prev: EditOutput, next: EditOutput): boolean {
  if (next.latex !== prev.latex) return true;
  return next.pending === prev.pending && next.cursor.join(',') === prev.cursor.join(',');
}
