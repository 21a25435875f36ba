// Names and titles from the school, cut to a length a screen can hold. The
// cut keeps whole characters as the reader sees them (a Vietnamese letter with
// its marks, an emoji sequence, a flag), folds white space and control
// characters to one blank, and ends with "…" where text was left out. Only a
// window at the start of the text is ever read, so a name of any length costs
// the same. For display only: what goes back to the server is the full text.

import { onFirstUse } from './on-first-use';

/** A person: student, teacher, classmate, chat author. */
export const PERSON_NAME_MAX = 40;
/** A school, subject, class, lesson or material title. */
export const TITLE_MAX = 80;
/** A device label (the shell sends at most 60 characters of its own). */
export const DEVICE_NAME_MAX = 60;
/** A name tag on the board (cursor, pointer, laser, author). */
export const TAG_NAME_MAX = 24;

const ELLIPSIS = '…';
// Code points read per character kept: room for the longest clusters met in
// names (a family emoji with skin tones is 7 to 11) with some to spare.
const POINTS_PER_CHAR = 12;
// Blanks and invisible marks read beyond that before giving up on the rest.
const SCAN_FACTOR = 4;

// Folded to one blank: every white space and control character.
const FOLD = /^[\s\p{Cc}]$/u;
// Left out: marks that turn the text's direction or join words invisibly;
// a name with them could reorder what stands around it.
const DROP = /^[\u061C\u200B\u200E\u200F\u202A-\u202E\u2060\u2066-\u2069\uFEFF]$/u;

export type Clusters = (text: string) => string[];

const hasSegmenter = typeof Intl !== 'undefined' && typeof Intl.Segmenter === 'function';
const segmenter = onFirstUse(() => new Intl.Segmenter(undefined, { granularity: 'grapheme' }));

// Continues the cluster before it: combining marks, joiners, skin tones, tag characters.
const JOINS = /^[\p{M}\u200D\u{1F3FB}-\u{1F3FF}\u{E0020}-\u{E007F}]$/u;
const REGIONAL = /^[\u{1F1E6}-\u{1F1FF}]$/u;

/** Clusters without a segmenter: by code point, keeping marks, joined emoji and flag pairs together. */
export const codePointClusters: Clusters = (text) => {
  const out: string[] = [];
  let afterJoiner = false;
  let openFlag = false;
  for (const ch of text) {
    const regional = REGIONAL.test(ch);
    const last = out.length - 1;
    if (last >= 0 && (afterJoiner || JOINS.test(ch) || (regional && openFlag))) {
      out[last] += ch;
      openFlag = false;
    } else {
      out.push(ch);
      openFlag = regional;
    }
    afterJoiner = ch === '\u200D';
  }
  return out;
};

const segmenterClusters: Clusters = (text) => Array.from(segmenter().segment(text), (s) => s.segment);

/** The platform's grapheme clusters, else the code-point fallback. */
export const graphemes: Clusters = hasSegmenter ? segmenterClusters : codePointClusters;

const isLoneSurrogate = (ch: string) => ch.length === 1 && ch.charCodeAt(0) >= 0xd800 && ch.charCodeAt(0) <= 0xdfff;

/**
 * `text` with blanks folded and trimmed, at most `max` characters long; a cut
 * text keeps `max - 1` characters and ends with "…". Absent text gives "".
 */
export function clipText(text: string | null | undefined, max: number, clusters: Clusters = graphemes): string {
  if (!text) return '';
  const limit = Math.max(2, Math.floor(max));
  const budget = limit * POINTS_PER_CHAR;
  const scanMax = budget * SCAN_FACTOR;
  let window = '';
  let points = 0;
  let scanned = 0;
  let blank = false;
  let next: string | undefined;
  for (const ch of text) {
    if (++scanned > scanMax || points >= budget) {
      next = ch;
      break;
    }
    if (DROP.test(ch)) continue;
    if (FOLD.test(ch)) {
      blank = window !== '';
      continue;
    }
    if (blank) {
      window += ' ';
      points++;
      blank = false;
    }
    // A half of a pair alone draws as nothing readable; the output is always whole.
    window += isLoneSurrogate(ch) ? '\uFFFD' : ch;
    points++;
  }
  const more = next !== undefined;
  // No more clusters than code points: a short whole text needs no segmenting.
  if (!more && points <= limit) return window;
  const parts = clusters(window);
  if (!more && parts.length <= limit) return window;
  // The window may stop inside its last cluster: then it is left out.
  const last = parts[parts.length - 1];
  if (more && !blank && last !== undefined && clusters(last + next).length === 1) parts.pop();
  const kept = parts.slice(0, limit - 1).join('').trimEnd();
  return kept === '' ? '' : kept + ELLIPSIS;
}

/** The first character of `text` as the reader sees it (for initials); "" for none. */
export function firstCharacter(text: string, clusters: Clusters = graphemes): string {
  let window = '';
  let points = 0;
  for (const ch of text) {
    if (++points > POINTS_PER_CHAR) break;
    window += ch;
  }
  return clusters(window)[0] ?? '';
}

export const clipPerson = (name: string | null | undefined): string => clipText(name, PERSON_NAME_MAX);
export const clipTitle = (title: string | null | undefined): string => clipText(title, TITLE_MAX);
