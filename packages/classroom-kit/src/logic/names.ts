// How the room and the other screens write people's names: the call words
// of a Vietnamese full name, the word a student is called by, list-tile names
// that stay apart when two classmates share a given name, initials for an
// avatar, and accent-free matching for search boxes. One implementation for
// every screen.

import { graphemes } from './clip-text';

const INITIAL = /^\p{L}\.$/u;
const GENDER_MIDDLE = new Set(['thị', 'văn']);

/** The trimmed name split on white space. */
export function words(name: string): string[] {
  return name.trim().split(/\s+/).filter(Boolean);
}

/** Words without any parenthesised part (all words if nothing is left). */
function nameWords(name: string): string[] {
  const all = words(name);
  const bare = words(all.join(' ').replace(/\([^)]*\)/g, ' '));
  return bare.length ? bare : all;
}

/** The end of the call words: trailing initials ("B.") are not called, unless alone. */
function callEnd(w: readonly string[]): number {
  let end = w.length;
  while (end > 1 && INITIAL.test(w[end - 1] ?? '')) end--;
  return end;
}

/** The words a person is called by: no parenthesised part, no trailing initials. */
export function callWords(name: string): string[] {
  const w = nameWords(name);
  return w.slice(0, callEnd(w));
}

/** Tail = the last call word with any trailing initials; head = the words before it. */
export function nameParts(name: string): { head: string[]; tail: string } {
  const w = nameWords(name);
  const end = callEnd(w);
  const cut = Math.max(0, end - 1);
  return { head: w.slice(0, cut), tail: w.slice(cut).join(' ') };
}

/**
 * What a person is called by: students by their last two call words ("Minh
 * Anh"), without a leading "Thị"/"Văn" ("Nguyễn Thị Lan" → "Lan"); adults by
 * the last call word.
 */
export function givenName(name: string, student: boolean): string {
  const call = callWords(name);
  if (call.length === 0) return '';
  const last = call[call.length - 1]!;
  if (!student || call.length < 2) return last;
  const first = call[call.length - 2]!;
  return GENDER_MIDDLE.has(first.toLocaleLowerCase('vi')) ? last : `${first} ${last}`;
}

/** How tails are compared: one Unicode form, no case. */
export const tailKey = (tail: string): string => tail.normalize('NFC').toLocaleLowerCase('vi');

/** The tails (as keys for `tailWithMiddle`) that occur more than once among the names. */
export function duplicateTails(names: readonly string[]): Set<string> {
  const seen = new Set<string>();
  const dup = new Set<string>();
  for (const n of names) {
    const key = tailKey(nameParts(n).tail);
    if (!key) continue;
    if (seen.has(key)) dup.add(key);
    seen.add(key);
  }
  return dup;
}

/** "middle tail" when the tail is shared with another name and a middle word exists, else the tail. */
export function tailWithMiddle(name: string, dups: ReadonlySet<string>): string {
  const { head, tail } = nameParts(name);
  if (!dups.has(tailKey(tail)) || head.length < 2) return tail;
  return `${head[head.length - 1]} ${tail}`;
}

/** For a box too narrow for the name: "Nguyễn … An"; names of two call words or fewer stay whole. */
export function shortName(name: string): string {
  const { head, tail } = nameParts(name);
  if (head.length < 2) return [...head, tail].filter(Boolean).join(' ');
  return `${head[0]} … ${tail}`;
}

// Keycaps ("1️⃣"), emoji and their joiners, variation selectors, flags and tags.
const KEYCAP = /[0-9#*]\ufe0f?\u20e3/gu;
const NOT_LETTERS = /[\p{Extended_Pictographic}\u{1F3FB}-\u{1F3FF}\u200d\ufe0e\ufe0f\u20e3\u{1F1E6}-\u{1F1FF}\u{E0020}-\u{E007F}]/gu;
function firstGrapheme(word: string): string {
  return graphemes(word)[0] ?? '';
}

/** Up to two letters for an avatar: the first and last call words' first letters; "?" when none. */
export function initials(name: string): string {
  const clean = callWords(name.normalize('NFC'))
    .map((w) => w.replace(KEYCAP, '').replace(NOT_LETTERS, '').replace(/^[\p{P}\p{S}]+/u, ''))
    .filter(Boolean);
  if (clean.length === 0) return '?';
  const picked = clean.length === 1 ? [clean[0]!] : [clean[0]!, clean[clean.length - 1]!];
  const out = picked.map((w) => firstGrapheme(w).normalize('NFC').toLocaleUpperCase('vi')).join('');
  return out || '?';
}

/** The name of a student at the board: without a leading "Học sinh" (on names of more than two words); students by their last two words. */
export function onBoardName(name: string, student: boolean): string {
  let w = words(name);
  if (w.length > 2 && plain(`${w[0]} ${w[1]}`) === 'hoc sinh') w = w.slice(2);
  return (student ? w.slice(-2) : w).join(' ');
}

/** Accents removed, "đ" as "d", lower case: for comparing what people type. */
export function plain(text: string): string {
  return text.normalize('NFD').replace(/\p{M}/gu, '').replace(/[đĐ]/g, 'd').toLowerCase();
}

/** Every word of the query starts some word of the name, ignoring accents and case; an empty query matches. */
export function matchName(name: string, query: string): boolean {
  const q = words(plain(query));
  if (q.length === 0) return true;
  const w = words(plain(name));
  return q.every((part) => w.some((x) => x.startsWith(part)));
}

/** A label without its trailing " ·" ("Bạn ·" → "Bạn"). */
export function dropTrailingDot(label: string): string {
  return label.replace(/\s+·\s*$/u, '');
}
