// How the command palette matches what the student types: plain words
// (no diacritics, "đ" as "d"), prefix matches above word matches above
// initials, aliases below labels, and the groups the list shows.

export type PaletteSection = 'cmd' | 'people';

export interface PaletteItem {
  /** Stable key; the one remembered as recent. */
  id: string;
  label: string;
  /** Other words users type: matched, but ranked lower than the label. */
  aliases?: readonly string[];
  icon?: string;
  /** Default `cmd`. */
  section?: PaletteSection;
  /** Grey text after the label. */
  hint?: string;
  /** A key combination: `mod`, `shift`, `alt` and the printed key. */
  keys?: readonly string[];
  /** A heavy action: always last, set off by a rule, never recent. */
  danger?: boolean;
  /** Shown only for a query of two words or more. */
  searchOnly?: boolean;
  noRecent?: boolean;
  run?: () => void;
  /** The items of a second step. */
  open?: () => readonly PaletteItem[];
}

export interface PaletteData {
  items: readonly PaletteItem[];
  /** Suggestions for the current state; the first 3 are shown. */
  now?: readonly PaletteItem[];
}

export type PaletteGroupId = 'now' | 'recent' | 'cmd' | 'people' | 'step';

export interface PaletteRow {
  item: PaletteItem;
  score: number;
}

export interface PaletteGroup {
  id: PaletteGroupId;
  rows: PaletteRow[];
}

export const NOW_MAX = 3;
export const ALIAS_PENALTY = 15;

const MARKS = /[\u0300-\u036f]/g;
const NOT_WORD = /[^a-z0-9]+/;

export function plainText(text: string): string {
  return text.normalize('NFD').replace(MARKS, '').replace(/đ/g, 'd').replace(/Đ/g, 'D').toLowerCase();
}

export function wordsOf(text: string): string[] {
  return plainText(text).split(NOT_WORD).filter(Boolean);
}

// Labels are scored on every keystroke; their words are worked out once.
interface Prepared {
  joined: string;
  words: string[];
  initials: string;
}
const prepared = new Map<string, Prepared>();
const PREPARED_MAX = 4000;

function prepare(text: string): Prepared {
  let p = prepared.get(text);
  if (!p) {
    const words = wordsOf(text);
    p = { joined: words.join(' '), words, initials: words.map((w) => w[0]).join('') };
    if (prepared.size >= PREPARED_MAX) prepared.clear();
    prepared.set(text, p);
  }
  return p;
}

/** The score of one text for the query's words (already plain). */
export function scoreText(text: string, query: readonly string[]): number {
  if (query.length === 0) return 1;
  const t = prepare(text);
  if (t.joined.startsWith(query.join(' '))) return 100;
  if (query.every((q) => t.words.some((w) => w.startsWith(q)))) {
    return t.words[0]!.startsWith(query[0]!) ? 80 : 70;
  }
  if (query.length === 1 && query[0]!.length >= 2 && t.initials.startsWith(query[0]!)) return 50;
  return 0;
}

export function scoreItem(item: PaletteItem, query: readonly string[]): number {
  let best = scoreText(item.label, query);
  if (query.length === 0) return best;
  for (const alias of item.aliases ?? []) best = Math.max(best, scoreText(alias, query) - ALIAS_PENALTY);
  return best;
}

/** Items scoring above 0, best first, equal scores in the order given. */
export function rankItems(items: readonly PaletteItem[], query: readonly string[]): PaletteRow[] {
  const rows: PaletteRow[] = [];
  for (const item of items) {
    const score = scoreItem(item, query);
    if (score > 0) rows.push({ item, score });
  }
  // Array sort is stable, so equal scores keep their order.
  return rows.sort((a, b) => b.score - a.score);
}

const sectionOf = (item: PaletteItem): PaletteSection => item.section ?? 'cmd';

function dangerLast(rows: PaletteRow[]): PaletteRow[] {
  return [...rows.filter((r) => !r.item.danger), ...rows.filter((r) => r.item.danger)];
}

/** `now` and `items` by id, the first one seen winning (a `now` row carries its hint). */
export function mergeById(data: PaletteData): PaletteItem[] {
  const seen = new Set<string>();
  const out: PaletteItem[] = [];
  for (const item of [...(data.now ?? []), ...data.items]) {
    if (seen.has(item.id)) continue;
    seen.add(item.id);
    out.push(item);
  }
  return out;
}

export interface GroupInput {
  data: PaletteData;
  query: string;
  recent: readonly string[];
  /** The items of the second step, when one is open. */
  step?: readonly PaletteItem[] | null;
}

/** The groups the palette lists, empty groups left out. */
export function paletteGroups({ data, query, recent, step }: GroupInput): PaletteGroup[] {
  const words = wordsOf(query);
  const groups: PaletteGroup[] = [];
  const add = (id: PaletteGroupId, rows: PaletteRow[]) => {
    if (rows.length > 0) groups.push({ id, rows });
  };
  if (step) {
    add('step', rankItems(step, words));
    return groups;
  }
  if (query.trim() === '') {
    const row = (item: PaletteItem): PaletteRow => ({ item, score: 1 });
    add('now', (data.now ?? []).slice(0, NOW_MAX).map(row));
    const byId = new Map(mergeById(data).map((item) => [item.id, item]));
    const recentItems = recent.map((id) => byId.get(id)).filter((i): i is PaletteItem => !!i && !i.danger);
    add('recent', recentItems.map(row));
    const recentIds = new Set(recentItems.map((i) => i.id));
    const cmds = data.items.filter((i) => sectionOf(i) === 'cmd' && !i.searchOnly && !recentIds.has(i.id));
    add('cmd', dangerLast(cmds.map(row)));
    return groups;
  }
  const pool = mergeById(data).filter((i) => !i.searchOnly || words.length >= 2);
  add('cmd', dangerLast(rankItems(pool.filter((i) => sectionOf(i) === 'cmd'), words)));
  add('people', rankItems(pool.filter((i) => sectionOf(i) === 'people'), words));
  return groups;
}

export function paletteRows(groups: readonly PaletteGroup[]): PaletteRow[] {
  return groups.flatMap((g) => g.rows);
}

/** The row selected when neither pointer nor keys chose one: the first, or the best scoring. */
export function defaultRow(rows: readonly PaletteRow[], query: string): number {
  if (rows.length === 0) return -1;
  if (query.trim() === '') return 0;
  let best = 0;
  rows.forEach((r, i) => {
    if (r.score > rows[best]!.score) best = i;
  });
  return best;
}
