// Checks on formula runs before a text box is stored: the same checks, in
// the same order, that the formula runtime applies on the clients, so that
// nothing the server keeps makes a client's formula engine choke.

import type { ObjectProps } from '@moravine/classroom-kit/generated/moravine/collab/v1/op_pb';

export const MATH_RUN_MAX_BYTES = 4096;
export const MATH_DEPTH_MAX = 16;
/** Characters (code points) of text in a box that holds formulas. */
export const MATH_TEXT_MAX = 2000;

export type MathProblem =
  | 'empty'
  | 'too_long'
  | 'control_char'
  | 'format_char'
  | 'too_deep'
  | 'unbalanced_brace'
  | 'unbalanced_env'
  | 'text_empty'
  | 'text_too_long';

const utf8 = new TextEncoder();
// C0, DEL and C1.
const CONTROL = /[\u0000-\u001f\u007f-\u009f]/u;
const FORMAT = /\p{Cf}/u;
const LETTER = /[A-Za-z]/;

type Token = { kind: 'open' | 'close' } | { kind: 'word'; name: string; end: number };

/**
 * Splits LaTeX into what the checks care about: bare braces and control
 * words. A backslash followed by a non-letter is a control symbol and
 * swallows that character, which is how \{, \} and \\ stay out of the brace
 * count; \lbrace and \rbrace are words and never count either.
 */
function* tokens(s: string): Generator<Token & { at: number }> {
  let i = 0;
  while (i < s.length) {
    const ch = s[i]!;
    if (ch === '\\') {
      let j = i + 1;
      while (j < s.length && LETTER.test(s[j]!)) j++;
      if (j > i + 1) {
        yield { kind: 'word', name: s.slice(i + 1, j), end: j, at: i };
        i = j;
      } else {
        i += 2;
      }
      continue;
    }
    if (ch === '{') yield { kind: 'open', at: i };
    else if (ch === '}') yield { kind: 'close', at: i };
    i++;
  }
}

function braceProblem(s: string): MathProblem | null {
  let depth = 0;
  for (const t of tokens(s)) {
    if (t.kind === 'open') {
      if (++depth > MATH_DEPTH_MAX) return 'too_deep';
    } else if (t.kind === 'close') {
      if (--depth < 0) return 'unbalanced_brace';
    }
  }
  return depth === 0 ? null : 'unbalanced_brace';
}

/** The {name} after \begin or \end, or null when there is none (an empty name, or one holding a brace, is none). */
function envName(s: string, from: number): string | null {
  let i = from;
  while (s[i] === ' ') i++;
  if (s[i] !== '{') return null;
  const close = s.indexOf('}', i + 1);
  const name = close < 0 ? '' : s.slice(i + 1, close);
  return name === '' || name.includes('{') ? null : name;
}

function envProblem(s: string): MathProblem | null {
  const open: string[] = [];
  for (const t of tokens(s)) {
    if (t.kind !== 'word' || (t.name !== 'begin' && t.name !== 'end')) continue;
    const name = envName(s, t.end);
    if (name === null) return 'unbalanced_env';
    if (t.name === 'begin') {
      open.push(name);
      if (open.length > MATH_DEPTH_MAX) return 'too_deep';
    } else if (open.pop() !== name) {
      return 'unbalanced_env';
    }
  }
  return open.length === 0 ? null : 'unbalanced_env';
}

/** The first problem of a formula's LaTeX, or null when it passes. */
export function latexProblem(latex: string): MathProblem | null {
  if (latex === '') return 'empty';
  if (utf8.encode(latex).length > MATH_RUN_MAX_BYTES) return 'too_long';
  if (CONTROL.test(latex)) return 'control_char';
  if (FORMAT.test(latex)) return 'format_char';
  return braceProblem(latex) ?? envProblem(latex);
}

/** A formula run: its LaTeX, then its text form (at most MATH_RUN_MAX_BYTES of UTF-8). */
export function runProblem(latex: string, text: string): MathProblem | null {
  const p = latexProblem(latex);
  if (p) return p;
  if (text === '') return 'text_empty';
  return utf8.encode(text).length > MATH_RUN_MAX_BYTES ? 'text_too_long' : null;
}

export function hasFormula(props: ObjectProps): boolean {
  return props.runs?.items.some((r) => r.math !== '') ?? false;
}

/**
 * The first problem of a text box's formula runs, or null when it has none
 * or all pass. A box with formulas also holds at most MATH_TEXT_MAX
 * characters of text.
 */
export function formulaBoxProblem(props: ObjectProps): MathProblem | null {
  if (!hasFormula(props)) return null;
  for (const r of props.runs!.items) {
    if (r.math === '') continue;
    const p = runProblem(r.math, r.text);
    if (p) return p;
  }
  const text = props.text ?? props.runs!.items.map((r) => r.text).join('');
  return [...text].length > MATH_TEXT_MAX ? 'text_too_long' : null;
}
