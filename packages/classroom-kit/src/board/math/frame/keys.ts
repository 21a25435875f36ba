// The in-place key field's key mapping: what a key press asks of the
// editor, read from the physical key while an input method composes so
// that a Vietnamese input method cannot spoil a formula.

import type { EditCommand, EditOutput } from '../edit-record';

export interface KeyLike {
  key: string;
  code: string;
  shiftKey: boolean;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  isComposing?: boolean;
  keyCode?: number;
}

export type KeyAct = { cmd: EditCommand } | { shell: 'undo' | 'redo' | 'chips' } | null;

const SHIFT_DIGITS = ')!@#$%^&*(';
/** Punctuation keys of a US layout: plain, then with Shift. */
const PUNCT: Readonly<Record<string, string>> = {
  Minus: '-_',
  Equal: '=+',
  BracketLeft: '[{',
  BracketRight: ']}',
  Backslash: '\\|',
  Semicolon: ';:',
  Quote: '\'"',
  Comma: ',<',
  Period: '.>',
  Slash: '/?',
  Backquote: '`~',
  Space: '  ',
};
const NUMPAD: Readonly<Record<string, string>> = { NumpadAdd: '+', NumpadSubtract: '-', NumpadMultiply: '*', NumpadDivide: '/', NumpadDecimal: '.' };

/** The character of a physical key on a US layout, or null. */
export function charOfCode(code: string, shift: boolean): string | null {
  let m = /^Key([A-Z])$/.exec(code);
  if (m) return shift ? m[1]! : m[1]!.toLowerCase();
  m = /^Digit([0-9])$/.exec(code);
  if (m) return shift ? SHIFT_DIGITS[Number(m[1])]! : m[1]!;
  m = /^Numpad([0-9])$/.exec(code);
  if (m) return m[1]!;
  const p = PUNCT[code];
  if (p) return p[shift ? 1 : 0]!;
  return NUMPAD[code] ?? null;
}

/** An input method holds the key. */
export const imeBusy = (e: Pick<KeyLike, 'key' | 'isComposing' | 'keyCode'>): boolean =>
  !!e.isComposing || e.key === 'Process' || e.key === 'Unidentified' || e.keyCode === 229;

const NAMED = new Set(['Enter', 'Escape', 'Tab', 'Backspace', 'Delete', 'ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End']);
const SHIFTED = new Set(['Tab', 'Enter', 'ArrowLeft', 'ArrowRight']);

const key = (text: string): KeyAct => ({ cmd: { cmd: 'key', text } });
const physical = (e: KeyLike): KeyAct => {
  const ch = charOfCode(e.code, e.shiftKey);
  return ch === null ? null : key(ch);
};

export function mathKeyAct(e: KeyLike): KeyAct {
  const mod = e.ctrlKey || e.metaKey;
  if (mod && !e.altKey) {
    const k = e.key.toLowerCase();
    if (k === 'z') return { shell: e.shiftKey ? 'redo' : 'undo' };
    if (k === 'y') return { shell: 'redo' };
    if (k === 'a') return { cmd: { cmd: 'selectAll' } };
    return null;
  }
  if (e.altKey && e.key === 'ArrowDown' && !mod) return { shell: 'chips' };
  if (e.altKey || mod) return null;
  if (imeBusy(e)) return physical(e);
  if (NAMED.has(e.key)) return key(e.shiftKey && SHIFTED.has(e.key) ? `Shift+${e.key}` : e.key);
  if (e.key === 'Dead') return physical(e);
  if ([...e.key].length === 1) return key(e.key);
  return null;
}

/** Keys that still act while the session is dead: they commit the text form. */
export const LOST_KEYS: ReadonlySet<string> = new Set(['Enter', 'Escape']);

const samePath = (a: readonly number[], b: readonly number[]): boolean => a.length === b.length && a.every((v, i) => v === b[i]);

/** Whether the caret stands at the formula's first or last top-level stop (a blank formula is at both). */
export function rootEdge(out: Pick<EditOutput, 'latex' | 'selection' | 'pending' | 'cursor' | 'layout'>): { start: boolean; end: boolean } {
  if (out.latex.trim() === '') return { start: true, end: true };
  if (out.selection || out.pending !== '' || out.cursor.length !== 1) return { start: false, end: false };
  const top = out.layout.stops.filter((s) => s.path.length === 1).map((s) => s.path[0]!);
  if (top.length === 0) return { start: true, end: true };
  const at = out.cursor[0]!;
  return { start: at === Math.min(...top), end: at === Math.max(...top) };
}

export { samePath };
