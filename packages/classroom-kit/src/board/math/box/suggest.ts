// What the text before the caret offers: a command list after "\", or a
// shortcut for the word just typed.

import type { PackItem } from '../packs';
import type { MathTemplate } from '../templates';

/** Lower case without diacritics ("đ" as "d"). */
export const fold = (s: string): string =>
  s.normalize('NFD').replace(/\p{M}/gu, '').replace(/đ/g, 'd').replace(/Đ/g, 'D').toLowerCase();

const LETTERS = /\\([A-Za-z\u00C0-\u024F\u1E00-\u1EFF]*)$/;

/** A command being typed: "\" and letters right before the caret, the "\" not itself escaped. */
export function commandAt(src: string, caret: number): { start: number; end: number; query: string } | null {
  const before = src.slice(0, caret);
  const m = LETTERS.exec(before);
  if (!m) return null;
  const start = before.length - m[0].length;
  if (start > 0 && before[start - 1] === '\\') return null;
  return { start, end: caret, query: fold(m[1]!) };
}

/** True when the caret stands inside the braces of a \text{…}. */
export function insideText(src: string, caret: number): boolean {
  for (let from = src.lastIndexOf('\\text{', caret - 1); from >= 0; from = from > 0 ? src.lastIndexOf('\\text{', from - 1) : -1) {
    let depth = 1;
    for (let i = from + 6; i < caret && depth > 0; i++) {
      const ch = src[i];
      if (ch === '\\') i++;
      else if (ch === '{') depth++;
      else if (ch === '}') depth--;
    }
    if (depth > 0 && from + 6 <= caret) return true;
  }
  return false;
}

/** The word before the caret that may be a shortcut. */
export function wordAt(src: string, caret: number): { start: number; end: number; word: string } | null {
  const before = src.slice(0, caret);
  const m = /[A-Za-z][A-Za-z0-9]*$/.exec(before);
  if (!m) return null;
  const start = before.length - m[0].length;
  const prev = start > 0 ? before[start - 1]! : '';
  if (prev === '\\' || /[\p{L}\p{N}]/u.test(prev)) return null;
  if (insideText(src, caret)) return null;
  return { start, end: caret, word: m[0].toLowerCase() };
}

export interface ShortcutEntry {
  name: string;
  key: string;
  own: boolean;
  latex: string;
  column: PackItem | null;
  table: 'bbt' | 'bxd' | null;
}

/** Personal templates first, then the pack items with a Tab keyword and something to insert. */
export function shortcutEntries(mine: readonly MathTemplate[], all: readonly PackItem[], language: 'vi' | 'en'): ShortcutEntry[] {
  const own = mine.map((t) => ({ name: t.name, key: (t.shortcut ?? '').toLowerCase(), own: true, latex: t.latex, column: null, table: null }));
  const packs = all
    .filter((i) => i.tabKeyword !== '' && (i.latex !== '' || i.action === 'column'))
    .map((i) => ({
      name: language === 'en' ? i.labelEn || i.label : i.label,
      key: i.tabKeyword.toLowerCase(),
      own: false,
      latex: i.latex,
      column: i.action === 'column' ? i : null,
      table: i.id === 'variation_table' ? ('bbt' as const) : i.id === 'sign_table' ? ('bxd' as const) : null,
    }));
  return [...own, ...packs];
}

/** Two letters must be a whole shortcut; three or more may start a shortcut or a name. */
export function matchShortcut(word: string, entries: readonly ShortcutEntry[]): ShortcutEntry | null {
  const w = word.toLowerCase();
  if (w === '') return null;
  const exact = entries.find((e) => e.key !== '' && e.key === w);
  if (exact) return exact;
  if (w.length < 3) return null;
  return (
    entries.find((e) => e.key !== '' && e.key.startsWith(w)) ??
    entries.find((e) => fold(e.name).replace(/\s+/g, '').startsWith(w)) ??
    null
  );
}

/** The first command of a LaTeX text, else "\" and the Tab keyword. */
export function leadingCommand(item: PackItem): string {
  const m = /\\[A-Za-z]+/.exec(item.latex);
  if (m) return m[0];
  return item.tabKeyword ? `\\${item.tabKeyword}` : '';
}

/** Command list items: column items and items without LaTeX dropped, at most `max`. */
export const commandItems = (found: readonly PackItem[], max: number): PackItem[] =>
  found.filter((i) => i.action !== 'column' && i.latex !== '').slice(0, max);
