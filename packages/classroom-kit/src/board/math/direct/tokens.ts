// The tappable parts of a formula's source (numbers and single letters), the
// boxes they take on the drawn formula, and the one nearest the pointer.

import type { MathLayout } from '../layout-record';

/** A tappable part of the source: [start, end) in UTF-16 offsets; a braced decimal comma reads as a plain one in `text`. */
export interface SourceToken {
  start: number;
  end: number;
  text: string;
}

/** Where the frame painted the formula: the canvas rectangle relative to the frame's anchor. */
export interface DirectGeo {
  /** Screen px per thousandth of a board unit. */
  u: number;
  left: number;
  top: number;
  w: number;
  h: number;
  /** The canvas padding around the layout; the layout's top edge (ascent above the baseline) sits at `pad`. */
  pad: number;
}

export interface TokenBox {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** Highlight reach around a token's box, px. */
export const HIT_PX = 14;

// Commands whose braced argument is words or names, not tappable parts.
const WORD_ARG = new Set(['text', 'mathrm', 'operatorname', 'begin', 'end', 'textbf', 'mbox', 'mathbb', 'ce']);

const BRACED_COMMA = '{,}';

const isDigit = (c: string | undefined): boolean => c !== undefined && c >= '0' && c <= '9';
const isLetter = (c: string | undefined): boolean => c !== undefined && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));

/** The index after the group opened by the brace at `at` (escapes and nesting respected). */
function skipGroup(s: string, at: number): number {
  let depth = 0;
  for (let i = at; i < s.length; i++) {
    const c = s[i];
    if (c === '\\') i++;
    else if (c === '{') depth++;
    else if (c === '}' && --depth === 0) return i + 1;
  }
  return s.length;
}

export function sourceTokens(source: string): SourceToken[] {
  const out: SourceToken[] = [];
  const n = source.length;
  let i = 0;
  while (i < n) {
    const c = source[i];
    if (c === '\\') {
      let j = i + 1;
      if (isLetter(source[j])) while (isLetter(source[j])) j++;
      else if (j < n) j++;
      if (WORD_ARG.has(source.slice(i + 1, j))) {
        let k = j;
        while (source[k] === ' ') k++;
        if (source[k] === '{') j = skipGroup(source, k);
      }
      i = j;
    } else if (isDigit(c)) {
      let j = i;
      while (isDigit(source[j])) j++;
      // A decimal mark: a point, a comma, or the braced comma that keeps TeX from spacing it.
      const mark = source[j] === '.' || source[j] === ',' ? 1 : source.startsWith(BRACED_COMMA, j) ? 3 : 0;
      if (mark > 0 && isDigit(source[j + mark])) {
        j += mark;
        while (isDigit(source[j])) j++;
      }
      out.push({ start: i, end: j, text: source.slice(i, j).replace(BRACED_COMMA, ',') });
      i = j;
    } else if (isLetter(c)) {
      out.push({ start: i, end: i + 1, text: c! });
      i++;
    } else i++;
  }
  return out;
}

const sameChar = (c: string): string => (c === '.' ? ',' : c);

/**
 * Each token's box on the drawn formula, or null when it has none. The
 * glyphs come in source order, so each token takes the first run of glyphs
 * spelling it after the previous match (command names like "sin" are passed over).
 */
export function tokenBoxes(layout: MathLayout, tokens: readonly SourceToken[], geo: DirectGeo): (TokenBox | null)[] {
  const glyphs: { ch: string; x: number; y: number; size: number }[] = [];
  for (const it of layout.items) if (it.tag === 'glyph') glyphs.push({ ch: sameChar(String.fromCodePoint(it.cp)), x: it.x, y: it.y, size: it.size });
  const { u } = geo;
  const ox = geo.left + geo.pad;
  const oy = geo.top + geo.pad + layout.ascent * u;
  let from = 0;
  return tokens.map((t) => {
    const want = [...t.text].map(sameChar);
    for (let i = from; i + want.length <= glyphs.length; i++) {
      if (!want.every((ch, k) => glyphs[i + k]!.ch === ch)) continue;
      from = i + want.length;
      const first = glyphs[i]!;
      const last = glyphs[from - 1]!;
      const w = Math.max(6, (last.x + 0.58 * last.size - first.x) * u);
      return { x: ox + first.x * u, y: oy + (first.y - 0.74 * first.size) * u, w, h: 0.9 * first.size * u };
    }
    return null;
  });
}

/** Distance from a point to a box, 0 inside. */
export function boxDistance(b: TokenBox, x: number, y: number): number {
  const dx = Math.max(b.x - x, 0, x - (b.x + b.w));
  const dy = Math.max(b.y - y, 0, y - (b.y + b.h));
  return Math.hypot(dx, dy);
}

/** The index of the box nearest the point within HIT_PX, or -1. */
export function tokenAt(boxes: readonly (TokenBox | null)[], x: number, y: number): number {
  let best = -1;
  let bestD = Infinity;
  for (let i = 0; i < boxes.length; i++) {
    const b = boxes[i];
    if (!b) continue;
    const d = boxDistance(b, x, y);
    if (d <= HIT_PX && d < bestD) {
      best = i;
      bestD = d;
    }
  }
  return best;
}

/** The token field's width for a value of n characters, px. */
export const fieldWidth = (n: number): number => Math.max(44, 13 * n + 26);

/** The source with the token replaced by the trimmed value; unchanged for a blank value or the same text. */
export function replaceToken(source: string, t: SourceToken, value: string): string {
  const v = value.trim();
  if (v === '' || v === t.text) return source;
  // A number written with the braced comma keeps that form.
  const put = source.slice(t.start, t.end).includes(BRACED_COMMA) ? v.replace(/(\d),(\d)/, `$1${BRACED_COMMA}$2`) : v;
  return source.slice(0, t.start) + put + source.slice(t.end);
}
