// The suggestion records of the source field, from the text and the caret.

import { packSearch, type PackItem, type PackQuery } from '../packs';
import type { MathTemplate } from '../templates';
import { SUGGEST_MAX } from './constants';
import { commandAt, commandItems, matchShortcut, shortcutEntries, wordAt, type ShortcutEntry } from './suggest';

export interface Ac {
  start: number;
  end: number;
  items: PackItem[];
  i: number;
}

export interface Snip extends Omit<ShortcutEntry, 'key'> {
  start: number;
  end: number;
  key: string;
}

export interface Msg {
  kind: 'err' | 'warn';
  text: string;
  fix?: boolean;
}

export interface SuggestFacts {
  query: PackQuery;
  common: readonly PackItem[];
  all: readonly PackItem[];
  mine: readonly MathTemplate[];
}

export function suggestFor(src: string, caret: number, f: SuggestFacts): { ac: Ac | null; snip: Snip | null } {
  const c = commandAt(src, caret);
  if (c) {
    const found = c.query === '' ? f.common : (() => {
      const r = packSearch(f.query, c.query);
      return r.ok ? r.value : [];
    })();
    const items = commandItems(found, SUGGEST_MAX);
    return { ac: items.length ? { start: c.start, end: c.end, items, i: 0 } : null, snip: null };
  }
  const w = wordAt(src, caret);
  if (!w) return { ac: null, snip: null };
  const hit = matchShortcut(w.word, shortcutEntries(f.mine, f.all, f.query.language));
  return { ac: null, snip: hit ? { ...hit, start: w.start, end: w.end } : null };
}
