// A typed short answer as LaTeX: the module's typing rules once it is ready,
// a few plain rules before (or when it finds nothing).

import { convertTyping } from '../board/math/api';
import { mathReady } from '../board/math/runtime';

// A fraction's parts: runs of digits, letters or the empty box.
const PART = '[\\p{L}\\p{N}□]+';
const FRACTION = new RegExp(`(?<![\\p{L}\\p{N}□])(${PART})\\s*/\\s*(${PART})`, 'gu');
const box = (part: string) => part.replaceAll('□', '');

export function typedToLatexFallback(keys: string): string {
  const s = keys.trim();
  if (!s || s.includes('\\')) return s;
  return s
    .replace(/−/g, '-')
    .replace(/²/g, '^2')
    .replace(/³/g, '^3')
    .replace(/sqrt\(([^()]*)\)/g, (_m, inner: string) => `\\sqrt{${inner.trim()}}`)
    .replace(FRACTION, (_m, a: string, b: string) => `\\frac{${box(a)}}{${box(b)}}`)
    .replace(/[*×]/g, ' \\times ')
    .replace(/\^(\d+)/g, '^{$1}')
    .replace(/\s+/g, ' ')
    .trim();
}

export function typedToLatex(keys: string, grade = 0, language: 'vi' | 'en' = 'vi'): string {
  const s = keys.trim();
  if (!s) return '';
  if (mathReady() && !s.includes('\\')) {
    const r = convertTyping(s, { grade, family: 'MATH', label: '', language }, 'commit');
    if (r.ok && r.value.latex.trim()) return r.value.latex;
  }
  return typedToLatexFallback(s);
}

// Digits, operators or a backslash: the answer was typed as a formula, not
// as words.
const FORMULA_HINT = /[0-9/^*=+\-−×÷²³\\]/;

export const readsAsFormula = (keys: string): boolean => FORMULA_HINT.test(keys);
