// Pure edits of the source text that the box makes itself.

import { HOLE } from '../source';

const COMMA = '{,}';

/** Deletes the selection, or one visible unit before the caret with the spaces before it. */
export function backspaceSource(src: string, a: number, b: number): { src: string; at: number } {
  const lo = Math.min(a, b);
  const hi = Math.max(a, b);
  if (lo !== hi) return { src: src.slice(0, lo) + src.slice(hi), at: lo };
  if (lo === 0) return { src, at: 0 };
  for (const back of [1, 2]) {
    const s = lo - back;
    if (s >= 0 && src.startsWith(COMMA, s)) return { src: src.slice(0, s) + src.slice(s + COMMA.length), at: s };
  }
  let j = lo;
  while (j > 0 && src[j - 1] === ' ') j--;
  if (j === 0) return { src: src.slice(lo), at: 0 };
  const head = src.slice(0, j);
  let k: number;
  const cmd = /\\[A-Za-z]+$/.exec(head);
  if (head.endsWith(COMMA)) k = j - COMMA.length;
  else if (cmd) k = j - cmd[0].length;
  else k = j - ([...head].pop()!.length);
  while (k > 0 && src[k - 1] === ' ') k--;
  return { src: src.slice(0, k) + src.slice(lo), at: k };
}

/** "*" stays itself after a command name, "^" or "_" (spaces allowed); elsewhere it means times. */
export const starStays = (src: string, caret: number): boolean => /(\\[A-Za-z]+|\^|_) *$/.test(src.slice(0, caret));

export const STAR_TIMES = ' \\times ';

/** A plain number: digits, then maybe a point or a comma (also as the module writes it, "{,}") and digits. */
const PLAIN_NUMBER = /^\d+(?:(?:[.,]|\{,\})\d+)?$/;

/** "27 x 45" (maybe with an "=" after it) as "27 \times 45"; anything else unchanged. */
export function xAsTimes(src: string): string {
  let s = src.trim();
  const eq = s.endsWith('=');
  if (eq) s = s.slice(0, -1).trim();
  const parts = s.split(/[xX]/).map((p) => p.trim());
  if (parts.length !== 2 || !parts.every((p) => PLAIN_NUMBER.test(p))) return src;
  return `${parts[0]} \\times ${parts[1]}${eq ? ' =' : ''}`;
}

/** Replaces [a, b] with text and puts the caret after it. */
export function insertText(src: string, a: number, b: number, text: string): { src: string; a: number; b: number } {
  const lo = Math.min(a, b);
  const hi = Math.max(a, b);
  const at = lo + text.length;
  return { src: src.slice(0, lo) + text + src.slice(hi), a: at, b: at };
}

export const holeCount = (src: string): number => src.split(HOLE).length - 1;

/** A formula of nothing but holes and spaces. */
export const isBlankLatex = (latex: string): boolean => latex.replace(/\\square/g, '').trim() === '';

/** The field's first text for a formula. */
export function sourceOf(latex: string, fromLatex: (latex: string) => string | null): string {
  if (isBlankLatex(latex)) return '';
  return fromLatex(latex) ?? latex;
}

/** One move of the control bar's arrows. */
export function moveCaret(src: string, a: number, b: number, dir: -1 | 1): number {
  if (a !== b) return dir < 0 ? Math.min(a, b) : Math.max(a, b);
  if (dir < 0) return a > 1 && /[\uDC00-\uDFFF]/.test(src[a - 1]!) ? a - 2 : Math.max(0, a - 1);
  return a < src.length - 1 && /[\uD800-\uDBFF]/.test(src[a]!) ? a + 2 : Math.min(src.length, a + 1);
}
