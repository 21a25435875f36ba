// Rules of a text box that the editing overlay and the engine must agree on:
// how wide the box is (so the overlay wraps where the committed text will
// break), and how a draft frame cuts its text.

import { sliceRuns } from './runs';
import type { BRun } from './types';
import { BOARD_W } from './units';

/** Space kept free between a box and the page's right edge. */
export const TEXT_BOX_MARGIN = 8;
/** A box opened near the right edge still holds a few characters per line. */
export const TEXT_BOX_MIN_W = 160;

/**
 * The width a box anchored at x wraps at, in board units: up to the page's
 * right edge less a margin, never narrower than TEXT_BOX_MIN_W. The overlay
 * is exactly this wide (× its scale), so the soft wraps it reports, made
 * hard at commit, are the line breaks the committed text has.
 */
export function textBoxWidth(x: number): number {
  const w = BOARD_W - TEXT_BOX_MARGIN - (Number.isFinite(x) ? x : 0);
  return Math.max(TEXT_BOX_MIN_W, Math.min(BOARD_W, w));
}

type Segmenter = { segment(s: string): Iterable<{ index: number }> };
let segmenter: Segmenter | null | undefined;

function graphemes(): Segmenter | null {
  if (segmenter === undefined) {
    const S = (Intl as unknown as { Segmenter?: new (l?: string, o?: { granularity: string }) => Segmenter }).Segmenter;
    segmenter = S ? new S(undefined, { granularity: 'grapheme' }) : null;
  }
  return segmenter;
}

/**
 * The largest position ≤ max that does not fall inside a grapheme (a
 * surrogate pair, a letter with its combining marks, an emoji sequence).
 * Without a segmenter, combining marks (U+0300–U+036F) and surrogate halves
 * are still kept with their letter.
 */
export function graphemeCut(text: string, max: number): number {
  if (text.length <= max) return text.length;
  const seg = graphemes();
  if (seg) {
    let cut = 0;
    for (const { index } of seg.segment(text)) {
      if (index > max) break;
      cut = index;
    }
    return cut;
  }
  let i = max;
  while (i > 0) {
    const c = text.charCodeAt(i);
    const lowHalf = c >= 0xdc00 && c <= 0xdfff;
    const mark = c >= 0x0300 && c <= 0x036f;
    if (!lowHalf && !mark) break;
    i--;
  }
  return i;
}

/** The code unit index after the first n code points (the unit of the length limits). */
export function codePointEnd(text: string, n: number): number {
  let i = 0;
  for (let k = 0; k < n && i < text.length; k++) {
    const c = text.charCodeAt(i);
    const d = text.charCodeAt(i + 1);
    i += c >= 0xd800 && c <= 0xdbff && d >= 0xdc00 && d <= 0xdfff ? 2 : 1;
  }
  return i;
}

/** Runs cut to at most max characters (code points), never inside a grapheme. */
export function cutRuns(runs: readonly BRun[], max: number): BRun[] {
  const text = runs.map((r) => r.text).join('');
  const end = codePointEnd(text, max);
  if (end >= text.length) return sliceRuns(runs, 0, text.length);
  return sliceRuns(runs, 0, graphemeCut(text, end));
}
